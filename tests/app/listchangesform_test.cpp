// The card of a change to list No. 1 on the fixture's database: saving a change moves its source to
// the organisations or to the excluded sources with the next number of that kind, all or nothing,
// and only when the decision or the source is new.

#include <sqlite3.h>

#include "app/cards/ListChangesFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

class ListChangesCardTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        const std::string y = std::to_string(ThisYear);
        // Two sources outside the list; the next organisation is number 5, the next excluded one 8.
        Raw(reinterpret_cast<const char8_t*>(
            (U(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (3, 5, 4, 'Артель'), "
               "(4, 5, 5, 'Кооператив');") +
             "INSERT INTO numbers (year_of, journal, kind_id, next_num) VALUES (" + y + ", 1, 1, 5), (" + y +
             ", 1, 4, 8);")
                .c_str()));
        DBMod->zLSources->Close();
        DBMod->zLSources->Open();
        DBMod->SetYear(ThisYear);
        DBMod->zChanges->Open();
    }
    TListChangesForm* Card() { return ListChangesForm; }
    VUdeVizov* Q() { return DBMod->zChanges.get(); }
    // Kind and number of a source.
    std::string Source(int Id) {
        return Sql("SELECT sourcekind_id || ':' || num FROM sources WHERE id = " + std::to_string(Id));
    }
    // Every counter as journal/kind/next.
    std::string Counters() {
        return Sql(
            "SELECT group_concat(journal || '/' || kind_id || '/' || next_num, ' ') FROM "
            "(SELECT * FROM numbers ORDER BY journal, kind_id)");
    }
    // The change saved through the card as a user would: the source's menu opens it for a new row.
    bool Save(int32_t Decision, int32_t SourceId) {
        bool saved = false;
        Drive([&] { saved = ChangeSourceInList(Decision, SourceId); }, {[this] { Click(Card()->btnSave); }});
        return saved;
    }
};

// Including moves a source into the organisations, excluding moves it out, each with the next
// number of its new kind; the change takes its own number and the year of its date.
TEST_F(ListChangesCardTest, IncludingAndExcludingMoveTheSource) {
    const std::string y = std::to_string(ThisYear);
    struct Case {
        int32_t Decision, Source;
        const char8_t* DecisionText;
        const char8_t* SourceName;
        std::string Moved, Counters, Change;
    } cases[] = {
        {DecisionInclude, 3, u8"Включить в список", u8"Артель", "1:5", "1/1/6 1/4/8 6/0/2", "1/" + y},
        {DecisionExclude, 1, u8"Исключить из списка", u8"Завод", "4:8", "1/1/6 1/4/9 6/0/3", "2/" + y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.DecisionText));
        bool saved = false;
        Drive([&] { saved = ChangeSourceInList(c.Decision, c.Source); }, {[&] {
                  EXPECT_EQ(Card()->cbDecision->Text(), A(c.DecisionText));
                  EXPECT_EQ(Card()->cbSource->Text(), A(c.SourceName));
                  EXPECT_EQ(Card()->edEpmkDate->Value(), rtl::Variant(rtl::TDateTime(TodayDate)));
                  Click(Card()->btnSave);
              }});
        EXPECT_TRUE(saved);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Source(c.Source), c.Moved);
        EXPECT_EQ(Counters(), c.Counters);
        EXPECT_EQ(Sql("SELECT num || '/' || year_of FROM changes WHERE id = " +
                      std::to_string(Q()->FieldByName("id")->AsInteger())),
                  c.Change);
        EXPECT_FALSE(DBMod->zServer->InTransaction());
    }
}

// A move or a change the database refuses leaves neither the change, nor the move, nor a number
// used up; the card stays open with its edits and saves once the database takes it.
TEST_F(ListChangesCardTest, ARefusedSaveIsAllOrNothing) {
    Raw(u8"CREATE TABLE refuse (what INTEGER); INSERT INTO refuse VALUES (0);"
        "CREATE TRIGGER no_move BEFORE UPDATE ON sources WHEN (SELECT what FROM refuse) = 1 "
        "BEGIN SELECT RAISE(ABORT, 'move refused'); END;"
        "CREATE TRIGGER no_change BEFORE INSERT ON changes WHEN (SELECT what FROM refuse) = 2 "
        "BEGIN SELECT RAISE(ABORT, 'change refused'); END;");
    struct Case {
        const char* Name;
        int Refuse;
        int32_t Source;
        std::string Moved, Change;
    } cases[] = {
        {"the move", 1, 3, "1:5", "1"},
        {"the change", 2, 4, "1:6", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        const std::string source = Source(c.Source), counters = Counters(),
                          changes = Sql("SELECT count(*) FROM changes");
        Raw(reinterpret_cast<const char8_t*>(("UPDATE refuse SET what = " + std::to_string(c.Refuse) + ";").c_str()));
        bool saved = false;
        TExpectError refused("refused");
        Drive([&] { saved = ChangeSourceInList(DecisionInclude, c.Source); },
              {[this] { Click(Card()->btnSave); },
               [&] {
                   ASSERT_EQ(Messages.size(), 1u);
                   EXPECT_NE(Messages[0].Text.find("refused"), std::string::npos) << Messages[0].Text;
                   EXPECT_TRUE(Card()->Visible());
                   EXPECT_EQ(Q()->State(), db::dsInsert);
                   EXPECT_TRUE(Q()->FieldByName("num")->IsNull()) << "the number went back with the rest";
                   EXPECT_FALSE(DBMod->zServer->InTransaction());
                   EXPECT_EQ(Source(c.Source), source);
                   EXPECT_EQ(Counters(), counters);
                   EXPECT_EQ(Sql("SELECT count(*) FROM changes"), changes);
                   Raw(u8"UPDATE refuse SET what = 0;");
                   Click(Card()->btnSave);
               }});
        EXPECT_TRUE(saved);
        EXPECT_EQ(Source(c.Source), c.Moved);
        EXPECT_EQ(Sql("SELECT num FROM changes WHERE id = " + std::to_string(Q()->FieldByName("id")->AsInteger())),
                  c.Change);
    }
}

// A commit the engine refuses (another program reading the file past the busy time-out) keeps
// nothing either: the journal shows the file again and the card, with no row left to save, closes.
TEST_F(ListChangesCardTest, ARefusedCommitKeepsNothing) {
    const std::string source = Source(3), counters = Counters();
    sqlite3* reader = nullptr;
    // A program of its own: a cache shared with the module's connection would refuse the move instead.
    ASSERT_EQ(sqlite3_open_v2((Dir / "velmorat.sdb").c_str(), &reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr),
              SQLITE_OK);
    bool saved = true;
    TExpectError locked(U(u8"База данных занята другой программой"));
    Drive([&] { saved = ChangeSourceInList(DecisionInclude, 3); }, {[&] {
              ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sources;", nullptr, nullptr, nullptr),
                        SQLITE_OK);
              Click(Card()->btnSave);
          }});
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_FALSE(saved);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{U(u8"База данных занята другой программой, и изменения не сохранены. Подождите, "
                                         u8"пока она закончит работу с базой, и повторите действие.")});
    EXPECT_FALSE(DBMod->zServer->InTransaction());
    EXPECT_EQ(Q()->State(), db::dsBrowse);
    EXPECT_EQ(Q()->RecordCount(), 0);
    EXPECT_EQ(Sql("SELECT count(*) FROM changes"), "0");
    EXPECT_EQ(Source(3), source);
    EXPECT_EQ(Counters(), counters);
    // The next save goes through.
    EXPECT_TRUE(Save(DecisionInclude, 3));
    EXPECT_EQ(Source(3), "1:5");
}

// An edit of the reason moves nothing and uses no number; a new decision or another source moves
// the source the change names then.
TEST_F(ListChangesCardTest, OnlyANewDecisionOrSourceMovesTheSource) {
    ASSERT_TRUE(Save(DecisionInclude, 3));
    ASSERT_EQ(Source(3), "1:5");
    const std::string counters = Counters();
    Drive([this] { EXPECT_TRUE(Card()->Edit()); },
          {[this] { TypeInto(Card(), "edReason", A(u8"Письмо архива")); }, [this] { Click(Card()->btnSave); }});
    EXPECT_EQ(Sql("SELECT reason FROM changes"), U(u8"Письмо архива"));
    EXPECT_EQ(Source(3), "1:5");
    EXPECT_EQ(Counters(), counters);

    Drive([this] { EXPECT_TRUE(Card()->Edit()); }, {[this] {
              Card()->cbDecision->SetItemIndex(1);
              Click(Card()->btnSave);
          }});
    EXPECT_EQ(Source(3), "4:8");

    Drive([this] { EXPECT_TRUE(Card()->Edit()); }, {[this] {
              Card()->cbSource->SetKeyValue(rtl::Variant(4));
              Click(Card()->btnSave);
          }});
    EXPECT_EQ(Source(4), "4:9");
    EXPECT_EQ(Source(3), "4:8") << "the source the change no longer names stays where it is";
    EXPECT_EQ(Sql("SELECT count(*) || '/' || max(num) FROM changes"), "1/1");
}

}  // namespace
}  // namespace apptest
