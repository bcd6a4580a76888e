// A fake-provider connection that keeps several transactions, as a server with cursors per
// transaction does.
#pragma once

#include "tests/access/fake_da_connection.h"

namespace accesstest {

class TMultiTrConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TMultiTrConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

}  // namespace accesstest
