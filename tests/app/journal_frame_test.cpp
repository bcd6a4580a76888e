// The journal frames' shared part on the inventories frame: kinds tabs and the year edit filter the
// journal and report the count to the host; the year range ends at the current year; a curator
// deletes nothing; F1 in the frame shows the frame's topic; the grid's columns, title sorting and
// the colour of rows sent back for rework.

#include "app/journals/OpisListFrame.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "framework/ui/Graphics.h"
#include "program_fixture.h"

namespace apptest {
namespace {

// The fixture is also the frame's host, so every count the frame reports through ShowRecordCount
// lands in Counts in the order given. A test can then check both how many reports a step made and
// what each one said.
class JournalFrameTest : public ProgramFixture, public IJournalHost {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabase();
        Start();
        const int year = ThisYear;
        // Four rows are seeded. Ids 1 and 2 are of kind 1, and ids 3 and 4 are of kind 5. Only id
        // 3 is of last year, and only id 4 has result 2. Their epmk_num values are B, C, A, D in
        // id order, so the current year's rows read "BCD" and a sort on that column visibly turns
        // them round.
        for (int id = 1; id <= 4; ++id)
            Raw(reinterpret_cast<const char8_t*>(
                ("INSERT INTO opisi (id, num, kind_id, source_id, result_id, year_of) VALUES (" + std::to_string(id) +
                 ", " + std::to_string(id) + ", " + std::to_string(id <= 2 ? 1 : 5) + ", 0, " +
                 std::to_string(id == 4 ? 2 : 1) + ", " + std::to_string(id == 3 ? year - 1 : year) + ");" +
                 "UPDATE opisi SET epmk_num = '" + std::string("BCAD").substr(id - 1, 1) +
                 "' WHERE id = " + std::to_string(id) + ";")
                    .c_str()));
        Form = rtl::Create<ui::TForm>(nullptr);
        Form->SetBounds(0, 0, 700, 450);
        // The frame is created with the form as its owner and fills it. The host is set before
        // Reset so that any count the frame reports reaches Counts.
        Frame = rtl::Create<TOpisListFrame>(Form);
        Frame->SetAlign(ui::alClient);
        Frame->SetParent(Form);
        Frame->SetHost(this);
        // The query is open before Reset. The first test expects Counts to be empty after SetUp,
        // so neither step may report a count; counts come only from what the user does afterwards.
        DBMod->zOpisi->Open();
        Frame->Reset(ThisYear);
        Form->Show();
    }
    // The null check covers a SetUp that stopped before the form was made. The form goes before
    // the program fixture's own teardown.
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        ProgramFixture::TearDown();
    }
    // This keeps the count as it stands at the moment of the report, not a reference to the query.
    void ShowRecordCount(db::TDataSet* Query) override { Counts.push_back(Query->RecordCount()); }
    void Pump() { ui::Application()->ProcessMessages(); }
    grid::TDBGridEh* Grid() { return Frame->grOpisi; }
    // A click on the title of the grid's column Index, Ctrl held when asked.
    void ClickTitle(int Index, bool Ctrl = false) {
        // DataToGridCol maps the data column to the grid's own column index, and row 0 is the
        // title row. The point is the cell's centre, converted to screen coordinates because
        // MouseInput takes screen points.
        const ui::TRect r = Grid()->SingleCellRect(Grid()->DataToGridCol(Index), 0);
        const ui::TPoint p = Grid()->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        // Ctrl is held through both button messages and the first Pump, so the grid sees it while
        // it handles the click.
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        // This keeps two clicks from separate calls from being taken as a double click.
        ui::ResetDoubleClick();
    }
    // The stored epmk_num of the query's rows, in the order shown.
    std::string Order() {
        std::string out;
        // Walking the rows moves the query's cursor; it is put back on the first row before
        // returning.
        for (DBMod->zOpisi->First(); !DBMod->zOpisi->Eof(); DBMod->zOpisi->Next())
            out += DBMod->zOpisi->FieldByName("epmk_num")->AsString();
        DBMod->zOpisi->First();
        return out;
    }
    void ClickTab(int Index) {
        const ui::TRect r = Frame->tcKinds->TabRect(Index);
        const ui::TPoint p = Frame->tcKinds->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        ui::ResetDoubleClick();
    }

    ui::TForm* Form = nullptr;
    TOpisListFrame* Frame = nullptr;
    std::vector<int> Counts;
};

TEST_F(JournalFrameTest, TabsFilterByKindAndReportTheCount) {
    EXPECT_EQ(Frame->tcKinds->Tabs()->Count(), 13);
    EXPECT_EQ(Frame->tcKinds->Tabs()->Strings(0), A(u8"Все"));
    EXPECT_EQ(Frame->tcKinds->Tabs()->Strings(12), A(u8"ПМХ"));
    EXPECT_TRUE(Counts.empty()) << "set by the command, not the user's choice";
    struct Case {
        int Tab, Kind, Count;
    } cases[] = {{1, 1, 2}, {5, 5, 1}, {3, 3, 0}, {0, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tab);
        Counts.clear();
        ClickTab(c.Tab);
        EXPECT_EQ(DBMod->FKind, c.Kind);
        EXPECT_EQ(Counts, std::vector<int>{c.Count});
    }
}

TEST_F(JournalFrameTest, YearEditReachesTheCurrentYearTypedAndStepped) {
    ASSERT_NE(Frame->edYear, nullptr);
    EXPECT_EQ(Frame->edYear->MinValue(), 1980);
    EXPECT_EQ(Frame->edYear->MaxValue(), ThisYear);
    Frame->edYear->SetFocus();
    Pump();
    // Stepped down a year, then up to the current one and no further.
    Counts.clear();
    // Down goes to last year, whose only row is id 3, hence the count of 1.
    ui::KeyPressInput(ui::VK_DOWN);
    Pump();
    EXPECT_EQ(DBMod->FYear, ThisYear - 1);
    EXPECT_EQ(Counts.back(), 1);
    // Two presses up from last year must stop at ThisYear (the MaxValue), so the second press
    // changes nothing and the count is back to 3.
    ui::KeyPressInput(ui::VK_UP);
    ui::KeyPressInput(ui::VK_UP);
    Pump();
    EXPECT_EQ(DBMod->FYear, ThisYear);
    EXPECT_EQ(Frame->edYear->Value().AsInteger(), ThisYear);
    EXPECT_EQ(Counts.back(), 3);
    // Typed: the current year is taken as it is.
    Frame->edYear->SelectAll();
    Type(std::to_string(ThisYear - 1));
    Pump();
    EXPECT_EQ(DBMod->FYear, ThisYear - 1);
    Frame->edYear->SelectAll();
    Type(std::to_string(ThisYear));
    Pump();
    EXPECT_EQ(DBMod->FYear, ThisYear);
    EXPECT_EQ(Counts.back(), 3);
}

TEST_F(JournalFrameTest, CuratorDeletesNothingAndF1AsksTheFrame) {
    Frame->SetCuratorRestrictions(true);
    EXPECT_FALSE(Frame->btnDelete->Enabled());
    Frame->SetCuratorRestrictions(false);
    EXPECT_TRUE(Frame->btnDelete->Enabled());
    FakeServices opener;
    std::filesystem::create_directories(Dir / "help");
    // The topic file must exist for the service to hand its path to the opener; Opened then
    // records the full path once.
    std::ofstream(Dir / "help" / "107.html") << "<html></html>";
    THelpService service(opener, (Dir / "help").string());
    HelpService = &service;
    Frame->edYear->SetFocus();
    ui::KeyPressInput(ui::VK_F1);
    Pump();
    HelpService = nullptr;
    EXPECT_EQ(opener.Opened, std::vector<std::string>{(Dir / "help" / "107.html").string()});
}

TEST_F(JournalFrameTest, GridShowsTheJournalsColumns) {
    ASSERT_NE(Grid(), nullptr);
    EXPECT_EQ(Grid()->Name(), "grOpisi");
    EXPECT_EQ(Grid()->DataSource(), DBMod->srcOpisi.get());
    EXPECT_TRUE(Grid()->ReadOnly());
    EXPECT_FALSE(Grid()->Options().Contains(grid::dgEditing));
    EXPECT_TRUE(Grid()->OptionsEh().Contains(grid::dghDialogFind));
    struct Column {
        const char* Field;
        const char8_t* Title;
        // Visible and Button must match the grid's column flags. The first entry, num, is hidden
        // yet still has a title button.
        bool Visible, Button;
    } columns[] = {{"num", u8"№ п/п", false, true},           {"reg_date", u8"Дата", true, false},
                   {"kind_id", u8"Вид", true, false},         {"epmk_date", u8"Дата ЭПМК", true, true},
                   {"epmk_num", u8"№ протокола", true, true}, {"source_name", u8"Источник", true, true},
                   {"result_id", u8"Результат", true, false}};
    ASSERT_EQ(Grid()->Columns()->Count(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(columns[i].Field);
        grid::TColumnEh* c = Grid()->Columns()->Items(i);
        EXPECT_EQ(rtl::WideToAnsi(c->FieldName()), columns[i].Field);
        EXPECT_EQ(c->Title()->Caption(), A(columns[i].Title));
        EXPECT_EQ(c->Visible(), columns[i].Visible);
        EXPECT_EQ(c->Title()->TitleButton(), columns[i].Button);
    }
    grid::TColumnEh* kind = Grid()->Columns()->Items(2);
    // The kind column codes its values: pick list text and key list entry at the same index pair
    // up, e.g. index 10 is "ЛФ" with key "11".
    EXPECT_EQ(kind->KeyList()->Count(), 11);
    EXPECT_EQ(kind->PickList()->Strings(10), A(u8"ЛФ"));
    EXPECT_EQ(kind->KeyList()->Strings(10), "11");
    grid::TColumnEh* result = Grid()->Columns()->Items(6);
    EXPECT_EQ(result->PickList()->Strings(1), A(u8"отправлена на доработку"));
    EXPECT_EQ(result->KeyList()->Strings(1), "2");
}

// Title clicks cycle the marker and order the rows; a Ctrl+click taking the only marker away
// leaves the order as it was, with no error shown.
TEST_F(JournalFrameTest, TitleClicksSortAndTheLastMarkerRemovedKeepsTheOrder) {
    // Any exception that reaches the application's handler fails the test, which is how "no error
    // shown" is checked.
    ui::Application()->OnException = [](rtl::TObject*, const rtl::Exception& E) {
        ADD_FAILURE() << "shown: " << E.what();
    };
    EXPECT_EQ(Order(), "BCD");
    struct Step {
        bool Ctrl;
        grid::TSortMarkerEh Marker;
        const char* Index;
        const char* Rows;
    } steps[] = {
        {false, grid::smDownEh, "epmk_num DESC", "DCB"}, {false, grid::smUpEh, "epmk_num ASC", "BCD"},
        {false, grid::smDownEh, "epmk_num DESC", "DCB"}, {true, grid::smUpEh, "epmk_num ASC", "BCD"},
        {true, grid::smNoneEh, "epmk_num ASC", "BCD"},
    };
    grid::TColumnEh* column = Grid()->Columns()->Items(4);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Index + std::string(s.Ctrl ? " ctrl" : ""));
        ClickTitle(4, s.Ctrl);
        EXPECT_EQ(column->Title()->SortMarker(), s.Marker);
        EXPECT_EQ(DBMod->zOpisi->IndexFieldNames(), s.Index);
        EXPECT_EQ(Order(), s.Rows);
    }
    // After the last step no column keeps a sort marker.
    EXPECT_EQ(Grid()->SortMarkedColumnList()->Count(), 0);
    // A title without a button sorts nothing.
    ClickTitle(1);
    EXPECT_EQ(DBMod->zOpisi->IndexFieldNames(), "epmk_num ASC");
}

// A row sent back for rework (result 2) is filled pale yellow in every column; the others keep
// the window's colour.
TEST_F(JournalFrameTest, SentBackRowsArePaleYellow) {
    EXPECT_EQ(TOpisListFrame::SentBackColor, static_cast<ui::TColor>(0x00EEFFFF));
    // The form's surface records each draw operation. Clearing it and then forcing a full repaint
    // leaves only the grid's drawing of the current rows.
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    surface->Clear();
    Grid()->Invalidate();
    Pump();
    Grid()->UpdateWindow();
    // The records are in form coordinates, so each cell rectangle is shifted by the grid's offset
    // in the form.
    const ui::TPoint o = Grid()->ClientToParent(ui::TPoint{0, 0}, Form);
    // Rows in the query's order: ids 1, 2, 4; the third is sent back.
    for (int row = 1; row <= 3; ++row) {
        for (int col = 2; col < Grid()->ColCount(); ++col) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
            ui::TRect cell = Grid()->SingleCellRect(col, row);
            // A cell of zero or negative width is not drawn and is skipped.
            if (cell.Right <= cell.Left) continue;
            cell = ui::TRect{cell.Left + o.X, cell.Top + o.Y, cell.Right + o.X, cell.Bottom + o.Y};
            bool pale = false, any = false;
            for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::FillRect)) {
                const ui::TRect& f = r->Rect;
                // Only fills inside the cell and wider than half of it count, so thin lines and
                // borders are ignored. For a cell 100 wide, a fill must be wider than 50.
                if (f.Left < cell.Left || f.Top < cell.Top || f.Right > cell.Right || f.Bottom > cell.Bottom ||
                    f.Width() * 2 <= cell.Width())
                    continue;
                any = true;
                pale = pale || r->Brush.Color == TOpisListFrame::SentBackColor;
            }
            EXPECT_TRUE(any);
            // Row 3 is id 4, the only row with result 2.
            EXPECT_EQ(pale, row == 3);
        }
    }
}

// The fit's spare width goes to the long texts; without any, to the coded texts; without those,
// to every column; the others keep the width they start from.
TEST_F(JournalFrameTest, SpareWidthGoesToTheLongestKindOfText) {
    struct Case {
        const char* Name;
        std::vector<const char*> Fields;  // a field with '*' has a pick list
        std::vector<bool> Grows;
    } cases[] = {
        {"names", {"reg_date", "kind_id*", "source_name", "epmk_num"}, {false, false, true, false}},
        {"notes", {"reg_date", "notes", "year_from"}, {false, true, false}},
        {"coded texts", {"date_held", "kind_id*"}, {false, true}},
        {"dates and codes", {"reg_date", "epmk_num", "units_count"}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds a fresh 1200-pixel grid on the form and frees it at the end, so no case
        // sees another's columns.
        auto* g = rtl::Create<grid::TDBGridEh>(Form);
        g->SetBounds(0, 0, 1200, 200);
        g->SetParent(Form);
        for (const char* f : c.Fields) {
            grid::TColumnEh* column = g->Columns()->Add();
            const std::string field(f);
            // Without a '*', find returns npos and substr keeps the whole name.
            column->SetFieldName(rtl::AnsiToWide(field.substr(0, field.find('*'))));
            column->Title()->SetCaption("T");
            if (field.back() == '*') {
                column->PickList()->Add("a");
                column->KeyList()->Add("1");
            }
        }
        // The widths measured after SizeColumnsToContent are the baseline; only columns of the
        // chosen kind may grow past them once auto-fit is on.
        SizeColumnsToContent(g);
        std::vector<int> start;
        for (int i = 0; i < g->Columns()->Count(); ++i) start.push_back(g->Columns()->Items(i)->Width());
        g->SetAutoFitColWidths(true);
        Pump();
        for (size_t i = 0; i < c.Fields.size(); ++i) {
            SCOPED_TRACE(c.Fields[i]);
            grid::TColumnEh* column = g->Columns()->Items(static_cast<int>(i));
            if (c.Grows[i])
                EXPECT_GT(column->Width(), start[i]);
            else
                EXPECT_EQ(column->Width(), start[i]);
        }
        g->Free();
    }
}

}  // namespace
}  // namespace apptest
