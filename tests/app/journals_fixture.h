// The program started headless over a database seeded for every journal: sources of each kind,
// curator and form of ownership, and documents of each journal across this year and the two before,
// of several kinds and results; a user logged in through the login form. Input is posted as a user
// gives it and handled by pumping the loop.
#pragma once

#include "app/journals/ChangesListFrame.h"
#include "app/journals/DocsListFrame.h"
#include "app/journals/EventListFrame.h"
#include "app/journals/JournalFrame.h"
#include "app/journals/LossesListFrame.h"
#include "app/journals/NomenclatureListFrame.h"
#include "app/journals/OpisListFrame.h"
#include "app/journals/OtherFrame.h"
#include "app/journals/SourceListFrame.h"
#include "app/journals/TransferListFrame.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/ui/ComCtrls.h"
#include "program_fixture.h"

namespace apptest {

class JournalsFixture : public ProgramFixture {
public:
    // The user who logs in (the seed's curator "Иванова" is 2, head "Петров" 3, administrator 1).
    virtual const char8_t* UserName() const { return u8"Петров"; }

    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabase();
        // The year of the program's clock, which the data module takes as the current one.
        Y = rtl::YearOf(rtl::Now());
        Seed();
        BeforeStart();
        if (HasFatalFailure()) return;
        Start();
        LogIn(UserName(), u8"x");
        ShowMain();
        ASSERT_FALSE(ui::Application()->Terminated());
        MainForm->SetBounds(0, 0, 1000, 600);
        Pump();
    }

    // Whatever a test sets up around the seeded file before the program opens it.
    virtual void BeforeStart() {}

    void Seed() {
        const std::string y = std::to_string(Y), y1 = std::to_string(Y - 1), y2 = std::to_string(Y - 2);
        const auto d = [&](const std::string& Year, const char* MonthDay) { return "'" + Year + "-" + MonthDay + "'"; };
        std::string sql =
            U(u8R"(
INSERT INTO v_user (user_id, user_name, password, access, active) VALUES (2, 'Иванова', 'x', 1, 1), (3, 'Петров', 'x', 2, 1);
INSERT INTO v_dockind (id, dockind_name) VALUES (2, 'Справки'), (5, 'Письма');
INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id, ownership, fund_num) VALUES
 (1, 1, 3, 'Архивный отдел', 'Архивный отдел администрации района', 2, 1, '12'),
 (2, 1, 1, 'Завод "Луч" 50%', 'Завод «Луч»', 3, 4, '7'),
 (3, 2, 2, 'Собрание писем', 'Собрание писем земских врачей', 2, 2, '31'),
 (4, 3, 1, 'Фонд Петрова', 'Личный фонд Петрова', 3, 4, '40'),
 (5, 4, 1, 'АРХИВ района', 'Ведомственный АРХИВ района', 2, 3, '5'),
 (6, 5, 1, 'Банк_1', 'Банк_1 развития', 3, 1, '9'),
 (7, 1, 2, 'Банк11', 'Банк11 кредитный', 3, 3, '10');
)");
        sql +=
            "INSERT INTO opisi (id, num, kind_id, source_id, reg_date, result_id, year_of, transfered) VALUES "
            "(1, 1, 1, 1, " +
            d(y, "02-01") + ", 1, " + y + ", 1), (2, 2, 1, 2, " + d(y, "02-02") + ", 2, " + y + ", 1), (3, 3, 5, 3, " +
            d(y, "02-03") + ", 1, " + y + ", 1), (4, 1, 1, 1, " + d(y1, "02-01") + ", 1, " + y1 + ", 0);";
        sql += "INSERT INTO opis_transfered (opis_id, transfer_id) VALUES (1, 1), (2, 1), (3, 2);";
        sql +=
            "INSERT INTO transfer (id, num, kind_id, source_id, receipt_date, act_num, units_count, year_of, "
            "is_described) VALUES (1, 1, 1, 1, " +
            d(y, "03-01") + ", 'A1', 10, " + y + ", 1), (2, 2, 3, 2, " + d(y, "03-02") + ", 'A2', 5, " + y +
            ", 1), (3, 1, 1, 3, " + d(y1, "03-01") + ", 'A3', 7, " + y1 + ", 0);";
        sql +=
            "INSERT INTO losses (id, num, kind_id, source_id, reg_date, epmk_num, units_count, year_of) VALUES "
            "(1, 1, 0, 1, " +
            d(y, "04-01") + ", 1, 2, " + y + "), (2, 2, 0, 2, " + d(y, "04-02") + ", 2, 3, " + y + "), (3, 1, 0, 3, " +
            d(y1, "04-01") + ", 3, 4, " + y1 + ");";
        sql += U(u8"INSERT INTO events (id, num, kind_id, source_id, date_held, subject, year_of) VALUES ") +
               "(1, 2, 1, 1, " + d(y, "05-01") + U(u8", 'Консультация', ") + y + "), (2, 1, 2, 2, " + d(y, "05-02") +
               U(u8", 'Проверка', ") + y + "), (3, 3, 1, 3, " + d(y, "05-03") + U(u8", 'Сверка', ") + y +
               "), (4, 1, 1, 1, " + d(y1, "05-01") + U(u8", 'Семинар', ") + y1 + ");";
        sql += "INSERT INTO nomenclature (id, num, source_id, reg_date, result_id, year_of) VALUES (1, 2, 1, " +
               d(y, "06-01") + ", 1, " + y + "), (2, 1, 2, " + d(y, "06-02") + ", 2, " + y + "), (3, 1, 3, " +
               d(y1, "06-01") + ", 2, " + y1 + ");";
        sql += "INSERT INTO changes (id, num, decision, source_id, epmk_date, year_of) VALUES (1, 2, 1, 1, " +
               d(y, "07-01") + ", " + y + "), (2, 1, 2, 5, " + d(y, "07-02") + ", " + y + "), (3, 3, 1, 2, " +
               d(y2, "07-01") + ", " + y2 + ");";
        sql +=
            "INSERT INTO docs_approval (id, num, kind_id, source_id, reg_date, doc_num, year_of) VALUES (1, 2, 1, 1, " +
            d(y, "08-01") + ", 'B', " + y + "), (2, 1, 5, 2, " + d(y, "08-02") + ", 'A', " + y + "), (3, 1, 1, 3, " +
            d(y1, "08-01") + ", 'C', " + y1 + ");";
        sql += "INSERT INTO docs_other (id, num, kind_id, source_id, reg_date, year_of) VALUES (1, 3, 1, 1, " +
               d(y, "09-01") + ", " + y + "), (2, 1, 5, 2, " + d(y, "09-02") + ", " + y + "), (3, 2, 5, 3, " +
               d(y1, "09-01") + ", " + y1 + "), (4, 2, 2, 1, " + d(y, "09-03") + ", " + y + ");";
        Raw(reinterpret_cast<const char8_t*>(sql.c_str()));
    }

    static void Pump() { ui::Application()->ProcessMessages(); }
    // A click as the mouse gives it at a control's client point (its middle by default).
    static void Click(ui::TControl* Control, ui::TPoint At = {-1, -1}, bool Right = false) {
        if (At.X < 0) At = ui::Point(Control->Width() / 2, Control->Height() / 2);
        const ui::TPoint p = Control->ClientToScreen(At);
        ui::ResetDoubleClick();
        ui::MouseInput(Right ? ui::WM_RBUTTONDOWN : ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(Right ? ui::WM_RBUTTONUP : ui::WM_LBUTTONUP, p);
        Pump();
        ui::ResetDoubleClick();
    }
    static void ClickTab(ui::TTabControl* Tabs, int Index) {
        const ui::TRect r = Tabs->TabRect(Index);
        Click(Tabs, ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    // A click on the title of the grid's column Index, Ctrl held when asked.
    static void ClickTitle(grid::TDBGridEh* Grid, int Index, bool Ctrl = false) {
        const ui::TRect r = Grid->SingleCellRect(Grid->DataToGridCol(Index), 0);
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        Click(Grid, ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    // A command chosen in the menu bar with the mouse: the menu, then its item.
    void Choose(ui::TAction* Command) {
        Command->Execute();
        Pump();
    }
    // The ids of the query's visible rows in the order shown.
    static std::vector<int> Ids(db::TDataSet* Query) {
        std::vector<int> out;
        for (Query->First(); !Query->Eof(); Query->Next()) out.push_back(Query->FieldByName("id")->AsInteger());
        Query->First();
        return out;
    }
    static std::string Panel(int Index) { return rtl::AnsiToUTF8(MainForm->sbStatus->Panels()->Items(Index)->Text()); }
    static std::string Count(int N) { return U(u8"Кол-во записей: ") + std::to_string(N); }

    int Y = 0;
};

}  // namespace apptest
