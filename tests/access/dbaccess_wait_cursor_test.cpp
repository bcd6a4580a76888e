// The wait-cursor hook a user interface installs: shown once around each long operation however
// deeply the operation nests others, put back also when the operation fails, and silent when no
// hook is installed.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace daccess;

// Records every cursor the global ChangeCursorHook is given, so a test can compare the sequence
// that one operation produced.
class WaitCursorTest : public litedataset::LiteDataSetFixture {
protected:
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        // Each call appends its cursor in order; one long operation is expected to leave exactly
        // crSQLWait followed by crDefault.
        ChangeCursorHook = [this](int Cursor) { Seen.push_back(Cursor); };
    }
    void TearDown() override {
        // Removed before the base teardown so that no later code calls a lambda holding this
        // fixture.
        ChangeCursorHook = nullptr;
        LiteDataSetFixture::TearDown();
    }
    // Clears Seen first so the result holds only the cursors of Operation; an exception from
    // Operation passes through without a result.
    template <class F>
    std::vector<int> Around(F Operation) {
        Seen.clear();
        Operation();
        return Seen;
    }
    std::vector<int> Seen;
};

TEST_F(WaitCursorTest, EachLongOperationShowsTheWaitCursorOnce) {
    const std::vector<int> once{crSQLWait, crDefault};
    Conn->Disconnect();
    EXPECT_EQ(Around([&] { Conn->Connect(); }), once) << "connect";
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources ORDER BY id");
    EXPECT_EQ(Around([&] { ds->Open(); }), once) << "open";
    EXPECT_EQ(Around([&] { ds->Refresh(); }), once) << "refresh";
    EXPECT_EQ(Around([&] { Conn->ExecSQL("UPDATE sources SET kind = 2 WHERE id = 1"); }), once) << "execute";
    // The throw is caught inside the lambda, and the pair still appears, so the cursor is put back
    // when the statement fails.
    EXPECT_EQ(Around([&] { EXPECT_THROW(Conn->ExecSQL("UPDATE nowhere SET x = 1"), rtl::Exception); }), once)
        << "a failing statement";
    ds->Close();
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(7);
    ds->Post();
    EXPECT_EQ(Around([&] { ds->ApplyUpdates(); }), once) << "apply";
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT kind FROM sources WHERE id = 1"),
              (std::vector<std::string>{"7"}));

    // With no hook installed, reopening records nothing and nothing fails.
    ChangeCursorHook = nullptr;
    Seen.clear();
    ds->Close();
    ds->Open();
    EXPECT_TRUE(Seen.empty());
}

}  // namespace
