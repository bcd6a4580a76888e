// The connection component over the fake provider: copying one connection's settings into
// another, and a close that a client meets with a lost connection.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

using TConn = accesstest::TFakeProviderConnection;

TEST(ConnectionCopyTest, SettingsAndEventsGoToTheOtherConnectionWhichClosesFirst) {
    rtl::TOwnedPtr<TConn> source(rtl::Create<TConn>(nullptr));
    rtl::TOwnedPtr<TConn> dest(rtl::Create<TConn>(nullptr));
    // dest is connected before the copy so the test can see Assign close it.
    dest->SetLoginPrompt(false);
    dest->Connect();

    source->SetUsername("u");
    source->SetPassword("p");
    source->SetServer("s");
    source->SetLoginPrompt(false);
    source->PoolingOptions()->SetMaxPoolSize(7);
    source->SetPooling(true);
    source->SetConvertEOL(true);
    source->Options()->SetLocalFailover(true);
    source->SetAutoCommit(false);
    source->DataTypeMap()->AddRule()->SetFieldName("x");
    std::vector<AnsiString> heard;
    source->AfterConnect = [&](db::TCustomConnection*) { heard.push_back("AfterConnect"); };
    source->OnError = [&](rtl::TObject*, EDAError&, bool&) { heard.push_back("OnError"); };

    // Assign copies login values, pooling, options, auto-commit, the data type map rules and the
    // event handlers.
    dest->Assign(source.get());
    // A login value that differs closes the connection before it is stored.
    EXPECT_FALSE(dest->Connected());
    EXPECT_EQ(dest->Username(), "u");
    EXPECT_EQ(dest->Password(), "p");
    EXPECT_EQ(dest->Server(), "s");
    EXPECT_FALSE(dest->LoginPrompt());
    EXPECT_EQ(dest->PoolingOptions()->MaxPoolSize(), 7);
    EXPECT_TRUE(dest->Pooling());
    EXPECT_TRUE(dest->ConvertEOL());
    EXPECT_TRUE(dest->Options()->LocalFailover());
    EXPECT_FALSE(dest->AutoCommit());
    ASSERT_EQ(dest->DataTypeMap()->Count(), 1);
    EXPECT_EQ(dest->DataTypeMap()->Items(0)->FieldName(), "x");
    // The handlers are called below, so a missing one stops the test here.
    ASSERT_TRUE(dest->AfterConnect && dest->OnError);
    // Calling the copied handlers on dest runs source's lambdas, which append to heard.
    dest->AfterConnect(dest.get());
    EDAError e("x");
    bool fail = true;
    dest->OnError(dest.get(), e, fail);
    EXPECT_EQ(heard, (std::vector<AnsiString>{"AfterConnect", "OnError"}));
}

TEST(ConnectionCloseTest, AClientThatMeetsALostConnectionIsToldAgainAndTheCloseGoesOn) {
    rtl::TOwnedPtr<TConn> conn(rtl::Create<TConn>(nullptr));
    conn->SetLoginPrompt(false);
    rtl::TOwnedPtr<rtl::TComponent> client(rtl::Create<rtl::TComponent>(nullptr));
    int told = 0;
    bool fatal = true;
    // told counts every disconnect notice; only the first one throws.
    conn->RegisterClient(client.get(), [&](rtl::TObject*, bool Connected) {
        // fatal decides whether the fake error counts as a lost connection.
        if (!Connected && ++told == 1) throw fake::EFakeError(1, "lost", fatal);
    });
    conn->Connect();
    conn->Disconnect();
    // Two notices: the lost-connection error is met by notifying the client again and the close
    // completes, with the provider closed once.
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(conn->Fake()->DisconnectCount, 1);

    // Any other error stops the close.
    told = 0;
    // A non-fatal error leaves Disconnect by exception after one notice, and the connection stays
    // open.
    fatal = false;
    conn->Connect();
    EXPECT_THROW(conn->Disconnect(), fake::EFakeError);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(conn->Connected());
    // The registered handler captures this test's locals, so it is removed before they go out of
    // scope.
    conn->UnRegisterClient(client.get());
}

}  // namespace
