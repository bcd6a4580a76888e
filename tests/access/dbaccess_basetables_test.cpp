// The tables behind a query's columns when the engine cannot name them, the field properties the
// dataset service sets from them, and the column attributes of the XML rowset, on SQLite files.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include "data/sqlite/LiteServicesUni.h"
#include "data/store/CRXml.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

// A connection whose engine lacks the column-metadata functions, or whose datasets get a service
// of the test's choosing.
class TTestConnection : public litetest::TLiteTestConnection {
    // The connection can resolve three SQLite column-metadata functions to null, which forces
    // tables to be found by other means. It can also give its datasets a chosen service class.
    RTL_CLASS(TTestConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    void CreateIConnection() override {
        // If the internal connection already exists, it is kept, and the resolver is not installed
        // again.
        if (IConnection()) return;
        TLiteTestConnection::CreateIConnection();
        if (!HideColumnMetadata) return;
        // The resolver is set once the base has made the SQLite connection. The hidden names
        // resolve to null, and every other name goes to `dlsym` on the loaded module.
        static_cast<sqlite::TSQLiteConnection*>(IConnection())
            ->API()
            ->SetSymbolResolver([](void* Module, const char* Name) -> void* {
                static const std::set<std::string> hidden = {"sqlite3_column_origin_name", "sqlite3_column_table_name",
                                                             "sqlite3_column_database_name"};
                return hidden.count(Name) ? nullptr : ::dlsym(Module, Name);
            });
    }
    // A null ServiceClass falls back to the base connection's service.
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override {
        return ServiceClass ? *ServiceClass : TLiteTestConnection::GetDataSetServiceClass();
    }

    // Both fields are read when the connection and its datasets are set up, so a test must set
    // them before the connection connects.
    bool HideColumnMetadata = true;
    const store::TDataSetServiceClass* ServiceClass = nullptr;
};

// The fixture adds a notes table whose columns have defaults. It also adds a second connection,
// Bare, on the same database file, whose datasets record each update statement and its parameter
// names in Ran.
class BaseTablesTest : public writeback::WriteBackFixture {
protected:
    void SetUp() override {
        WriteBackFixture::SetUp();
        Conn->ExecSQL(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, source_id INTEGER, title TEXT DEFAULT 'untitled', "
            "pages INTEGER DEFAULT 1)");
        // This note belongs to source 1, so the joins below find a row. Its pages take the default
        // 1.
        Conn->ExecSQL("INSERT INTO notes (id, source_id, title) VALUES (1, 1, 'first')");
        Bare.reset(rtl::Create<TTestConnection>(nullptr));
        Bare->SetLoginPrompt(false);
        Bare->Database = Conn->Database;
        // Sharing the database and properties lets Bare see the fixture's tables and the notes
        // table made above.
        Bare->Props = Conn->Props;
    }
    void TearDown() override {
        // The datasets are released before the connection they belong to.
        BareDataSets.clear();
        Bare.reset();
        WriteBackFixture::TearDown();
    }

    TCustomDADataSet* BareQuery(const AnsiString& SQL) {
        BareDataSets.emplace_back(Bare->CreateDataSet());
        TCustomDADataSet* ds = BareDataSets.back().get();
        ds->SetSQL(SQL);
        // Fetching all rows at open means the rows are not read in batches later.
        ds->SetFetchAll(true);
        // Before each update statement runs, this hook records its text, taken from the updater's
        // current query, and its parameter names in order. The cast assumes the dataset's updater
        // is a TDADataSetUpdater.
        ds->BeforeUpdateExecute = [this](TCustomDADataSet* D, uint16_t, TDAParams* P) {
            auto* updater = static_cast<TDADataSetUpdater*>(D->DataSetService()->Updater());
            writeback::Statement s{TDBAccessUtils::GetSQL(updater->CurrentUpdateQuery()), {}};
            for (int i = 0; i < P->Count(); ++i) s.Params.push_back(P->Items(i)->Name());
            Ran.push_back(s);
        };
        return ds;
    }

    // Each column as "name=table.column", " ro" when it is not written.
    static std::vector<std::string> Columns(TCustomDADataSet* DataSet) {
        std::vector<std::string> result;
        // Reads the record set's field descriptions rather than the TFields, because only they
        // carry the table info and the column name behind an alias.
        const auto& descs = DataSet->ICRRecordSet()->Fields();
        for (int i = 0; i < descs.Count(); ++i) {
            auto* d = static_cast<TCRFieldDesc*>(descs.Items(i));
            // For example, the alias `key` over `s.id` gives "key=sources.id". An expression has
            // no table and gives "-" in its place.
            result.push_back(rtl::WideToAnsi(d->Name) + "=" + (d->TableInfo ? d->TableInfo->TableName() : "-") + "." +
                             d->ActualNameAnsi() + (d->ReadOnly ? " ro" : ""));
        }
        return result;
    }

    rtl::TOwnedPtr<TTestConnection> Bare;
    std::vector<rtl::TOwnedPtr<TCustomDADataSet>> BareDataSets;
};

// Each case opens a new dataset on Bare, with its two options set before Open. The column metadata
// stays hidden throughout.
TEST_F(BaseTablesTest, ColumnsFindTheirTablesThroughTheSelectList) {
    struct Case {
        const char* SQL;
        bool ExtendedFieldsInfo;
        bool FieldsOrigin;
        std::vector<std::string> Columns;
    };
    // In the two-star case the notes columns are read-only, and their `id` becomes `id_1` because
    // sources already has an `id`.
    const Case cases[] = {
        // Prefixes decide; an expression belongs to no table.
        {"SELECT s.id AS key, s.name AS title, 1 + 1 AS two FROM sources s",
         true,
         false,
         {"key=sources.id", "title=sources.name", "two=-.two ro"}},
        // A "*" stands for its table's columns: asked of the table metadata, or taken whole.
        {"SELECT * FROM sources", true, false, {"id=sources.id", "name=sources.name", "kind=sources.kind"}},
        {"SELECT * FROM sources", false, false, {"id=sources.id", "name=sources.name", "kind=sources.kind"}},
        // A column without prefix is looked up in the updating table, and with FieldsOrigin in the others.
        {"SELECT o.title, name FROM organisations o JOIN sources s ON s.id = o.source_id",
         true,
         false,
         {"title=organisations.title", "name=-.name ro"}},
        {"SELECT o.title, name FROM organisations o JOIN sources s ON s.id = o.source_id",
         true,
         true,
         {"title=organisations.title", "name=sources.name ro"}},
        // Two stars: each table's columns in its place, the same name in both included.
        {"SELECT s.*, n.* FROM sources s JOIN notes n ON n.source_id = s.id",
         true,
         true,
         {"id=sources.id", "name=sources.name", "kind=sources.kind", "id_1=notes.id ro", "source_id=notes.source_id ro",
          "title=notes.title ro", "pages=notes.pages ro"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + (c.ExtendedFieldsInfo ? " extended" : "") +
                     (c.FieldsOrigin ? " origin" : ""));
        TCustomDADataSet* ds = BareQuery(c.SQL);
        ds->Options()->SetExtendedFieldsInfo(c.ExtendedFieldsInfo);
        ds->Options()->SetFieldsOrigin(c.FieldsOrigin);
        ds->Open();
        EXPECT_EQ(Columns(ds), c.Columns);
    }
}

// The old key value goes in as the parameter `Old_key`, named after the alias. The new value is
// bound by the alias `title`, yet the SET and WHERE clauses name the real columns.
TEST_F(BaseTablesTest, StatementsWriteTheColumnsBehindTheAliases) {
    TCustomDADataSet* ds = BareQuery("SELECT s.id AS key, s.name AS title, 1 + 1 AS two FROM sources s ORDER BY s.id");
    ds->SetKeyFields("key");
    ds->Open();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("renamed");
    ds->Post();
    // Every field written: the expression is still left out.
    ds->Options()->SetUpdateAllFields(true);
    ds->Next();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("all");
    ds->Post();
    // Two posts produce one statement each.
    ASSERT_EQ(Ran.size(), 2u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Ran[0].Params, (std::vector<AnsiString>{"title", "Old_key"}));
    // With every field written, the key column `id` joins `name` in the SET list, but the
    // expression `two` is still left out.
    EXPECT_EQ(Ran[1].Text, "UPDATE sources\r\nSET\r\n  id = ?, name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id <= 2 ORDER BY id"),
              (std::vector<std::string>{"renamed", "all"}));

    // The INTEGER PRIMARY KEY found through the table metadata is the identity.
    Ran.clear();
    TCustomDADataSet* all = BareQuery("SELECT * FROM sources");
    all->Options()->SetExtendedFieldsInfo(true);
    all->Open();
    // Found as auto-increment, `id` is left out of the INSERT, and its value is read back after
    // the post.
    EXPECT_EQ(all->FieldByName("id")->AutoGenerateValue(), db::arAutoInc);
    EXPECT_EQ(all->FieldByName("name")->AutoGenerateValue(), db::arNone);
    all->Append();
    all->FieldByName("name")->SetAsString("new");
    all->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "INSERT INTO sources\r\n  (name)\r\nVALUES\r\n  (?)");
    // Five rows were already there, so the new row gets id 6.
    EXPECT_EQ(all->FieldByName("id")->AsInteger(), 6);
}

TEST_F(BaseTablesTest, APreparedQueryKeepsWhatItsColumnsWereTiedTo) {
    // Preparing and opening each look at the columns: the names behind the aliases must not
    // be matched again.
    TCustomDADataSet* ds = BareQuery("SELECT s.name AS id, s.id AS name FROM sources s ORDER BY s.id");
    // The aliases swap the names. The key field `name` stands for the column `id`, so matching by
    // name would bind the wrong columns.
    ds->SetKeyFields("name");
    ds->Prepare();
    ds->Open();
    EXPECT_EQ(Columns(ds), (std::vector<std::string>{"id=sources.name", "name=sources.id"}));
    ds->Edit();
    ds->FieldByName("id")->SetAsString("swapped");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    // The column `name` of row 1 holds the value written through the field `id`.
    EXPECT_EQ(Column("SELECT id || ' ' || name FROM sources WHERE id = 1"), std::vector<std::string>{"1 swapped"});
}

// Each case gets a fresh Bare because HideColumnMetadata must be set before the connection is
// made. Each case checks the field's default and its "table.column" origin.
TEST_F(BaseTablesTest, ServerDefaultsReachTheFields) {
    struct Case {
        const char* Name;
        bool HideColumnMetadata;
        const char* SQL;
        const char* Field;
        const char* DefaultExpression;
        const char* Origin;
    };
    const Case cases[] = {
        {"column metadata", false, "SELECT * FROM notes", "title", "'untitled'", "notes.title"},
        {"select list", true, "SELECT n.id, n.title, n.pages FROM notes n", "pages", "1", "notes.pages"},
        // A column of another table than the updating one found through the table metadata.
        {"other table", true, "SELECT o.title, pages FROM organisations o JOIN notes n ON n.id = o.id", "pages", "1",
         "notes.pages"},
        {"no default", true, "SELECT o.title, pages FROM organisations o JOIN notes n ON n.id = o.id", "title", "",
         "organisations.title"},
        // An expression has no table: its origin is its name alone.
        {"expression", false, "SELECT id, title || '!' AS shout FROM notes", "shout", "", "shout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old datasets go before the connection they belong to is replaced.
        BareDataSets.clear();
        Bare.reset(rtl::Create<TTestConnection>(nullptr));
        Bare->SetLoginPrompt(false);
        Bare->Database = Conn->Database;
        Bare->Props = Conn->Props;
        Bare->HideColumnMetadata = c.HideColumnMetadata;
        TCustomDADataSet* ds = BareQuery(c.SQL);
        // DefaultValues fills DefaultExpression, and FieldsOrigin fills Origin.
        ds->Options()->SetDefaultValues(true);
        ds->Options()->SetFieldsOrigin(true);
        ds->Open();
        db::TField* f = ds->FieldByName(c.Field);
        EXPECT_EQ(f->DefaultExpression(), c.DefaultExpression);
        EXPECT_EQ(f->Origin(), c.Origin);
    }
    // This runs on the Bare left by the last case. On Append the defaults are put into the new
    // record: 'untitled' for title and 1 for pages.
    TCustomDADataSet* ds = BareQuery("SELECT n.id, n.title, n.pages FROM notes n");
    ds->Options()->SetDefaultValues(true);
    ds->Open();
    ds->Append();
    EXPECT_EQ(ds->FieldByName("title")->AsString(), "untitled");
    EXPECT_EQ(ds->FieldByName("pages")->AsInteger(), 1);
}

// Each field's attributes are written into one XML element and compared as text. With extended
// info, `id` also carries `rs:autoincrement`. The expression carries only its name and number.
TEST_F(BaseTablesTest, FieldAttributesNameTheBaseTable) {
    // The metadata functions stay visible, so the engine can name every column's table.
    Bare->HideColumnMetadata = false;
    struct Case {
        bool ExtendedFieldsInfo;
        const char* Field;
        const char16_t* Xml;
    };
    const Case cases[] = {
        {true, "id",
         u"<s:AttributeType name=\"id\" rs:number=\"1\" rs:nullable=\"true\" rs:writeunknown=\"true\" "
         u"rs:basecolumn=\"id\" rs:autoincrement=\"true\" rs:basetable=\"sources\"></s:AttributeType>"},
        {false, "id",
         u"<s:AttributeType name=\"id\" rs:number=\"1\" rs:nullable=\"true\" rs:writeunknown=\"true\" "
         u"rs:basecolumn=\"id\" rs:basetable=\"sources\"></s:AttributeType>"},
        // An expression has no table.
        {true, "two", u"<s:AttributeType name=\"two\" rs:number=\"3\"></s:AttributeType>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + (c.ExtendedFieldsInfo ? " extended" : ""));
        TCustomDADataSet* ds = BareQuery("SELECT s.id, s.name, 1 + 1 AS two FROM sources s");
        ds->Options()->SetExtendedFieldsInfo(c.ExtendedFieldsInfo);
        ds->Open();
        db::TField* f = ds->FieldByName(c.Field);
        // The element is opened and closed around the attributes so the writer's text is a whole
        // element.
        store::XmlWriter w;
        w.WriteStartElement(u"s:AttributeType");
        ds->DataSetService()->WriteFieldAttributes(f, ds->FieldDescOf(f), w, u"");
        w.WriteEndElement();
        EXPECT_EQ(rtl::WideToAnsi(w.Text()), rtl::WideToAnsi(c.Xml));
    }
}

// --- the provider's hooks ---

class TKindHidingService : public sqlite::TCustomLiteDataSetService {
    // This service reports the `kind` column as hidden.
    RTL_CLASS(TKindHidingService, sqlite::TCustomLiteDataSetService)
public:
    using TCustomLiteDataSetService::TCustomLiteDataSetService;

protected:
    std::vector<WideString> GetHiddenFields() override { return {u"kind"}; }
};

TEST_F(BaseTablesTest, HiddenFieldsAreNeitherShownNorEdited) {
    Bare->HideColumnMetadata = false;
    // The address of the static class is what Bare's datasets will take as their service class.
    Bare->ServiceClass = &TKindHidingService::StaticClass();
    TCustomDADataSet* ds = BareQuery("SELECT * FROM sources ORDER BY id");
    ds->Open();
    db::TField* kind = ds->FieldByName("kind");
    EXPECT_FALSE(kind->Visible());
    EXPECT_TRUE(kind->ReadOnly());
    EXPECT_TRUE(ds->FieldByName("name")->Visible());
    ds->Edit();
    // The hidden field is read-only, so a write to it raises. It is then left out of the UPDATE
    // and keeps its stored 1.
    EXPECT_THROW(kind->SetAsInteger(9), db::EDatabaseError);
    ds->FieldByName("name")->SetAsString("shown");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"), std::vector<std::string>{"shown/1"});
}

// This updater marks `kind` as a special refresh field and records each value that the refresh
// hands it.
class TKindWatchingUpdater : public sqlite::TCustomLiteDataSetUpdater {
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    // Only the column named `kind` is special.
    bool IsSpecialRefreshField(store::TFieldDesc* FieldDesc) override { return FieldDesc->Name == u"kind"; }
    void SetSpecialRefreshValue(store::TFieldDesc* FieldDesc, const Variant& Value) override {
        Seen.push_back(rtl::WideToAnsi(FieldDesc->Name) + "=" + Value.AsAnsiString());
    }
    std::vector<std::string> Seen;
};

TEST_F(BaseTablesTest, TheQuickRefreshHandsSpecialColumnsToTheUpdater) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    // The updater is created with the service as its owner and then put in place of the dataset's
    // own updater.
    auto* updater = rtl::Create<TKindWatchingUpdater>(ds->DataSetService());
    ds->DataSetService()->AssignUpdater(updater);
    ds->Locate(u"id", Variant(2), {});
    Conn->ExecSQL("UPDATE sources SET kind = 40, name = 'moved' WHERE id = 2");
    // Both `kind` and `name` changed, but only `kind` is special, so only it reaches the updater.
    // The field still shows the new 40.
    ds->RefreshQuick(false);
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 40);
    EXPECT_EQ(updater->Seen, std::vector<std::string>{"kind=40"});
}

// Counts the engine's reads of the table list to show that column info is cached per schema. After
// a change by another program, or inside the program's own transaction, the defaults must be read
// again.
TEST_F(BaseTablesTest, TheTablesColumnsAreReadAgainOnceItsSchemaChanged) {
    // The column list reads, counted on the engine's side (only this table is asked about).
    int reads = 0;
    // The trace is set on the handle of Conn's own SQLite connection.
    sqlite3* handle = static_cast<sqlite::TSQLiteConnection*>(Conn->IConnection())->API()->SQLite;
    // With SQLITE_TRACE_STMT, the last callback argument is the statement text. The callback must
    // return 0.
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* Reads, void*, void* Text) {
            if (std::string(static_cast<const char*>(Text))
                    .find("SELECT name, sql FROM sqlite_master WHERE type = 'table'") != std::string::npos)
                ++*static_cast<int*>(Reads);
            return 0;
        },
        &reads);
    // Each open is a new dataset, as a record's refresh is.
    const auto defaultOf = [this](const char* Field) {
        TCustomDADataSet* ds = Query("SELECT * FROM notes");
        ds->Options()->SetDefaultValues(true);
        ds->Open();
        db::TField* f = ds->FindField(rtl::AnsiToWide(Field));
        return f ? f->DefaultExpression() : AnsiString("<no field>");
    };
    EXPECT_EQ(defaultOf("title"), "'untitled'");
    const int first = reads;
    EXPECT_GT(first, 0);
    // A second dataset on the same schema reads nothing more.
    EXPECT_EQ(defaultOf("title"), "'untitled'");
    EXPECT_EQ(reads, first);

    // Another program's change.
    RawExec("ALTER TABLE notes ADD COLUMN shelf TEXT DEFAULT 'A'");
    EXPECT_EQ(defaultOf("shelf"), "'A'");
    // After the schema changed outside the program, the columns are read again, and the new
    // default is seen.
    EXPECT_GT(reads, first);

    // A change of the program's own transaction is seen, and forgotten with it: another program's
    // change then brings the schema to the same version with other columns.
    Conn->StartTransaction();
    Conn->ExecSQL("ALTER TABLE notes ADD COLUMN box INTEGER DEFAULT 7");
    EXPECT_EQ(defaultOf("box"), "7");
    // The rollback undoes `box`. The next change gives it default 9, and that value must be read,
    // not the 7 seen inside the rolled-back transaction.
    Conn->Rollback();
    RawExec("ALTER TABLE notes ADD COLUMN box INTEGER DEFAULT 9");
    EXPECT_EQ(defaultOf("box"), "9");
    // The trace is removed because its callback writes to `reads`, a local that ends with this
    // test.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
}

}  // namespace
