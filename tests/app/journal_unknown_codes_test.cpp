// A code the program has no text for, written by another tool or an older version, shows as an
// empty cell in the journals, beside the rows whose codes show their texts.

#include <algorithm>

#include "journals_fixture.h"

namespace apptest {
namespace {

class JournalUnknownCodesTest : public JournalsFixture {
public:
    void BeforeStart() override {
        const std::string y = std::to_string(Y);
        Raw(reinterpret_cast<const char8_t*>(
            ("INSERT INTO opisi (id, num, kind_id, source_id, reg_date, result_id, year_of) VALUES (10, 9, 1, 1, '" +
             y + "-02-05', 3, " + y +
             ");"
             "INSERT INTO nomenclature (id, num, source_id, reg_date, result_id, year_of) VALUES (10, 9, 1, '" +
             y + "-06-05', 0, " + y +
             ");"
             "INSERT INTO changes (id, num, decision, source_id, epmk_date, year_of) VALUES (10, 9, 7, 1, '" +
             y + "-07-05', " + y +
             ");"
             "INSERT INTO docs_other (id, num, kind_id, source_id, reg_date, year_of) VALUES (10, 9, 99, 1, '" +
             y + "-09-05', " + y + ");")
                .c_str()));
    }

    // The texts drawn in the cell of the column of Field on the row of the entry Id.
    static std::string CellText(grid::TDBGridEh* Grid, const char* Field, int Id) {
        db::TDataSet* q = Grid->DataSource()->DataSet();
        const std::vector<int> ids = Ids(q);
        const auto at = std::find(ids.begin(), ids.end(), Id);
        EXPECT_NE(at, ids.end()) << "entry " << Id << " not shown";
        if (at == ids.end()) return "<not shown>";
        int column = -1;
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Grid->Columns()->Items(i)->FieldName() == rtl::AnsiToWide(Field)) column = i;
        EXPECT_GE(column, 0) << Field;
        if (column < 0) return "<no column>";
        auto* surface = static_cast<ui::TRecordingSurface*>(MainForm->Surface());
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        // The window's surface holds the frame and the menu bar above the client area.
        const ui::TPoint screen = Grid->ClientToScreen(ui::TPoint{0, 0});
        const ui::TPoint o{screen.X - MainForm->Left(), screen.Y - MainForm->Top()};
        ui::TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(column), static_cast<int>(at - ids.begin()) + 1);
        EXPECT_GT(cell.Right, cell.Left) << Field << " not in view";
        cell = ui::TRect{cell.Left + o.X, cell.Top + o.Y, cell.Right + o.X, cell.Bottom + o.Y};
        std::string text;
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text)) {
            const ui::TRect& t = r->Rect;
            if (t.Left >= cell.Left && t.Top >= cell.Top && t.Right <= cell.Right && t.Bottom <= cell.Bottom)
                text += rtl::AnsiToUTF8(r->Text);
        }
        return text;
    }
};

TEST_F(JournalUnknownCodesTest, ACodeWithoutATextShowsAsAnEmptyCell) {
    const struct {
        const char* Name;
        ui::TAction* Command;
        TJournalFrame* Frame;
        const char* Table;
        const char* Field;
        const char* Stored;  // the code without a text of entry 10
        int KnownId;
        const char8_t* KnownText;
    } cases[] = {
        {"inventories", MainForm->actOpisi, MainForm->OpisListFrame1, "opisi", "result_id", "3", 1, u8"утверждена"},
        {"nomenclatures", MainForm->actNomenclature, MainForm->NomenclatureListFrame1, "nomenclature", "result_id", "0",
         2, u8"отправлена на доработку"},
        {"changes", MainForm->actChanges, MainForm->ChangesListFrame1, "changes", "decision", "7", 1,
         u8"Включить в список"},
        {"other documents", MainForm->actOther, MainForm->OtherFrame1, "docs_other", "kind_id", "99", 2, u8"Письма"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Command->Execute();
        Pump();
        ASSERT_TRUE(c.Frame->Visible());
        EXPECT_EQ(CellText(c.Frame->Grid, c.Field, c.KnownId), U(c.KnownText));
        EXPECT_EQ(CellText(c.Frame->Grid, c.Field, 10), "");
        // Shown or not, the code stays as stored.
        EXPECT_EQ(Sql(std::string("SELECT ") + c.Field + " FROM " + c.Table + " WHERE id = 10"), c.Stored);
    }
}

}  // namespace
}  // namespace apptest
