// A journal larger than its first block, read as the user works: the first rows show at once, the
// rest come block by block in the loop's idle with the count and the progress in the status bar;
// a sort, Ctrl+End and a card asked for meanwhile; the journal or the program closed half-way; a
// read that fails in the middle. The sources are read only when a journal needs them.

#include <set>

#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "app/journals/NomenclatureListFrame.h"
#include "app/journals/TransferListFrame.h"
#include "controls/grid/DBGridEh.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "journals_fixture.h"

namespace apptest {
namespace {

// More rows than the first block and two full blocks after it, so that the last block is part-full.
constexpr int Rows = TJournalFrame::FirstRows + 2 * TJournalFrame::BlockRows + 345;

class JournalReadTest : public JournalsFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabase();
        Y = rtl::YearOf(rtl::Now());
        // The sources journal shown after the login is read whole at once: it is smaller than a block.
        Raw(reinterpret_cast<const char8_t*>(
            (U(u8"INSERT INTO v_user (user_id, user_name, password, access, active) VALUES (3, 'Петров', 'x', 2, "
               u8"1);"
               u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'Архив'), (2, 1, 2, "
               u8"'Банк'), (3, 1, 3, 'Вуз');") +
             // num runs against the row order, so that a sort by it turns the journal round.
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Rows) +
             ") INSERT INTO nomenclature (id, num, source_id, result_id, year_of) SELECT i, " +
             std::to_string(Rows + 1) + " - i, 1 + i % 3, 1, " + std::to_string(Y) + " FROM n;")
                .c_str()));
        Start();
        LogIn(u8"Петров", u8"x");
        ShowMain();
        ASSERT_FALSE(ui::Application()->Terminated());
        MainForm->SetBounds(0, 0, 1000, 600);
        Pump();
    }

    TNomenclatureListFrame* Frame() { return MainForm->NomenclatureListFrame1; }
    VUdeVizov* Query() { return DBMod->zNomenclature.get(); }
    void Open() { Choose(MainForm->actNomenclature); }
    // The loop's idle, once: what the user's pause between two keys gives the read.
    static void IdleOnce() { ui::Application()->HandleMessage(); }
    // Idle until the read is over; the number of idles it took.
    int ReadToEnd() {
        int idles = 0;
        while (Frame()->Reading() && idles < 100) {
            IdleOnce();
            ++idles;
        }
        return idles;
    }
    int CurrentId() { return Query()->FieldByName("id")->AsInteger(); }
    // The ids in the order shown, walked without the grid following every step.
    std::vector<int> ShownIds() {
        Query()->DisableControls();
        std::vector<int> ids = Ids(Query());
        Query()->EnableControls();
        return ids;
    }
};

TEST_F(JournalReadTest, FirstRowsAtOnceThenEveryRowOnceInOrderWithTheCountAtTheEnd) {
    Open();
    EXPECT_TRUE(Frame()->Reading());
    EXPECT_EQ(Query()->RecordCount(), TJournalFrame::FirstRows);
    EXPECT_EQ(Panel(1), Count(TJournalFrame::FirstRows));
    EXPECT_NE(Panel(3).find(U(u8"Чтение")), std::string::npos);

    IdleOnce();
    EXPECT_EQ(Frame()->RowsInJournal(), Rows);
    EXPECT_EQ(Query()->RecordCount(), TJournalFrame::FirstRows + TJournalFrame::BlockRows);
    EXPECT_EQ(Panel(1), Count(TJournalFrame::FirstRows + TJournalFrame::BlockRows));
    // 5100 of 10445 rows.
    EXPECT_EQ(Panel(3), U(u8"Чтение: 48%"));
    // The user's row stays where it was while rows are added below it.
    EXPECT_EQ(CurrentId(), 1);

    ReadToEnd();
    EXPECT_EQ(Panel(1), Count(Rows));
    EXPECT_EQ(Panel(3), "");
    std::vector<int> expected(Rows);
    for (int i = 0; i < Rows; ++i) expected[i] = i + 1;
    EXPECT_EQ(ShownIds(), expected);
    // The looked-up names came with the rows.
    Query()->Last();
    EXPECT_EQ(rtl::AnsiToUTF8(Query()->FieldByName("source_name")->AsString()), U(u8"Вуз"));
}

// A block read below the screen leaves every shown cell as it was: only the status bar and the
// grid's scroll bar follow.
TEST_F(JournalReadTest, AReadStepBelowTheScreenRepaintsNoCell) {
    Open();
    grid::TDBGridEh* grid = Frame()->Grid;
    ASSERT_TRUE(Frame()->Reading());
    Query()->MoveBy(5);
    MainForm->UpdateWindow();
    grid->UpdateWindow();
    ASSERT_TRUE(grid->UpdateRegion().IsEmpty());

    Frame()->ReadBlock();
    const int read = TJournalFrame::FirstRows + TJournalFrame::BlockRows;
    EXPECT_EQ(Query()->RecordCount(), read);
    EXPECT_EQ(Panel(1), Count(read));
    EXPECT_EQ(CurrentId(), 6);
    ui::TScrollInfo si;
    grid->GetScrollInfo(ui::SB_VERT, si);
    EXPECT_EQ(si.nMax, read + grid->VisibleDataRowCount() - 1);
    EXPECT_EQ(si.nPos, 6);
    EXPECT_TRUE(grid->UpdateRegion().IsEmpty());
    // The end of the read still brings the order asked for meanwhile onto the screen.
    ClickTitle(grid, 0);
    Frame()->FinishRead();
    EXPECT_FALSE(grid->UpdateRegion().IsEmpty());
}

TEST_F(JournalReadTest, SortAndCtrlEndAskedDuringTheReadWaitForItsEnd) {
    Open();
    // "№ п/п" sorted one way and then the other: the rows read so far keep their order until the
    // last is in, and the last order asked for is made.
    ClickTitle(Frame()->Grid, 0);
    ClickTitle(Frame()->Grid, 0);
    ASSERT_TRUE(Frame()->Reading());
    EXPECT_EQ(CurrentId(), 1);
    Frame()->Grid->SetFocus();
    CtrlKey(ui::VK_END);
    Pump();
    Script.front()();
    Script.pop_front();
    Pump();
    EXPECT_TRUE(Frame()->Reading());
    EXPECT_LT(Query()->RecordCount(), Rows);

    ReadToEnd();
    EXPECT_EQ(Query()->RecordCount(), Rows);
    const bool ascending = Frame()->Grid->Columns()->Items(0)->Title()->SortMarker() == grid::smUpEh;
    EXPECT_EQ(Query()->IndexFieldNames(), ascending ? "num ASC" : "num DESC");
    // num runs against the row order: ascending, the journal's last row is the one read first.
    EXPECT_TRUE(Query()->Eof());
    EXPECT_EQ(CurrentId(), ascending ? 1 : Rows);
    Query()->First();
    EXPECT_EQ(CurrentId(), ascending ? Rows : 1);
}

TEST_F(JournalReadTest, ACardReadsTheRestFirst) {
    Open();
    ASSERT_TRUE(Frame()->Reading());
    int rowsWhenShown = 0;
    Step([&] {
        rowsWhenShown = Query()->RecordCount();
        NomenclatureForm->SetModalResult(ui::mrCancel);
    });
    Frame()->GridDblClick(Frame()->Grid);
    EXPECT_EQ(rowsWhenShown, Rows);
    EXPECT_FALSE(Frame()->Reading());
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_EQ(Panel(1), Count(Rows));
}

TEST_F(JournalReadTest, AFilterStartsTheReadOver) {
    Open();
    IdleOnce();
    // The year before has no rows, and this year's all come again, each once.
    Frame()->edYear->SetValue(Y - 1);
    Pump();
    EXPECT_FALSE(Frame()->Reading());
    EXPECT_EQ(Panel(1), Count(0));
    Frame()->edYear->SetValue(Y);
    Pump();
    EXPECT_EQ(Query()->RecordCount(), TJournalFrame::FirstRows);
    EXPECT_EQ(Frame()->RowsInJournal(), -1);
    ReadToEnd();
    EXPECT_EQ(ShownIds().size(), static_cast<size_t>(Rows));
    EXPECT_EQ(Panel(1), Count(Rows));
}

TEST_F(JournalReadTest, AnotherJournalOrTheProgramClosedHalfWay) {
    Open();
    IdleOnce();
    Choose(MainForm->actLosses);
    EXPECT_FALSE(Query()->Active());
    EXPECT_FALSE(Frame()->Reading());
    IdleOnce();
    EXPECT_EQ(Panel(3), "");
    EXPECT_EQ(Panel(0), U(u8"Журнал: Утраты"));

    Open();
    IdleOnce();
    ASSERT_TRUE(Frame()->Reading());
    // The program ends with the statement still stepping: everything freed (the sanitizer watches).
    EndProgram();
    EXPECT_EQ(MainForm, nullptr);
    IdleOnce();
}

TEST_F(JournalReadTest, AReadFailingInTheMiddleDropsTheJournalWithTheEnginesMessage) {
    int calls = 0;
    sqlite::TLiteUtils::RegisterFunction(
        DBMod->zServer.get(), "fails_late",
        [&calls](const sqlite::TLiteFunctionArgs&) -> rtl::Variant {
            // Past the first rows and the count, a thousand rows into the next block.
            if (++calls > TJournalFrame::FirstRows + Rows + 1000) throw rtl::Exception("disk went away");
            return rtl::Variant(1);
        },
        1);
    Open();
    Query()->SetFilterSQL("fails_late(id) = 1");
    EXPECT_EQ(Query()->RecordCount(), TJournalFrame::FirstRows);
    Messages.clear();
    {
        // Told through the program's handler, which has no words of its own for it.
        testsupport::TExpectError told("disk went away");
        ReadToEnd();
    }
    EXPECT_FALSE(Query()->Active());
    EXPECT_EQ(Panel(1), Count(0));
    EXPECT_EQ(Panel(3), "");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].Text.find("disk went away"), std::string::npos) << Messages[0].Text;
}

TEST_F(JournalReadTest, TheSourcesNamesAreReadWhenAJournalNeedsThem) {
    // The login and the sources journal read no names list.
    EXPECT_FALSE(DBMod->zLSources->Active());
    EXPECT_TRUE(DBMod->zSources->Active());
    Open();
    EXPECT_TRUE(DBMod->zLSources->Active());
    EXPECT_EQ(rtl::AnsiToUTF8(Query()->FieldByName("source_name")->AsString()), U(u8"Банк"));
}

TEST_F(JournalReadTest, TheNameSearchStaysOnAcrossOpensWithoutAnError) {
    // The search typed in the sources journal, another journal shown and the sources again: the
    // rows read while the journal opens are filtered once it stands, without a message.
    MainForm->SourceListFrame1->edSearch->SetText(A(u8"Бан"));
    Pump();
    EXPECT_EQ(DBMod->zSources->RecordCount(), 1);
    Choose(MainForm->actLosses);
    Messages.clear();
    Choose(MainForm->actSources);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(DBMod->zSources->RecordCount(), 1);
    EXPECT_EQ(rtl::AnsiToUTF8(DBMod->zSources->FieldByName("source_name")->AsString()), U(u8"Банк"));
}

// Another program writing the file holds every reader off while it commits: the journal's read
// waits that out as a save does, and shows its rows with no word of a busy database.
TEST_F(JournalReadTest, AJournalOpenedWhileAnotherProgramCommitsWaitsItOut) {
    // The names the journal looks up are read already: only the journal's own read meets the lock.
    DBMod->OpenSourceNames();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((Dir / "velmorat.sdb").c_str(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int retries = 0;
    DBMod->OnBusyRetry = [&](int) {
        if (++retries == 1) {
            EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    };
    Messages.clear();
    Open();
    DBMod->OnBusyRetry = nullptr;
    sqlite3_close(other);
    EXPECT_EQ(retries, 1);
    ASSERT_TRUE(Query()->Active());
    EXPECT_EQ(Query()->RecordCount(), TJournalFrame::FirstRows);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Another program holds the file for good while a journal opens: the journal's read, and the
// source names it reads first inside it, wait out one round of retries together (a refusal the
// names' wait gave up on is not waited out again by the journal's), and the user is told in words.
TEST_F(JournalReadTest, AJournalUnderALockHeldForGoodWaitsOneRoundAndSaysSo) {
    ASSERT_FALSE(DBMod->zLSources->Active());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((Dir / "velmorat.sdb").c_str(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Each try refused at once, with no wait of the engine's: the retries are counted, not timed.
    DBMod->zServer->ExecSQL("PRAGMA busy_timeout = 0");
    int retries = 0;
    DBMod->OnBusyRetry = [&](int) {
        // A second round would be the fault; the lock goes then, so that the test ends at once.
        if (++retries == 41) {
            EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    };
    // The command as the menu runs it; the loop would show what it raises.
    const std::string told = rtl::AnsiToUTF8(MessageOf([&] { Open(); }));
    DBMod->OnBusyRetry = nullptr;
    sqlite3_close(other);
    EXPECT_EQ(retries, 40);
    EXPECT_FALSE(Query()->Active());
    EXPECT_EQ(told, U(u8"База данных занята другой программой, и данные не удалось прочитать. Подождите, пока она "
                      u8"закончит работу с базой, и повторите действие."));
}

// Repeated texts of a long column are shared between the rows that hold them: a row whose text
// begins another row's longer text (or is begun by it) still reads its own. The short texts come
// after the longer ones they begin, each looked up among many such, and side by side with them.
TEST_F(JournalReadTest, LongTextsThatBeginOneAnotherEachReadTheirOwn) {
    const std::string digits = "969854123076";
    const std::string base = U(u8"Опись дел № ");
    std::vector<std::string> notes;
    // Longer texts first, each thrice as repeats keep the sharing on; the larger numbers first, as
    // "… 969854123076-12" begins "… 969854123076-120".
    for (int k = 1500; k >= 1; --k)
        for (int i = 0; i < 3; ++i) notes.push_back(base + digits + "-" + std::to_string(k));
    // Then every text that begins them all, again and again, and next to those it begins.
    for (int round = 0; round < 20; ++round)
        for (size_t j = 1; j <= digits.size(); ++j) {
            notes.push_back(base + digits.substr(0, j));
            if (j + 1 <= digits.size()) notes.push_back(base + digits.substr(0, j + 1));
            notes.push_back(base + digits.substr(0, j));
            notes.push_back(base + digits + "-" + std::to_string(round + 1));
        }
    std::string sql = "BEGIN;";
    for (size_t i = 0; i < notes.size(); ++i)
        sql += "INSERT INTO opisi (id, num, kind_id, source_id, result_id, year_of, note) VALUES (" +
               std::to_string(i + 1) + ", " + std::to_string(i + 1) + ", 1, 1, 1, " + std::to_string(Y) + ", '" +
               notes[i] + "');";
    Raw(reinterpret_cast<const char8_t*>((sql + "COMMIT;").c_str()));

    Choose(MainForm->actOpisi);
    for (int idles = 0; MainForm->OpisListFrame1->Reading() && idles < 100; ++idles) IdleOnce();
    VUdeVizov* q = DBMod->zOpisi.get();
    ASSERT_EQ(q->RecordCount(), static_cast<int>(notes.size()));
    // Each row as the engine stores it.
    std::vector<std::string> stored;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Dir / "velmorat.sdb").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT note FROM opisi ORDER BY id", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        stored.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(stored, notes);
    int wrong = 0;
    q->DisableControls();
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = q->FieldByName("id")->AsInteger();
        const std::string read = rtl::AnsiToUTF8(q->FieldByName("note")->AsString());
        if (read != stored[static_cast<size_t>(id - 1)] && ++wrong <= 5)
            ADD_FAILURE() << "row " << id << " reads \"" << read << "\" for \"" << stored[static_cast<size_t>(id - 1)]
                          << "\"";
    }
    q->EnableControls();
    EXPECT_EQ(wrong, 0);
}

// The second add button of the transfers, "Добавить неописанные", like the first: the card meets
// the journal read whole, and the row it saves is in it once, beside every row read before.
TEST_F(JournalReadTest, AnUndescribedTransferAddedDuringTheReadMeetsTheWholeJournal) {
    Raw(reinterpret_cast<const char8_t*>(
        ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Rows) +
         ") INSERT INTO transfer (id, num, source_id, kind_id, year_of, is_described) SELECT i, i, 1 + i % 3, 1, " +
         std::to_string(Y) + ", 0 FROM n;")
            .c_str()));
    Choose(MainForm->actTransfer);
    TTransferListFrame* frame = MainForm->TransferListFrame1;
    VUdeVizov* q = DBMod->zTransfer.get();
    ASSERT_TRUE(frame->Reading());
    int rowsWhenShown = 0;
    Step([&] {
        rowsWhenShown = q->RecordCount();
        q->FieldByName("source_id")->SetAsInteger(1);
        q->FieldByName("act_date")->SetAsDateTime(TodayDate);
        q->FieldByName("act_num")->SetAsString("12");
        q->FieldByName("units_count")->SetAsInteger(5);
        q->FieldByName("docs_count")->SetAsInteger(40);
        TransferUndescribedForm->btnSave->Click();
    });
    frame->btnUndescribed->Click();
    EXPECT_EQ(rowsWhenShown, Rows);
    for (int idles = 0; frame->Reading() && idles < 100; ++idles) IdleOnce();
    q->DisableControls();
    std::vector<int> ids = Ids(q);
    q->EnableControls();
    EXPECT_EQ(ids.size(), static_cast<size_t>(Rows + 1));
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(Panel(1), Count(Rows + 1));
}

}  // namespace
}  // namespace apptest
