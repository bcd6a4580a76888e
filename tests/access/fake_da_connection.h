// A connection component whose provider parts are the fake provider's, for tests that drive the
// component layer without an engine. Tests derive from it for the answers they change.
#pragma once

#include "data/access/DBAccess.h"
#include "tests/support/fake_provider.h"

namespace fake {

class TFakeDAConnection : public daccess::TCustomDAConnection {
    RTL_CLASS(TFakeDAConnection, daccess::TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const daccess::TCRCommandClass& GetICommandClass() const override { return TFakeCommand::StaticClass(); }
    const daccess::TCRRecordSetClass& GetIRecordSetClass() const override { return TFakeRecordSet::StaticClass(); }
    const daccess::TCRMetaDataClass& GetIMetaDataClass() const override { return TFakeMetaData::StaticClass(); }
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<TFakeConnection>());
    }
    // The provider connection, made when missing.
    TFakeConnection* Fake() {
        CreateIConnection();
        return static_cast<TFakeConnection*>(IConnection());
    }
};

}  // namespace fake
