// A connection component over the fake provider, whose faults a test sets on the connection it
// hands out.
#pragma once

#include "data/access/DBAccess.h"
#include "tests/support/fake_provider.h"

namespace accesstest {

class TFakeProviderConnection : public daccess::TCustomDAConnection {
    RTL_CLASS(TFakeProviderConnection, daccess::TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const daccess::TCRCommandClass& GetICommandClass() const override { return fake::TFakeCommand::StaticClass(); }
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<fake::TFakeConnection>());
    }
    fake::TFakeConnection* Fake() {
        CreateIConnection();
        return static_cast<fake::TFakeConnection*>(IConnection());
    }
};

// One whose datasets fetch from the fake provider too.
class TFakeFetchingConnection : public TFakeProviderConnection {
    RTL_CLASS(TFakeFetchingConnection, TFakeProviderConnection)
public:
    using TFakeProviderConnection::TFakeProviderConnection;
    const daccess::TCRRecordSetClass& GetIRecordSetClass() const override {
        return fake::TFakeRecordSet::StaticClass();
    }
};

}  // namespace accesstest
