// The connection's table and procedure names from a server that reports catalogs, schemas,
// packages and overloads: which parts are put in front, which are quoted, and when.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/fake_da_connection.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

// One metadata row; Package and Overload are written only for procedure rows.
struct TNameRow {
    const char* Catalog;
    const char* Schema;
    const char* Name;
    const char* Package;
    const char* Overload;
};

const std::vector<TNameRow> TableRows = {
    {"", "", "plain", "", ""},
    {"", "main", "own", "", ""},
    {"", "MAIN", "shouted", "", ""},
    {"db", "other schema", "my table", "", ""},
};

const std::vector<TNameRow> ProcRows = {
    {"", "", "recount", "", ""},
    {"", "", "move", "geo", "2"},
    {"cat", "sch", "Mixed Name", "", ""},
};

// Copies a string list into a vector so lists compare with EXPECT_EQ and restriction lists can be
// recorded.
std::vector<AnsiString> Names(rtl::TStrings* List) {
    std::vector<AnsiString> names;
    for (int i = 0; i < List->Count(); ++i) names.push_back(List->Strings(i));
    return names;
}

class TQualifiedMetaData : public fake::TFakeMetaData {
    RTL_CLASS(TQualifiedMetaData, fake::TFakeMetaData)
public:
    // Each read records its restriction list, then builds the standard table fields and fills them
    // from TableRows.
    store::TData* GetTables(rtl::TStrings* Restrictions) override {
        Heard().push_back(Names(Restrictions));
        CreateTablesFields();
        return Fill(TableRows, false);
    }
    store::TData* GetProcedures(rtl::TStrings* Restrictions) override {
        Heard().push_back(Names(Restrictions));
        CreateProceduresFields();
        // The two extra fields follow the standard procedure fields; Fill writes package and
        // overload at indexes 5 and 6.
        AddField("PROCEDURE_PACKAGE", store::mdtString, 100);
        AddField("OVERLOAD", store::mdtString, 10);
        return Fill(ProcRows, true);
    }
    // The restriction lists of the reads, in order.
    static std::vector<std::vector<AnsiString>>& Heard() {
        static std::vector<std::vector<AnsiString>> heard;
        return heard;
    }

private:
    // Catalog, schema and name go to field indexes 1 to 3; SetToBegin puts the reader before the
    // first row.
    store::TData* Fill(const std::vector<TNameRow>& Rows, bool Procedures) {
        OpenResult();
        for (const TNameRow& r : Rows) {
            MemDataHelper()->InitRecord();
            MemDataHelper()->SetFieldValue(1, AnsiString(r.Catalog));
            MemDataHelper()->SetFieldValue(2, AnsiString(r.Schema));
            MemDataHelper()->SetFieldValue(3, AnsiString(r.Name));
            if (Procedures) {
                MemDataHelper()->SetFieldValue(5, AnsiString(r.Package));
                MemDataHelper()->SetFieldValue(6, AnsiString(r.Overload));
            }
            MemDataHelper()->AppendRecord();
        }
        MemData()->SetToBegin();
        return MemData();
    }
};

class TQualifiedConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TQualifiedConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    const TCRMetaDataClass& GetIMetaDataClass() const override { return TQualifiedMetaData::StaticClass(); }
    AnsiString GetCurrentSchema() override { return "main"; }
};

struct QualifiedNamesTest : ::testing::Test {
    void SetUp() override {
        TQualifiedMetaData::Heard().clear();
        Conn->SetLoginPrompt(false);
    }
    rtl::TOwnedPtr<TQualifiedConnection> Conn{rtl::Create<TQualifiedConnection>(nullptr)};
    rtl::TOwnedPtr<rtl::TStringList> List{rtl::Create<rtl::TStringList>()};
};

}  // namespace

TEST_F(QualifiedNamesTest, TablesOfAnotherSchemaCarryItsNameAndAllTablesTheirFullName) {
    Conn->GetTableNames(List.get());
    // Local list: "own" in the current schema "main" has no prefix and neither has "shouted" in
    // "MAIN", so the schema match ignores case; "my table" keeps its unquoted schema "other
    // schema" and drops its catalog "db".
    EXPECT_EQ(Names(List.get()), (std::vector<AnsiString>{"plain", "own", "shouted", "other schema.\"my table\""}));

    Conn->GetTableNames(List.get(), true);
    // All tables: every reported catalog and schema is put in front, and each part with a space is
    // quoted.
    EXPECT_EQ(Names(List.get()),
              (std::vector<AnsiString>{"plain", "main.own", "MAIN.shouted", "db.\"other schema\".\"my table\""}));

    // The local read passes SCOPE=LOCAL as its only restriction; the read of all tables passes
    // none.
    EXPECT_EQ(TQualifiedMetaData::Heard(), (std::vector<std::vector<AnsiString>>{{"SCOPE=LOCAL"}, {}}));
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(QualifiedNamesTest, ProceduresCarryTheirPackageOverloadAndWithAllTheirSchemaAndCatalog) {
    Conn->GetStoredProcNames(List.get());
    // The package goes in front and the overload after a colon; the mixed-case name with a space
    // is quoted and, locally, keeps neither catalog nor schema.
    EXPECT_EQ(Names(List.get()), (std::vector<AnsiString>{"recount", "geo.move:2", "\"Mixed Name\""}));

    Conn->GetStoredProcNames(List.get(), true);
    // Listing all procedures adds the catalog and schema of "Mixed Name" only, since the other
    // rows report none.
    EXPECT_EQ(Names(List.get()), (std::vector<AnsiString>{"recount", "geo.move:2", "cat.sch.\"Mixed Name\""}));

    EXPECT_EQ(TQualifiedMetaData::Heard(), (std::vector<std::vector<AnsiString>>{{"SCOPE=LOCAL"}, {}}));
    // Neither name listing leaves a count on the connection.
    EXPECT_EQ(Conn->ConnectCount(), 0);
}
