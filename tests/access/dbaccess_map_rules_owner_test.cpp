// Mapping rules of a real connection and dataset: a changed rule takes effect only through a new
// connect or open, so changing one closes its owner; an unchanged option does not.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/lite_dataset_fixture.h"

namespace {

using namespace daccess;

// Adds nothing to the fixture; it only names this group of tests.
class MapRulesOwnerTest : public litedataset::LiteDataSetFixture {};

TEST_F(MapRulesOwnerTest, ChangingARuleClosesItsOwnerAndTheNextOpenUsesIt) {
    Conn->Connect();
    // Adding a rule to a connected connection's map disconnects it at once, before the rule has a
    // field name or type.
    TDAMapRule* connRule = Conn->DataTypeMap()->AddRule();
    EXPECT_FALSE(Conn->Connected());
    connRule->SetFieldName("nothing_has_this_name");
    connRule->SetFieldType(db::ftString);
    Conn->Connect();
    // Changing one property of an existing rule is enough to disconnect.
    connRule->SetFieldLength(10);
    EXPECT_FALSE(Conn->Connected());

    // Options that do not change leave the connection open.
    Conn->Connect();
    Conn->Options()->SetDisconnectedMode(Conn->Options()->DisconnectedMode());
    EXPECT_TRUE(Conn->Connected());

    TCustomDADataSet* ds = Query("SELECT id, kind FROM sources ORDER BY id");
    ds->Open();
    ASSERT_EQ(ds->FieldByName("kind")->DataType(), db::ftInteger);
    TDAMapRule* rule = ds->DataTypeMap()->AddRule();
    EXPECT_FALSE(ds->Active());
    rule->SetFieldName("kind");
    rule->SetFieldType(db::ftString);
    rule->SetFieldLength(10);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("kind")->DataType(), db::ftString);
    // The rule reads the integer column as a string of length 10, so the value 1 reads as the text
    // "1".
    EXPECT_EQ(ds->FieldByName("kind")->AsString(), "1");
    rule->SetFieldLength(12);
    EXPECT_FALSE(ds->Active());

    // Assigning a rule closes the dataset that receives it.
    TDAMapRule* copy = ds->DataTypeMap()->AddRule();
    copy->Assign(rule);
    ds->Open();
    // The copy already holds the rule's values, yet assigning them again still closes the open
    // dataset.
    copy->Assign(rule);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(copy->FieldType(), db::ftString);
}

// A broken field side is not refused when set but at the next open or connect, which then fails
// with EInvalidFieldTypeMapping and leaves the owner closed. The blob message quotes the type's
// number as the code reports it.
TEST_F(MapRulesOwnerTest, ARuleWhoseFieldSideIsInvalidIsRefusedWhenItWouldBeUsed) {
    struct Case {
        db::TFieldType Type;
        int32_t Length;
        const char* Message;
    };
    const Case cases[] = {
        {db::ftUnknown, -1, "Field type is not defined"},
        {db::ftInteger, 4, "Length cannot be specified for the \"Integer\" field type"},
        {db::ftBlob, -1, "Unsupported field type: 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        TCustomDADataSet* ds = Query("SELECT id, kind FROM sources ORDER BY id");
        TDAMapRule* rule = ds->DataTypeMap()->AddRule();
        rule->SetFieldName("kind");
        rule->SetFieldType(c.Type);
        rule->SetFieldLength(c.Length);
        try {
            ds->Open();
            ADD_FAILURE() << "opened with the rule";
        } catch (const EInvalidFieldTypeMapping& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(ds->Active());
        // Put right, the rule serves.
        rule->SetFieldType(db::ftString);
        rule->SetFieldLength(10);
        ds->Open();
        EXPECT_EQ(ds->FieldByName("kind")->AsString(), "1");
    }

    // A rule with only a field name has no type, so the connect fails.
    TDAMapRule* connRule = Conn->DataTypeMap()->AddRule();
    connRule->SetFieldName("kind");
    try {
        Conn->Connect();
        ADD_FAILURE() << "connected with the rule";
    } catch (const EInvalidFieldTypeMapping& e) {
        EXPECT_EQ(e.Message(), "Field type is not defined");
    }
    EXPECT_FALSE(Conn->Connected());
    connRule->SetFieldType(db::ftString);
    Conn->Connect();
    EXPECT_TRUE(Conn->Connected());
}

// A dataset kind whose rules read the kind column as text from the start.
class TTextKindDataSet : public TCustomDADataSet {
    RTL_CLASS(TTextKindDataSet, TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;

protected:
    // Adds a rule on top of the base map. The count of 1 checked at the open shows the base map is
    // empty for this dataset, so the kind column reads as text on the first open without any
    // AddRule by the caller.
    TDADataSetMapRules* CreateDataTypeMap() override {
        TDADataSetMapRules* rules = TCustomDADataSet::CreateDataTypeMap();
        TDAMapRule* rule = rules->AddRule();
        rule->SetFieldName("kind");
        rule->SetFieldType(db::ftString);
        rule->SetFieldLength(10);
        return rules;
    }
};

TEST_F(MapRulesOwnerTest, ADatasetKindBringsItsOwnRules) {
    rtl::TOwnedPtr<TTextKindDataSet> ds(rtl::Create<TTextKindDataSet>(nullptr));
    ds->SetConnection(Conn.get());
    ds->SetSQL("SELECT id, kind FROM sources ORDER BY id");
    ds->Open();
    EXPECT_EQ(ds->DataTypeMap()->Count(), 1);
    EXPECT_EQ(ds->FieldByName("kind")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("kind")->AsString(), "1");
}

}  // namespace
