// The database the program makes and the data module over it: every table's columns, keys,
// defaults and indexes read from the file with the engine's own pragmas; every query of the module
// with its statement, parameters, master link, order and data source; the journals' declared
// fields, whatever order the file keeps their columns in.

#include <sqlite3.h>

#include <map>
#include <sstream>

#include "data/components/Uni.h"
#include "data/components/UniDump.h"
#include "dbmod_fixture.h"
#include "framework/db/DB_FieldClasses.h"
#include "schema_expectations.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A module started in an empty working folder beside the install script: start-up finds no
// database and the server-setup dialog has the program make "velmorat.sdb" from the script.
struct MadeByTheProgram : DBModFixture {
    // mkdtemp makes a fresh folder, which then becomes the working directory with the install
    // script beside it. That way start-up finds no "velmorat.sdb" and goes through the
    // server-setup hook.
    void SetUp() override {
        char tmpl[] = "/tmp/velmorat_schema_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        OldDir = fs::current_path();
        fs::current_path(Dir);
        fs::copy_file(VELMORAT_INSTALL_DB_SQL, Dir / "install_db.sql");
        // The setup hook makes or opens "velmorat.sdb" through the module. Exactly one setup call
        // must happen during Start.
        Services.OnServerSetup = [this] { return Mod->OpenOrInstallDatabase("velmorat.sdb"); };
        Start();
        ASSERT_EQ(Services.ServerSetups, 1);
        ASSERT_TRUE(Mod->zServer->Connected());
        // A database made from the script must connect without any message to the user.
        ASSERT_TRUE(Services.Messages.empty());
    }

    // Every row of a statement, its columns joined by '|'; NULL as "<null>".
    std::vector<std::string> Rows(const std::string& SQL) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((Dir / "velmorat.sdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, SQL.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row += (c ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : "<null>");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(MadeByTheProgram, EveryTableHasItsColumnsKeysDefaultsAndIndexes) {
    // Columns that are not plain nullable ones without a default: "table.column" -> "notnull|default".
    const std::map<std::string, std::string> constrained = {
        {"numbers.year_of", "1|<null>"},  {"numbers.journal", "1|<null>"}, {"numbers.kind_id", "1|<null>"},
        {"numbers.next_num", "1|<null>"}, {"opisi.transfered", "0|0"},
    };
    // Indexes of each table other than the row id: "name|unique|origin|partial", then its columns.
    const std::map<std::string, std::vector<std::string>> indexes = {
        {"numbers", {"numbers_key|1|c|0", "year_of,journal,kind_id"}},
    };
    std::vector<std::string> tables;
    for (const TableColumns& expected : ExpectedSchema()) {
        const std::string table = expected.table;
        SCOPED_TRACE(table);
        tables.push_back("table|" + table);
        std::vector<std::string> want;
        for (size_t pos = 0; pos < expected.columns.size(); ++pos) {
            const std::string name = expected.columns[pos].name;
            const auto c = constrained.find(table + "." + name);
            want.push_back(std::to_string(pos) + "|" + name + "|" + expected.columns[pos].type + "|" +
                           (c != constrained.end() ? c->second : "0|<null>") + "|" + (pos == 0 ? "1" : "0"));
        }
        // cid, name, declared type, not null, default, key: the key is the row id and comes first.
        EXPECT_EQ(Rows("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "')"),
                  want);
        std::vector<std::string> found;
        for (const std::string& index :
             Rows("SELECT name, \"unique\", origin, partial FROM pragma_index_list('" + table + "') ORDER BY name")) {
            found.push_back(index);
            std::string columns;
            for (const std::string& c :
                 Rows("SELECT name FROM pragma_index_info('" + index.substr(0, index.find('|')) + "') ORDER BY seqno"))
                columns += (columns.empty() ? "" : ",") + c;
            found.push_back(columns);
        }
        const auto i = indexes.find(table);
        // Tables with no entry in indexes must have no index at all.
        EXPECT_EQ(found, i == indexes.end() ? std::vector<std::string>{} : i->second);
    }
    // Nothing else: no view, trigger or table the program would not know of.
    std::sort(tables.begin(), tables.end());
    // Any view, trigger or extra table would add a row here and fail the comparison.
    EXPECT_EQ(Rows("SELECT type, name FROM sqlite_master WHERE type <> 'index' ORDER BY name"), tables);
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type = 'index'"), std::vector<std::string>{"numbers_key"});
    // Text is stored as UTF-8.
    EXPECT_EQ(Rows("PRAGMA encoding"), std::vector<std::string>{"UTF-8"});
}

TEST_F(MadeByTheProgram, TheConnectionItsDumpAndTheFileDialogAsTheModuleSetsThem) {
    TUniConnection* c = Mod->zServer.get();
    EXPECT_EQ(c->ProviderName(), "SQLite");
    EXPECT_FALSE(c->LoginPrompt());
    EXPECT_EQ(c->Database(), (Dir / "velmorat.sdb").string());
    std::vector<std::string> lines;
    // Collects the provider-specific option lines in their set order.
    for (int i = 0; i < c->SpecificOptions()->Count(); ++i) lines.push_back(c->SpecificOptions()->Strings(i));
    const std::vector<std::string> want = {"SQLite.BusyTimeout=350", "SQLite.ReadUncommitted=True",
                                           "SQLite.EnableSharedCache=True", "SQLite.ForeignKeys=False"};
    ASSERT_GE(lines.size(), want.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), want);
    // The fifth line is another provider's and changes nothing here.
    EXPECT_NE(lines[4].rfind("SQLite.", 0), 0u) << lines[4];
    // The options in force on the open connection; foreign keys are not enforced.
    for (const auto& [pragma, value] :
         {std::pair{"busy_timeout", 350}, std::pair{"read_uncommitted", 1}, std::pair{"foreign_keys", 0}}) {
        rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
        q->SetConnection(c);
        q->SetSQL(AnsiString("PRAGMA ") + pragma);
        q->Open();
        EXPECT_EQ(q->Fields()[0]->AsInteger(), value) << pragma;
    }

    EXPECT_EQ(Mod->zDump->Connection(), c);
    // A file to attach is picked from every file.
    Mod->SetYear(0);
    // Year 0 is set and zOpisi is opened before AttachFile is asked to attach to it.
    Mod->WithBusyRetry([&] { Mod->zOpisi->Open(); });
    EXPECT_FALSE(Mod->AttachFile(Mod->zOpisi.get()));
    // The one dialog shown offered a single filter that matches every file.
    EXPECT_EQ(Services.Filters, std::vector<AnsiString>{A(u8"Все файлы|*.*")});
}

TEST_F(MadeByTheProgram, EveryQueryHasItsStatementParametersLinkOrderAndSource) {
    struct Case {
        const char* Name;
        VUdeVizov* Query;
        const char* SQL;
        // Used only when Master is null: a linked query's only parameter is "id", taken from its
        // master's id.
        std::vector<std::string> Params;
        TUniDataSource* Source;             // the data source named after it, or none
        TUniDataSource* Master = nullptr;   // with MasterFields "id"
        const char16_t* DetailField = u"";  // the detail's field of the master's id, the link's parameter
        const char* IndexFieldNames = "";
    };
    TDBMod& m = *Mod;
    const Case cases[] = {
        {"zSources", m.zSources.get(), "SELECT * FROM sources", {}, m.srcSources.get()},
        {"zOpisi", m.zOpisi.get(), "SELECT * FROM opisi", {}, m.srcOpisi.get()},
        {"zTransfer", m.zTransfer.get(), "SELECT * FROM transfer", {}, m.srcTransfer.get()},
        {"zLosses", m.zLosses.get(), "SELECT * FROM losses", {}, m.srcLosses.get()},
        {"zEvents", m.zEvents.get(), "SELECT * FROM events", {}, m.srcEvents.get()},
        {"zChanges", m.zChanges.get(), "SELECT * FROM changes", {}, m.srcChanges.get()},
        {"zNomenclature", m.zNomenclature.get(), "SELECT * FROM nomenclature", {}, m.srcNomenclature.get()},
        {"zDocsApp", m.zDocsApp.get(), "SELECT * FROM docs_approval", {}, m.srcDocsApp.get()},
        {"zOther", m.zOther.get(), "SELECT * FROM docs_other", {}, m.srcOther.get()},
        {"zOrgs", m.zOrgs.get(), "SELECT * FROM organisations", {}, m.srcOrgs.get(), m.srcSources.get(), u"source_id"},
        {"zPassport",
         m.zPassport.get(),
         "SELECT * FROM passport",
         {},
         m.srcPassport.get(),
         m.srcSources.get(),
         u"source_id",
         "year_of DESC"},
        {"zDocs", m.zDocs.get(), "SELECT * FROM documents", {}, m.srcDocs.get(), m.srcPassport.get(), u"passport_id"},
        {"zRenames",
         m.zRenames.get(),
         "SELECT * FROM renames",
         {},
         m.srcRenames.get(),
         m.srcSources.get(),
         u"source_id"},
        {"zOpisFond",
         m.zOpisFond.get(),
         "SELECT * FROM opisi_fond WHERE source_id = :source_id",
         {"source_id"},
         m.srcOpisFond.get()},
        {"zLSources",
         m.zLSources.get(),
         "SELECT id, source_name FROM sources ORDER BY source_name",
         {},
         m.srcLSources.get()},
        {"zNumbers",
         m.zNumbers.get(),
         "SELECT * FROM numbers WHERE year_of = :year AND journal = :journal AND kind_id = :kind",
         {"year", "journal", "kind"},
         nullptr},
        {"zUsers", m.zUsers.get(), "SELECT * FROM v_user", {}, m.srcUsers.get()},
        {"zDocKind", m.zDocKind.get(), "SELECT * FROM v_dockind", {}, m.srcDocKind.get()},
        {"zEPMK", m.zEPMK.get(), "SELECT * FROM v_epmk", {}, m.srcEPMK.get()},
        {"zVNTD", m.zVNTD.get(), "SELECT * FROM v_ntd", {}, m.srcVNTD.get()},
        {"zBranches", m.zBranches.get(), "SELECT * FROM branches ORDER BY id", {}, nullptr},
        {"zFiles", m.zFiles.get(), "SELECT * FROM files WHERE id = :ID", {"ID"}, nullptr},
        {"zFileContent",
         m.zFileContent.get(),
         "SELECT * FROM file_content WHERE file_id = :ID LIMIT 1",
         {"ID"},
         nullptr},
        {"zEventType", m.zEventType.get(), "", {}, m.srcEventType.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Query, nullptr);
        EXPECT_EQ(c.Query->Connection(), m.zServer.get());
        EXPECT_EQ(c.Query->SQL(), c.SQL);
        std::vector<std::string> params;
        // Parameter names in the query's order, compared as a list.
        for (int i = 0; i < c.Query->Params()->Count(); ++i) params.push_back(c.Query->Params()->Items(i)->Name());
        EXPECT_EQ(params, c.Master ? std::vector<std::string>{"id"} : c.Params);
        if (c.Source) {
            EXPECT_EQ(c.Source->DataSet(), c.Query);
        }
        EXPECT_EQ(c.Query->MasterSource(), c.Master);
        EXPECT_EQ(c.Query->MasterFields(), c.Master ? u"id" : u"");
        EXPECT_EQ(c.Query->DetailFields(), c.DetailField);
        EXPECT_EQ(c.Query->IndexFieldNames(), c.IndexFieldNames);
        // Every statement runs on the made database; the one without a statement has nothing to run.
        if (*c.SQL) {
            // Opening proves the statement is valid against the tables the program made.
            EXPECT_NO_THROW(c.Query->Open());
            EXPECT_TRUE(c.Query->Active());
        }
    }
}

// A journal's fields written out: "name kind" joined by ", ", the kind one of integer, small, date
// or text(N).
struct DeclaredField {
    std::string Name;
    db::TFieldType Type;
    int Size;
};

// Splits on ',' and reads name then kind; >> skips the space after each comma. For example "note
// text(250)" gives {note, ftString, 250}, because stoi on "250)" stops at ')'. An unknown kind
// records a failure and the field is left out.
std::vector<DeclaredField> Declared(const std::string& Text) {
    std::vector<DeclaredField> out;
    std::istringstream in(Text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string name, kind;
        words >> name >> kind;
        if (kind == "integer")
            out.push_back({name, db::ftInteger, 0});
        else if (kind == "small")
            out.push_back({name, db::ftSmallint, 0});
        else if (kind == "date")
            out.push_back({name, db::ftDate, 0});
        else if (kind.rfind("text(", 0) == 0)
            out.push_back({name, db::ftString, std::stoi(kind.substr(5))});
        else
            ADD_FAILURE() << "unknown kind " << kind;
    }
    return out;
}

struct JournalFields {
    const char* Name;
    const char* Fields;
    // 250 for opisi and transfer, 100 for every other journal.
    int LookupSize;  // the size of the source's name looked up
};

// Built once; both journal tests and the table rebuild walk it in this order.
const std::vector<JournalFields>& Journals() {
    static const std::vector<JournalFields> journals = {
        {"opisi",
         "id integer, num integer, kind_id small, source_id integer, reg_date date, forward_date date, "
         "year_from small, year_to small, note text(250), units_count integer, epmk_date date, epmk_num text(50), "
         "result_id small, sent_date date, return_date date, ntd_kind_id small, plan small, year_of small, "
         "note_dates text(250), transfered small, archive_id integer, curator_id integer, file_id integer, "
         "num_from integer, num_to integer, epmk_id small, opis_num text(5), opisfond_id integer",
         250},
        {"transfer",
         "id integer, num integer, receipt_date date, act_date date, act_num text(50), source_id integer, "
         "units_count integer, year_from small, year_to small, note_dates text(250), note text(250), "
         "lost_count small, lost_nums text(250), left_count small, plan small, archive_id integer, "
         "curator_id integer, kind_id integer, year_of integer, file_id integer, undescribed_count integer, "
         "docs_count small, is_described small",
         250},
        {"losses",
         "id integer, num integer, kind_id integer, curator_id integer, year_of integer, source_id integer, "
         "reg_date date, epmk_date date, epmk_num integer, units_count integer, years text(250), notes text(250), "
         "file_id integer",
         100},
        {"events",
         "id integer, num integer, source_id integer, date_held date, subject text(150), description text(500), "
         "curator_id integer, kind_id integer, year_of integer, plan integer, act_num integer, act_date date, "
         "file_id integer",
         100},
        {"changes",
         "id integer, num integer, decision small, epmk_date date, empk_num integer, source_id integer, "
         "fund_num text(50), reason text(250), document_date date, document_num text(50), document_note text(255), "
         "notes text(255), year_of small, kind_id integer",
         100},
        // rework_date: the card's date of sending back for rework, kept in its own column.
        {"nomenclature",
         "id integer, num integer, source_id integer, reg_date date, sent_date date, epmk_date date, "
         "epmk_num text(50), year_agreed small, units_total integer, permanent_count integer, transfer_count integer, "
         "plan small, result_id small, return_date date, notes text(250), curator_id integer, year_of integer, "
         "kind_id integer, file_id integer, epmk_id small, rework_date date",
         100},
        {"docs_approval",
         "id integer, num integer, kind_id integer, source_id integer, year_of integer, reg_date date, "
         "approval_date date, doc_num text(50), notes text(250), file_id integer",
         100},
        {"docs_other",
         "id integer, num integer, kind_id integer, source_id integer, year_of integer, reg_date date, "
         "notes text(250), file_id integer",
         100},
    };
    return journals;
}

VUdeVizov* JournalQuery(TDBMod& M, const std::string& Table) {
    const std::map<std::string, VUdeVizov*> queries = {
        {"opisi", M.zOpisi.get()},           {"transfer", M.zTransfer.get()}, {"losses", M.zLosses.get()},
        {"events", M.zEvents.get()},         {"changes", M.zChanges.get()},   {"nomenclature", M.zNomenclature.get()},
        {"docs_approval", M.zDocsApp.get()}, {"docs_other", M.zOther.get()},
    };
    // at() throws for a name missing from the map, so a journal added to Journals without a query
    // fails loudly here.
    return queries.at(Table);
}

// The journal's fields as declared, then the looked-up source name.
void ExpectDeclaredFields(TDBMod& M, const JournalFields& J) {
    SCOPED_TRACE(J.Name);
    VUdeVizov* q = JournalQuery(M, J.Name);
    const std::vector<DeclaredField> fields = Declared(J.Fields);
    // Declared fields plus one: the looked-up source name is the last field, after all data
    // fields.
    ASSERT_EQ(q->FieldCount(), static_cast<int>(fields.size()) + 1);
    for (size_t i = 0; i < fields.size(); ++i) {
        db::TField* f = q->Fields()[static_cast<int>(i)];
        SCOPED_TRACE(fields[i].Name);
        EXPECT_EQ(rtl::WideToAnsi(f->FieldName()), fields[i].Name);
        EXPECT_EQ(f->FieldKind(), db::fkData);
        EXPECT_EQ(f->DataType(), fields[i].Type);
        // Size is compared only for text fields.
        if (fields[i].Type == db::ftString) {
            EXPECT_EQ(f->Size(), fields[i].Size);
        }
    }
    db::TField* name = q->Fields()[static_cast<int>(fields.size())];
    EXPECT_EQ(name->FieldName(), u"source_name");
    EXPECT_EQ(name->FieldKind(), db::fkLookup);
    EXPECT_EQ(name->DataType(), db::ftString);
    EXPECT_EQ(name->Size(), J.LookupSize);
    // source_name is resolved through zLSources by matching the row's source_id with the list's
    // id.
    EXPECT_EQ(name->LookupDataSet(), M.zLSources.get());
    EXPECT_EQ(name->KeyFields(), u"source_id");
    EXPECT_EQ(name->LookupKeyFields(), u"id");
    EXPECT_EQ(name->LookupResultField(), u"source_name");
}

TEST_F(MadeByTheProgram, JournalsDeclareTheirFieldsAndLookUpTheSourceName) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (7, 1, 1, 'Архив завода');"
        u8"INSERT INTO opisi (id, num, source_id, kind_id, reg_date, note) VALUES (1, 12, 7, 3, '2024-05-06', 'н');");
    // Every year's rows.
    Mod->SetYear(0);
    for (const JournalFields& j : Journals()) {
        // Checked before Open, so the fields exist on the closed query and do not come from the
        // file's columns.
        ExpectDeclaredFields(*Mod, j);
        VUdeVizov* q = JournalQuery(*Mod, j.Name);
        Mod->WithBusyRetry([&] { q->Open(); });
    }
    // Positions count the declared fields: num is the second.
    EXPECT_EQ(Mod->zOpisi->Fields()[1]->AsInteger(), 12);
    EXPECT_EQ(Mod->zOpisi->FieldByName("source_name")->AsString(), A(u8"Архив завода"));
    // The text '2024-05-06' written by SQL is read back as that calendar date.
    EXPECT_EQ(Mod->zOpisi->FieldByName("reg_date")->AsDateTime(), rtl::EncodeDate(2024, 5, 6));
    // The sources' list has none: its positions are the table's.
    Mod->WithBusyRetry([&] { Mod->zSources->Open(); });
    // zSources declares no fields here, so its positions follow the table's column order.
    EXPECT_EQ(Mod->zSources->Fields()[2]->FieldName(), u"num");
    EXPECT_EQ(Mod->zSources->Fields()[3]->FieldName(), u"source_name");
}

// A database whose journal tables keep their columns in another order, with a column the program
// does not know: the journals still show their declared fields in their own order.
TEST_F(MadeByTheProgram, AJournalsFieldsDoNotFollowTheFilesColumnOrder) {
    // The module is destroyed before the tables are rebuilt; Start makes a new one afterwards.
    Mod.reset();
    for (const JournalFields& j : Journals()) {
        std::vector<DeclaredField> fields = Declared(j.Fields);
        // The rebuilt table starts with an extra integer column, then the declared fields in
        // reverse. For opisi that puts the last declared field, opisfond_id, at position 1, which
        // is checked below.
        std::string columns, create = std::string("CREATE TABLE moved (extra_col INTEGER");
        for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
            columns += (columns.empty() ? "" : ", ") + f->Name;
            create += ", " + f->Name + " " +
                      (f->Type == db::ftInteger    ? std::string(f->Name == "id" ? "INTEGER PRIMARY KEY" : "INTEGER")
                       : f->Type == db::ftSmallint ? std::string("SMALLINT")
                       : f->Type == db::ftDate     ? std::string("DATE")
                                                   : "VARCHAR(" + std::to_string(f->Size) + ")");
        }
        // Copies the rows by name, drops the original table and renames the copy, so the journal
        // keeps its data under its own name.
        Raw(create + "); INSERT INTO moved (" + columns + ") SELECT " + columns + " FROM " + j.Name + "; DROP TABLE " +
            j.Name + "; ALTER TABLE moved RENAME TO " + j.Name + ";");
    }
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (7, 1, 1, 'Архив завода');"
        u8"INSERT INTO opisi (id, num, source_id, extra_col) VALUES (1, 12, 7, 99);"
        u8"INSERT INTO docs_other (id, num, source_id, reg_date) VALUES (3, 4, 7, '2023-01-02');");
    ASSERT_EQ(One("SELECT name FROM pragma_table_info('opisi') WHERE cid = 1"), "opisfond_id");
    // The file exists this time, so no server-setup handler is installed.
    Services.OnServerSetup = nullptr;
    Start();
    ASSERT_TRUE(Mod->zServer->Connected());
    Mod->SetYear(0);
    for (const JournalFields& j : Journals()) {
        ExpectDeclaredFields(*Mod, j);
        VUdeVizov* q = JournalQuery(*Mod, j.Name);
        EXPECT_NO_THROW(Mod->WithBusyRetry([&] { q->Open(); })) << j.Name;
    }
    // Positions follow the declared order, not the file's: id at 0, num at 1. The unknown
    // extra_col becomes no field.
    EXPECT_EQ(Mod->zOpisi->Fields()[0]->AsInteger(), 1);
    EXPECT_EQ(Mod->zOpisi->Fields()[1]->AsInteger(), 12);
    EXPECT_EQ(Mod->zOpisi->FindField(u"extra_col"), nullptr);
    EXPECT_EQ(Mod->zOther->FieldByName("num")->AsInteger(), 4);
    EXPECT_EQ(Mod->zOther->FieldByName("source_name")->AsString(), A(u8"Архив завода"));
    EXPECT_EQ(Mod->zOther->FieldByName("reg_date")->AsDateTime(), rtl::EncodeDate(2023, 1, 2));
}

// Every query the program writes through takes a new row with the key the file gave it: the same
// row is then changed and deleted in the file without the list being read again, and the other
// rows stay as they were.
TEST_F(MadeByTheProgram, EveryWrittenQueryKeepsTheKeyOfItsNewRow) {
    // Source 40 and passport 50 are the master rows that the linked queries attach their new rows
    // to.
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (40, 1, 1, 'А');"
        u8"INSERT INTO passport (id, year_of, source_id) VALUES (50, 2020, 40);");
    // A row already in each table: a statement aimed at another key than the new row's would meet it.
    for (const char* table :
         {"opisi", "transfer", "losses", "events", "changes", "nomenclature", "docs_approval", "docs_other",
          "organisations", "documents", "renames", "opisi_fond", "v_dockind", "v_epmk"})
        Raw(std::string("INSERT INTO ") + table + " (id) VALUES (900);");
    // v_user's key column is user_id, so its existing row is added separately.
    Raw("INSERT INTO v_user (user_id, user_name, access, active) VALUES (900, 'x', 3, 1);");
    Mod->SetYear(0);
    // Source 40 becomes the filter that zOpisFond uses as its source_id parameter.
    Mod->SetSource(40);
    Mod->WithBusyRetry([&] {
        for (VUdeVizov* q : {Mod->zSources.get(), Mod->zPassport.get()}) q->Open();
    });
    // Making 40 and 50 current ties the linked queries (organisations, passports, documents,
    // renames) to these rows.
    ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(40), {}));
    ASSERT_TRUE(Mod->zPassport->Locate(u"id", rtl::Variant(50), {}));
    TDBMod& m = *Mod;
    const struct {
        VUdeVizov* Query;
        const char* Table;
        const char* Key;
        const char* Field;  // a column the test writes
    } cases[] = {
        {m.zOpisi.get(), "opisi", "id", "units_count"},
        {m.zTransfer.get(), "transfer", "id", "units_count"},
        {m.zLosses.get(), "losses", "id", "units_count"},
        {m.zEvents.get(), "events", "id", "act_num"},
        {m.zChanges.get(), "changes", "id", "empk_num"},
        {m.zNomenclature.get(), "nomenclature", "id", "units_total"},
        {m.zDocsApp.get(), "docs_approval", "id", "notes"},
        {m.zOther.get(), "docs_other", "id", "notes"},
        {m.zOrgs.get(), "organisations", "id", "director"},
        {m.zDocs.get(), "documents", "id", "total"},
        {m.zRenames.get(), "renames", "id", "shortname"},
        {m.zOpisFond.get(), "opisi_fond", "id", "opis_num"},
        {m.zUsers.get(), "v_user", "user_id", "position"},
        {m.zDocKind.get(), "v_dockind", "id", "dockind_name"},
        {m.zEPMK.get(), "v_epmk", "id", "epmk_name"},
        {m.zSources.get(), "sources", "id", "store_years"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        VUdeVizov* q = c.Query;
        const std::string table = c.Table, key = c.Key;
        // Keys present before the append; after the delete the same list must come back, with row
        // 900 still in it.
        const std::string others = "SELECT group_concat(" + key + ") FROM " + table;
        if (!q->Active()) Mod->WithBusyRetry([&] { q->Open(); });
        const std::string before = One(others);
        q->Append();
        // Rows of tables that have source_id are tied to source 40.
        if (db::TField* source = q->FindField(u"source_id")) source->SetAsInteger(40);
        if (table == "changes") q->FieldByName("decision")->SetAsInteger(1);
        if (table == "v_user") q->FieldByName("user_name")->SetAsString("probe");
        // Written as text and converted by the field, so the same value "7" works for integer and
        // text columns.
        q->FieldByName(c.Field)->SetAsString("7");
        ASSERT_NO_THROW(q->Post());
        // The largest key in the file is the new row's. It must differ from 900 and match the key
        // the query holds, without the list being read again.
        const std::string made = One("SELECT max(" + key + ") FROM " + table);
        ASSERT_NE(made, "900");
        EXPECT_EQ(rtl::AnsiToUTF8(q->FieldByName(c.Key)->AsString()), made);
        q->Edit();
        q->FieldByName(c.Field)->SetAsString("8");
        ASSERT_NO_THROW(q->Post());
        // The edit reached the new row in the file, not the row with key 900.
        EXPECT_EQ(One("SELECT " + std::string(c.Field) + " FROM " + table + " WHERE " + key + " = " + made), "8");
        ASSERT_NO_THROW(q->Delete());
        EXPECT_EQ(One(others), before);
    }
}

// The detail lists show the rows of their master's current row; the passports the latest year
// first, the document lines those of the current passport.
TEST_F(MadeByTheProgram, DetailsFollowTheirMasters) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'А'), (2, 1, 2, 'Б');"
        u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Иванов'), (2, 'Петров');"
        u8"INSERT INTO passport (id, year_of, source_id) VALUES (10, 2022, 1), (11, 2024, 1), (12, 2023, 1),"
        u8"  (20, 2024, 2);"
        u8"INSERT INTO documents (passport_id, total) VALUES (11, 5), (11, 6), (12, 7), (20, 8);"
        u8"INSERT INTO renames (source_id, shortname) VALUES (2, 'Старое имя');"
        u8"INSERT INTO opisi_fond (source_id, opis_num) VALUES (1, '1'), (2, '2'), (2, '3');");
    // Walks from First to Eof and then goes back to First, so the master's current row, which the
    // detail lists follow, is the first one again.
    auto column = [](VUdeVizov* q, const char* field) {
        std::vector<std::string> out;
        for (q->First(); !q->Eof(); q->Next()) out.push_back(rtl::AnsiToUTF8(q->FieldByName(field)->AsString()));
        q->First();
        return out;
    };
    Mod->WithBusyRetry([&] {
        for (VUdeVizov* q :
             {Mod->zSources.get(), Mod->zOrgs.get(), Mod->zPassport.get(), Mod->zDocs.get(), Mod->zRenames.get()})
            q->Open();
    });
    ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(1), {}));
    EXPECT_EQ(column(Mod->zOrgs.get(), "director"), std::vector<std::string>{U(u8"Иванов")});
    // Passports come in descending year order because of the index field names "year_of DESC", not
    // in insert order.
    EXPECT_EQ(column(Mod->zPassport.get(), "year_of"), (std::vector<std::string>{"2024", "2023", "2022"}));
    // Passport 11 (2024) is current, so its two document lines show. Next moves to passport 12
    // (2023), which has one.
    EXPECT_EQ(column(Mod->zDocs.get(), "total"), (std::vector<std::string>{"5", "6"}));
    Mod->zPassport->Next();
    EXPECT_EQ(column(Mod->zDocs.get(), "total"), std::vector<std::string>{"7"});
    // Source 1 has no renames, so the linked list is empty.
    EXPECT_TRUE(Mod->zRenames->IsEmpty());
    ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(2), {}));
    EXPECT_EQ(column(Mod->zOrgs.get(), "director"), std::vector<std::string>{U(u8"Петров")});
    EXPECT_EQ(column(Mod->zPassport.get(), "year_of"), std::vector<std::string>{"2024"});
    EXPECT_EQ(column(Mod->zDocs.get(), "total"), std::vector<std::string>{"8"});
    EXPECT_EQ(column(Mod->zRenames.get(), "shortname"), std::vector<std::string>{U(u8"Старое имя")});

    // The fund inventories take the source of the filter as their parameter.
    Mod->SetSource(2);
    // The parameter set by SetSource(2) selects source 2's two inventories.
    Mod->WithBusyRetry([&] { Mod->zOpisFond->Open(); });
    EXPECT_EQ(column(Mod->zOpisFond.get(), "opis_num"), (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace apptest
