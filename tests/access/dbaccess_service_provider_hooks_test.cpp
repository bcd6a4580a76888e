// What a provider's dataset service may add to generated statements: keys of its own that find a
// record to read it again, and a condition of its own on every statement that finds one record.
// The driver-neutral service adds neither.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

// Reads a record again by its name, and writes only rows whose kind is not negative.
class THookedService : public sqlite::TCustomLiteDataSetService {
    RTL_CLASS(THookedService, sqlite::TCustomLiteDataSetService)
public:
    using TCustomLiteDataSetService::TCustomLiteDataSetService;
    bool KeyFieldsForRefresh() override { return true; }
    bool ExtraCondition(AnsiString& Condition) override {
        Condition = "kind >= 0";
        return true;
    }

protected:
    void DetectKeyFieldDescs(std::vector<store::TFieldDesc*>& Result, bool ForRefresh) override {
        if (!ForRefresh) return TCustomLiteDataSetService::DetectKeyFieldDescs(Result, false);
        Result = {RecordSet()->FindFieldByName(u"name")};
    }
};

class THookedConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(THookedConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override { return THookedService::StaticClass(); }
};

class ServiceProviderHooksTest : public writeback::WriteBackFixture {
protected:
    TCustomDADataSet* HookedQuery(const AnsiString& SQL) {
        if (!Hooked) {
            Hooked.reset(rtl::Create<THookedConnection>(nullptr));
            Hooked->SetLoginPrompt(false);
            Hooked->Database = Conn->Database;
            Hooked->Props = Conn->Props;
        }
        DataSets.emplace_back(Hooked->CreateDataSet());
        TCustomDADataSet* ds = DataSets.back().get();
        ds->SetSQL(SQL);
        ds->BeforeUpdateExecute = [this](TCustomDADataSet* D, uint16_t, TDAParams*) {
            auto* updater = static_cast<TDADataSetUpdater*>(D->DataSetService()->Updater());
            Ran.push_back({TDBAccessUtils::GetSQL(updater->CurrentUpdateQuery()), {}});
        };
        return ds;
    }
    static AnsiString Where(const AnsiString& Text) {
        const size_t at = Text.find("WHERE\r\n  ");
        return at == AnsiString::npos ? AnsiString() : Text.substr(at + 9);
    }
    void TearDown() override {
        DataSets.clear();
        Hooked.reset();
        WriteBackFixture::TearDown();
    }
    rtl::TOwnedPtr<THookedConnection> Hooked;
};

TEST_F(ServiceProviderHooksTest, TheNeutralServiceReadsAgainByTheWritingKeysAndAddsNoCondition) {
    TCustomDADataSet* ds = Watched("SELECT id, name, kind FROM sources ORDER BY id");
    ds->Open();
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    AnsiString extra;
    EXPECT_FALSE(service->KeyFieldsForRefresh());
    EXPECT_FALSE(service->ExtraCondition(extra));
    EXPECT_EQ(service->GetKeyFieldDescs(true), service->GetKeyFieldDescs(false));
    ds->RefreshRecord();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(5);
    ds->Post();
    ASSERT_EQ(Ran.size(), 2u);
    EXPECT_EQ(Where(Ran[0].Text), "id = ?");
    EXPECT_EQ(Where(Ran[1].Text), "id = ?");
}

TEST_F(ServiceProviderHooksTest, AProviderReadsAgainByItsOwnKeysAndNarrowsEveryRecordStatement) {
    TCustomDADataSet* ds = HookedQuery("SELECT id, name, kind FROM sources ORDER BY id");
    ds->Open();
    // The row is found again by its name although another client gave it a new id.
    RawExec("UPDATE sources SET id = 100, kind = 9 WHERE id = 1");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 100);
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 9);
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(5);
    ds->Post();
    ASSERT_EQ(Ran.size(), 2u);
    EXPECT_EQ(Where(Ran[0].Text), "name = ? AND kind >= 0");
    EXPECT_EQ(Where(Ran[1].Text), "id = ? AND kind >= 0");
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 100"), (std::vector<std::string>{"5"}));

    // A row outside the provider's condition is not written.
    RawExec("UPDATE sources SET kind = -1 WHERE id = 2");
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("changed");
    EXPECT_THROW(ds->Post(), db::EDatabaseError);
    ds->Cancel();
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 2"), (std::vector<std::string>{"-1"}));
}

}  // namespace
