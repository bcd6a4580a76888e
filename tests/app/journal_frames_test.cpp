// The eight document journals on the main window, each driven through its command and then as a
// user drives it: tab clicks, a year typed and stepped up to the current one, delete answered No
// and Yes; each step checked in the query's condition, the rows shown and the count panel. The
// transfer's delete with its inventory links, title clicks that sort, and the rows' colours.

#include "journals_fixture.h"

namespace apptest {
namespace {

class JournalFramesTest : public JournalsFixture {};

enum class Do { Command, Tab, YearTyped, YearDown, YearUp, DeleteNo, DeleteYes };

struct Act {
    Do What;
    int Arg;
    std::string Filter;
    std::vector<int> Ids;
};

struct FrameCase {
    const char* Name;
    ui::TAction* Command;
    TJournalFrame* Frame;
    std::vector<Act> Acts;
};

TEST_F(JournalFramesTest, EachFrameFiltersByTabAndYearAndDeletesOnYes) {
    const std::string y = "year_of = " + std::to_string(Y), y1 = "year_of = " + std::to_string(Y - 1);
    const auto k = [](int Kind) { return " AND kind_id = " + std::to_string(Kind); };
    MainForm->actOpisi->Execute();
    const FrameCase cases[] = {
        {"inventories",
         MainForm->actOpisi,
         MainForm->OpisListFrame1,
         {{Do::Command, 0, y, {1, 2, 3}},
          {Do::Tab, 5, y + k(5), {3}},
          {Do::YearDown, 0, y1 + k(5), {}},
          {Do::Tab, 1, y1 + k(1), {4}},
          {Do::DeleteNo, 0, y1 + k(1), {4}},
          {Do::DeleteYes, 0, y1 + k(1), {}}}},
        {"transfers",
         MainForm->actTransfer,
         MainForm->TransferListFrame1,
         {{Do::Command, 0, y, {1, 2}},
          {Do::Tab, 1, y + k(1), {1}},
          {Do::Tab, 3, y + k(3), {2}},
          {Do::YearDown, 0, y1 + k(3), {}},
          {Do::Tab, 1, y1 + k(1), {3}},
          {Do::YearUp, 0, y + k(1), {1}},
          {Do::YearUp, 0, y + k(1), {1}},
          {Do::Tab, 0, y, {1, 2}},
          {Do::DeleteNo, 0, y, {1, 2}},
          {Do::DeleteYes, 0, y, {2}}}},
        {"losses",
         MainForm->actLosses,
         MainForm->LossesListFrame1,
         {{Do::Command, 0, y, {1, 2}},
          {Do::YearTyped, Y - 1, y1, {3}},
          {Do::YearUp, 0, y, {1, 2}},
          {Do::DeleteNo, 0, y, {1, 2}},
          {Do::DeleteYes, 0, y, {2}}}},
        {"events",
         MainForm->actEvents,
         MainForm->EventListFrame1,
         {{Do::Command, 0, y, {1, 2, 3}},
          {Do::Tab, 1, y + k(1), {1, 3}},
          {Do::Tab, 2, y + k(2), {2}},
          {Do::YearDown, 0, y1 + k(2), {}},
          {Do::Tab, 1, y1 + k(1), {4}},
          {Do::YearTyped, Y, y + k(1), {1, 3}},
          {Do::DeleteYes, 0, y + k(1), {3}}}},
        {"nomenclatures",
         MainForm->actNomenclature,
         MainForm->NomenclatureListFrame1,
         {{Do::Command, 0, y, {1, 2}},
          {Do::YearDown, 0, y1, {3}},
          {Do::YearUp, 0, y, {1, 2}},
          {Do::DeleteNo, 0, y, {1, 2}},
          {Do::DeleteYes, 0, y, {2}}}},
        {"changes, every year",
         MainForm->actChanges,
         MainForm->ChangesListFrame1,
         {{Do::Command, 0, "", {1, 2, 3}}, {Do::DeleteNo, 0, "", {1, 2, 3}}, {Do::DeleteYes, 0, "", {2, 3}}}},
        {"local acts",
         MainForm->actDocs,
         MainForm->DocsListFrame1,
         {{Do::Command, 0, y, {1, 2}},
          {Do::Tab, 5, y + k(5), {2}},
          {Do::Tab, 1, y + k(1), {1}},
          {Do::YearTyped, Y - 1, y1 + k(1), {3}},
          {Do::DeleteYes, 0, y1 + k(1), {}}}},
        {"other documents, tabs through the kinds' ids",
         MainForm->actOther,
         MainForm->OtherFrame1,
         {{Do::Command, 0, y, {1, 2, 4}},
          {Do::Tab, 3, y + k(5), {2}},
          {Do::Tab, 2, y + k(2), {4}},
          {Do::YearDown, 0, y1 + k(2), {}},
          {Do::Tab, 3, y1 + k(5), {3}},
          {Do::Tab, 0, y1, {3}},
          {Do::YearUp, 0, y, {1, 2, 4}},
          {Do::DeleteYes, 0, y, {2, 4}}}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int step = 0;
        for (const Act& a : c.Acts) {
            SCOPED_TRACE(step++);
            Messages.clear();
            switch (a.What) {
                case Do::Command: c.Command->Execute(); break;
                case Do::Tab: ClickTab(c.Frame->tcKinds, a.Arg); break;
                case Do::YearTyped:
                    c.Frame->edYear->SetFocus();
                    c.Frame->edYear->SelectAll();
                    Type(std::to_string(a.Arg));
                    break;
                case Do::YearDown:
                case Do::YearUp:
                    c.Frame->edYear->SetFocus();
                    Pump();
                    Key(a.What == Do::YearUp ? ui::VK_UP : ui::VK_DOWN);
                    break;
                case Do::DeleteNo:
                case Do::DeleteYes:
                    Answer = a.What == Do::DeleteYes ? ui::IDYES : ui::IDNO;
                    Click(c.Frame->btnDelete);
                    ASSERT_EQ(Messages.size(), 1u);
                    EXPECT_EQ(Messages[0].Text, U(u8"Действительно удалить запись?"));
                    EXPECT_EQ(Messages[0].Caption, U(u8"Внимание! Удаление записи"));
                    EXPECT_EQ(Messages[0].Flags, static_cast<unsigned>(ui::MB_YESNO | ui::MB_ICONWARNING));
                    break;
            }
            Pump();
            EXPECT_TRUE(c.Frame->Visible());
            EXPECT_EQ(c.Frame->Query()->FilterSQL(), a.Filter);
            EXPECT_EQ(Ids(c.Frame->Query()), a.Ids);
            EXPECT_EQ(Panel(1), Count(static_cast<int>(a.Ids.size())));
            if (c.Frame->edYear) {
                EXPECT_LE(c.Frame->edYear->Value().AsInteger(), Y);
            }
        }
    }
}

// A value past its column's field fails the journal's open with the field and the value named;
// once the value is mended the journal opens again in the same run.
TEST_F(JournalFramesTest, AJournalOpensAgainOnceAValuePastItsFieldIsMended) {
    Raw(u8"UPDATE opisi SET kind_id = 100000 WHERE id = 2");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        try {
            MainForm->actOpisi->Execute();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        Pump();
        EXPECT_EQ(error, "Field: kind_id\r\nValue 100000 is out of the range of the field type");
        EXPECT_FALSE(MainForm->OpisListFrame1->Query()->Active());
    }
    Raw(u8"UPDATE opisi SET kind_id = 5 WHERE id = 2");
    MainForm->actOpisi->Execute();
    Pump();
    EXPECT_EQ(Ids(MainForm->OpisListFrame1->Query()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Panel(1), Count(3));
}

// The year edits end at the current year: typed and stepped values go no further, and each frame's
// range starts where its journal does.
TEST_F(JournalFramesTest, YearEditsRangeUpToTheCurrentYear) {
    const std::pair<TJournalFrame*, int> frames[] = {
        {MainForm->OpisListFrame1, 1980},  {MainForm->TransferListFrame1, 1980},     {MainForm->LossesListFrame1, 2000},
        {MainForm->EventListFrame1, 2000}, {MainForm->NomenclatureListFrame1, 2000}, {MainForm->DocsListFrame1, 2000},
        {MainForm->OtherFrame1, 2000}};
    for (const auto& [frame, min] : frames) {
        SCOPED_TRACE(frame->Name());
        ASSERT_NE(frame->edYear, nullptr);
        EXPECT_EQ(frame->edYear->MinValue(), min);
        EXPECT_EQ(frame->edYear->MaxValue(), Y);
    }
    EXPECT_EQ(MainForm->ChangesListFrame1->edYear, nullptr);
    EXPECT_EQ(MainForm->SourceListFrame1->edYear, nullptr);
    MainForm->actLosses->Execute();
    TJournalFrame* f = MainForm->LossesListFrame1;
    f->edYear->SetFocus();
    f->edYear->SelectAll();
    Type(std::to_string(Y + 3));
    Pump();
    EXPECT_LE(DBMod->FYear, Y) << "a year past the current one is not taken";
    f->edYear->SelectAll();
    Type(std::to_string(Y));
    Key(ui::VK_UP);
    Pump();
    EXPECT_EQ(DBMod->FYear, Y);
    EXPECT_EQ(f->edYear->Value().AsInteger(), Y);
    // Emptied to type another year: every year shows meanwhile, and nothing is reported.
    Messages.clear();
    f->edYear->SelectAll();
    Key(ui::VK_BACK);
    Pump();
    EXPECT_EQ(f->Query()->FilterSQL(), "");
    EXPECT_EQ(Ids(f->Query()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Panel(1), Count(3));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// A transfer goes with its links: its inventories lose the transfered flag unless another transfer
// still holds them, so the picker offers them again.
TEST_F(JournalFramesTest, TransferDeleteTakesItsLinksAndFlags) {
    Raw(u8"INSERT INTO opis_transfered (opis_id, transfer_id) VALUES (2, 3);");
    MainForm->actTransfer->Execute();
    Answer = ui::IDYES;
    Click(MainForm->TransferListFrame1->btnDelete);
    Pump();
    const auto column = [this](const std::string& SQL) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        sqlite3_open((Dir / "velmorat.sdb").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, SQL.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    };
    EXPECT_EQ(column("SELECT id FROM transfer ORDER BY id"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(column("SELECT opis_id || ':' || transfer_id FROM opis_transfered ORDER BY id"),
              (std::vector<std::string>{"3:2", "2:3"}));
    EXPECT_EQ(column("SELECT id || ':' || transfered FROM opisi ORDER BY id"),
              (std::vector<std::string>{"1:0", "2:1", "3:1", "4:0"}));
    EXPECT_EQ(Panel(1), Count(1));
}

// A transfer the database refuses to delete keeps its links and its inventories' flags.
TEST_F(JournalFramesTest, RefusedTransferDeleteKeepsItsLinks) {
    Raw(u8"CREATE TRIGGER keep_transfer BEFORE DELETE ON transfer BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    MainForm->actTransfer->Execute();
    std::vector<std::string> shown;
    ui::Application()->OnException = [&](rtl::TObject*, const rtl::Exception& E) { shown.push_back(E.what()); };
    Answer = ui::IDYES;
    {
        TExpectError kept("kept");
        Click(MainForm->TransferListFrame1->btnDelete);
        Pump();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("kept"), std::string::npos) << shown[0];
    sqlite3* db = nullptr;
    sqlite3_open((Dir / "velmorat.sdb").c_str(), &db);
    const auto one = [&](const char* SQL) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, SQL, -1, &st, nullptr);
        sqlite3_step(st);
        const std::string v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    };
    EXPECT_EQ(one("SELECT group_concat(opis_id) FROM opis_transfered WHERE transfer_id = 1"), "1,2");
    EXPECT_EQ(one("SELECT group_concat(transfered) FROM opisi WHERE id IN (1, 2)"), "1,1");
    EXPECT_EQ(one("SELECT count(*) FROM transfer"), "3");
    sqlite3_close(db);
    // The connection is left without a transaction: the next delete is its own.
    EXPECT_FALSE(DBMod->zServer->InTransaction());
}

// Title clicks as the mouse gives them on every frame whose titles sort: the marker cycles, the
// query's order follows and the rows are re-ordered; a Ctrl+click taking the last marker away keeps
// the order and shows no error; titles without a button sort nothing.
TEST_F(JournalFramesTest, TitleClicksSortEveryFrameThatSorts) {
    ui::Application()->OnException = [](rtl::TObject*, const rtl::Exception& E) {
        ADD_FAILURE() << "shown: " << E.what();
    };
    struct Case {
        ui::TAction* Command;
        TJournalFrame* Frame;
        int Column;
        const char* Field;
        std::vector<int> Desc, Asc;
    } cases[] = {
        {MainForm->actEvents, MainForm->EventListFrame1, 0, "num", {3, 1, 2}, {2, 1, 3}},
        {MainForm->actNomenclature, MainForm->NomenclatureListFrame1, 0, "num", {1, 2}, {2, 1}},
        {MainForm->actChanges, MainForm->ChangesListFrame1, 0, "num", {3, 1, 2}, {2, 1, 3}},
        {MainForm->actDocs, MainForm->DocsListFrame1, 0, "num", {1, 2}, {2, 1}},
        {MainForm->actOther, MainForm->OtherFrame1, 0, "num", {1, 4, 2}, {2, 4, 1}},
        {MainForm->actDocs, MainForm->DocsListFrame1, 5, "kind_id", {2, 1}, {1, 2}},
        // The source's name is looked up, not read with the row.
        {MainForm->actEvents, MainForm->EventListFrame1, 2, "source_name", {3, 2, 1}, {1, 2, 3}},
        {MainForm->actOpisi, MainForm->OpisListFrame1, 5, "source_name", {3, 2, 1}, {1, 2, 3}},
        {MainForm->actSources,
         MainForm->SourceListFrame1,
         2,
         "source_fullname",
         {3, 4, 2, 5, 7, 6, 1},
         {1, 6, 7, 5, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Frame->Name() + " " + c.Field);
        c.Command->Execute();
        Pump();
        grid::TDBGridEh* g = c.Frame->Grid;
        grid::TColumnEh* column = g->Columns()->Items(c.Column);
        ClickTitle(g, c.Column);
        EXPECT_EQ(column->Title()->SortMarker(), grid::smDownEh);
        EXPECT_EQ(c.Frame->Query()->IndexFieldNames(), std::string(c.Field) + " DESC");
        EXPECT_EQ(Ids(c.Frame->Query()), c.Desc);
        ClickTitle(g, c.Column);
        EXPECT_EQ(column->Title()->SortMarker(), grid::smUpEh);
        EXPECT_EQ(c.Frame->Query()->IndexFieldNames(), std::string(c.Field) + " ASC");
        EXPECT_EQ(Ids(c.Frame->Query()), c.Asc);
        ClickTitle(g, c.Column, true);
        EXPECT_EQ(g->SortMarkedColumnList()->Count(), 0);
        EXPECT_EQ(c.Frame->Query()->IndexFieldNames(), std::string(c.Field) + " ASC");
        EXPECT_EQ(Ids(c.Frame->Query()), c.Asc);
    }
    struct Still {
        ui::TAction* Command;
        TJournalFrame* Frame;
        int Column;
    } still[] = {{MainForm->actTransfer, MainForm->TransferListFrame1, 1},
                 {MainForm->actLosses, MainForm->LossesListFrame1, 4},
                 {MainForm->actDocs, MainForm->DocsListFrame1, 3},
                 {MainForm->actSources, MainForm->SourceListFrame1, 1}};
    for (const Still& s : still) {
        SCOPED_TRACE(s.Frame->Name());
        s.Command->Execute();
        Pump();
        const std::vector<int> before = Ids(s.Frame->Query());
        const std::string index = s.Frame->Query()->IndexFieldNames();
        ClickTitle(s.Frame->Grid, s.Column);
        EXPECT_EQ(s.Frame->Query()->IndexFieldNames(), index);
        EXPECT_EQ(s.Frame->Grid->Columns()->Items(s.Column)->Title()->SortMarker(), grid::smNoneEh);
        EXPECT_EQ(Ids(s.Frame->Query()), before);
    }
}

// The order chosen by a title stays while the tabs and the year open the journal again, and when
// the journal is shown again after another.
TEST_F(JournalFramesTest, TheOrderChosenStaysThroughFiltersAndVisits) {
    MainForm->actEvents->Execute();
    Pump();
    TJournalFrame* f = MainForm->EventListFrame1;
    ClickTitle(f->Grid, 2);
    ASSERT_EQ(Ids(f->Query()), (std::vector<int>{3, 2, 1}));
    ClickTab(f->tcKinds, 1);
    EXPECT_EQ(Ids(f->Query()), (std::vector<int>{3, 1}));
    f->edYear->SetFocus();
    Pump();
    Key(ui::VK_DOWN);
    Key(ui::VK_UP);
    Pump();
    EXPECT_EQ(DBMod->FYear, Y);
    EXPECT_EQ(Ids(f->Query()), (std::vector<int>{3, 1}));
    MainForm->actLosses->Execute();
    MainForm->actEvents->Execute();
    Pump();
    EXPECT_EQ(f->Grid->Columns()->Items(2)->Title()->SortMarker(), grid::smDownEh);
    EXPECT_EQ(Ids(f->Query()), (std::vector<int>{3, 2, 1}));
}

// Which rows of a grid were filled with Colour across every shown column, in the order shown.
std::vector<bool> RowsFilled(grid::TDBGridEh* Grid, ui::TColor Colour) {
    auto* surface = static_cast<ui::TRecordingSurface*>(MainForm->Surface());
    surface->Clear();
    Grid->Invalidate();
    ui::Application()->ProcessMessages();
    Grid->UpdateWindow();
    // The window's surface holds the frame and the menu bar above the client area.
    const ui::TPoint screen = Grid->ClientToScreen(ui::TPoint{0, 0});
    const ui::TPoint o{screen.X - MainForm->Left(), screen.Y - MainForm->Top()};
    std::vector<bool> rows;
    for (int row = 1; row <= Grid->DataSource()->DataSet()->RecordCount(); ++row) {
        bool all = true;
        for (int col = 1; col < Grid->ColCount(); ++col) {
            ui::TRect cell = Grid->SingleCellRect(col, row);
            if (cell.Right <= cell.Left) continue;
            cell = ui::TRect{cell.Left + o.X, cell.Top + o.Y, cell.Right + o.X, cell.Bottom + o.Y};
            bool filled = false;
            for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::FillRect)) {
                const ui::TRect& f = r->Rect;
                if (f.Left < cell.Left || f.Top < cell.Top || f.Right > cell.Right || f.Bottom > cell.Bottom ||
                    f.Width() * 2 <= cell.Width())
                    continue;
                filled = filled || r->Brush.Color == Colour;
            }
            all = all && filled;
        }
        rows.push_back(all);
    }
    return rows;
}

// Result 2 is pale yellow across an inventory's row and light grey across a nomenclature's; no
// other journal colours its rows.
TEST_F(JournalFramesTest, SentBackRowsTakeTheirJournalsColour) {
    const auto pale = static_cast<ui::TColor>(0x00EEFFFF), grey = static_cast<ui::TColor>(0x00EEEEEE);
    MainForm->actOpisi->Execute();
    EXPECT_EQ(RowsFilled(MainForm->OpisListFrame1->Grid, pale), (std::vector<bool>{false, true, false}));
    MainForm->actNomenclature->Execute();
    EXPECT_EQ(RowsFilled(MainForm->NomenclatureListFrame1->Grid, grey), (std::vector<bool>{false, true}));
    MainForm->actNomenclature->Execute();
    MainForm->NomenclatureListFrame1->edYear->SetFocus();
    Key(ui::VK_DOWN);
    Pump();
    EXPECT_EQ(RowsFilled(MainForm->NomenclatureListFrame1->Grid, grey), (std::vector<bool>{true}));
    for (ui::TAction* a : {MainForm->actTransfer, MainForm->actLosses, MainForm->actEvents, MainForm->actChanges,
                           MainForm->actDocs, MainForm->actOther}) {
        SCOPED_TRACE(a->Name());
        a->Execute();
        TJournalFrame* shown = nullptr;
        for (TJournalFrame* f : MainForm->JournalFrames())
            if (f->Visible()) shown = f;
        ASSERT_NE(shown, nullptr);
        for (bool filled : RowsFilled(shown->Grid, pale)) EXPECT_FALSE(filled);
        for (bool filled : RowsFilled(shown->Grid, grey)) EXPECT_FALSE(filled);
    }
}

// Each grid's columns start from what they show before they are fitted: dates and codes narrow,
// names wide; the sources' long name ends in an ellipsis when cut.
TEST_F(JournalFramesTest, ColumnsAreSizedByTheirContent) {
    struct Case {
        ui::TAction* Command;
        TJournalFrame* Frame;
        int Date, Code, Name;
    } cases[] = {
        {MainForm->actOpisi, MainForm->OpisListFrame1, 1, 4, 5},
        {MainForm->actTransfer, MainForm->TransferListFrame1, 1, 3, 4},
        {MainForm->actLosses, MainForm->LossesListFrame1, 1, 0, 4},
        {MainForm->actEvents, MainForm->EventListFrame1, 1, 0, 2},
        {MainForm->actNomenclature, MainForm->NomenclatureListFrame1, 1, 0, 5},
        {MainForm->actChanges, MainForm->ChangesListFrame1, 1, 0, 3},
        {MainForm->actDocs, MainForm->DocsListFrame1, 1, 0, 4},
        {MainForm->actOther, MainForm->OtherFrame1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Frame->Name());
        c.Command->Execute();
        Pump();
        auto* columns = c.Frame->Grid->Columns();
        const int name = columns->Items(c.Name)->Width();
        EXPECT_GT(name, 2 * columns->Items(c.Date)->Width());
        EXPECT_GT(name, 2 * columns->Items(c.Code)->Width());
        int total = 0;
        for (int i = 0; i < columns->Count(); ++i)
            if (columns->Items(i)->Visible()) total += columns->Items(i)->Width();
        EXPECT_LE(total, c.Frame->Grid->ClientWidth()) << "fitted to the grid";
    }
    MainForm->actSources->Execute();
    Pump();
    auto* columns = MainForm->SourceListFrame1->Grid->Columns();
    EXPECT_TRUE(columns->Items(2)->EndEllipsis());
    EXPECT_GE(columns->Items(1)->Width(), 60);
    EXPECT_LE(columns->Items(1)->Width(), 80);
    EXPECT_GT(columns->Items(2)->Width(), 5 * columns->Items(1)->Width());
}

// At a wide window's full width the inventories journal keeps its dates, codes and coded texts at
// the widths they start from and gives what is left to the source's name; narrowed, every column
// gives way; a cut text of any column ends in an ellipsis.
TEST_F(JournalFramesTest, SpareWidthGoesToTheLongTexts) {
    MainForm->actOpisi->Execute();
    Pump();
    grid::TDBGridEh* g = MainForm->OpisListFrame1->Grid;
    auto* columns = g->Columns();
    const int source = 5;
    std::vector<int> start;
    for (int i = 0; i < columns->Count(); ++i) start.push_back(columns->Items(i)->FitWidth());
    for (const int width : {1600, 500}) {
        SCOPED_TRACE(width);
        MainForm->SetWidth(width);
        Pump();
        int total = 0;
        for (int i = 0; i < columns->Count(); ++i) {
            grid::TColumnEh* c = columns->Items(i);
            SCOPED_TRACE(rtl::WideToAnsi(c->FieldName()));
            EXPECT_TRUE(c->EndEllipsis());
            if (!c->Visible()) continue;
            total += c->Width();
            if (i == source) continue;
            if (width > 1000)
                EXPECT_EQ(c->Width(), start[static_cast<size_t>(i)]);
            else
                EXPECT_LT(c->Width(), start[static_cast<size_t>(i)]);
        }
        if (width > 1000) {
            EXPECT_GT(columns->Items(source)->Width(), 2 * start[source]);
        }
        EXPECT_LE(total, g->ClientWidth());
    }
}

}  // namespace
}  // namespace apptest
