// Text typed into a cell reaches the record whichever way the user leaves the cell: keys, clicks,
// the wheel, another control, closing the form, or the record moved by someone else.
#include <gtest/gtest.h>

#include <functional>

#include "framework/rtl/SysUtils.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Fixture for the typed-text tests: each user-action helper ends in Pump, so the grid has handled
// every queued message before the test reads the editor or the dataset.
class GridKeptEditTest : public DBGridUserTest {
public:
    void Key(uint16_t K, char C = 0) {
        ui::KeyPressInput(K, C);
        Pump();
    }
    // Sends one character message per letter and pumps only once, after the last letter.
    void Type(const char* Text) {
        for (const char* p = Text; *p; ++p) ui::CharInput(*p);
        Pump();
    }
    // The name of the record with the id, as the dataset holds it now: the record buffer while
    // that record is being edited, else the stored record.
    std::string NameOf(int Id) {
        db::TDataSet* ds = People.DS.get();
        // Cancelling the unfilled new record returns the dataset to browse, so the edited record
        // is then read from the stored records below.
        if (ds->State() == db::dsInsert && F("id")->IsNull()) ds->Cancel();  // a record begun after it
        if (ds->State() != db::dsBrowse) {
            // A marker string instead of the buffer, so a test about record Id fails visibly
            // rather than reading another record's name.
            if (F("id")->AsInteger() != Id) return "<another record is being edited>";
            return F("name")->IsNull() ? "null" : std::string(F("name")->AsString());
        }
        // The scan moves the cursor, so the bookmark puts it back on the record the test left
        // current.
        const db::TBookmark saved = ds->Bookmark();
        std::string name = "<missing>";
        // Walks every record; the result stays "<missing>" when no record has the id.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (F("id")->AsInteger() == Id) name = F("name")->IsNull() ? "null" : std::string(F("name")->AsString());
        ds->SetBookmark(saved);
        return name;
    }
    void Wheel() {
        // One wheel notch toward the user, with the pointer over the cell at InCell(2, 1).
        ui::MouseWheelInput(-120, At(Grid, InCell(2, 1).X, InCell(2, 1).Y));
        Pump();
    }
    void Scroll() {
        // A scroll-bar line-down message goes straight to the grid, with no mouse input.
        Grid->Perform(ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);
        Pump();
    }
    void FocusOther() {
        Other->SetFocus();
        Pump();
    }
    void CloseForm() {
        Form->Close();
        Pump();
    }
    void SizeFirstColumn() {
        const TRect r = Grid->SingleCellRect(1, 0);
        // Clears any earlier click, so the press is not taken as the second half of a double
        // click.
        ui::ResetDoubleClick();
        // Presses on the right edge of the title cell of grid column 1 and drags it 20 pixels
        // wider.
        Mouse(ui::WM_LBUTTONDOWN, {r.Right, r.Top + 3});
        Mouse(ui::WM_MOUSEMOVE, {r.Right + 20, r.Top + 3});
        Mouse(ui::WM_LBUTTONUP, {r.Right + 20, r.Top + 3});
    }
    void HideLastColumn() {
        Col(2)->SetVisible(false);
        Pump();
    }
    void RecolourColumn() {
        Col(1)->SetColor(ui::clYellow);
        Pump();
    }
    void ClickFilterRow() {
        Grid->STFilter()->SetVisible(true);
        Pump();
        // The filter row is the last title row, so TitleRowCount() - 1 gives its row index.
        const TRect r = Grid->SingleCellRect(1, Grid->TitleRowCount() - 1);
        Click({r.Left + 5, (r.Top + r.Bottom) / 2});
    }
    void ClickFooter() {
        Grid->SetFooterRowCount(1);
        Pump();
        // The footer is the grid's last row, so RowCount() - 1 gives its row index.
        const TRect r = Grid->SingleCellRect(1, Grid->RowCount() - 1);
        Click({r.Left + 5, (r.Top + r.Bottom) / 2});
    }
    void FreeForm() {
        Form->Free();
        // Nulled so that Kept does not reach the grid through a freed form.
        Form = nullptr;
    }
    // What the user typed, where it is now: the record, or the editor still open over it.
    std::string Kept(int Id) {
        // After the form is freed there is no editor to ask, so only the dataset is read.
        TDBGridInplaceEdit* e = Form ? Grid->DBInplaceEdit() : nullptr;
        // Text still in an open editor over the record with this id counts as kept; otherwise the
        // dataset is read.
        if (e && e->EditVisible() && F("id")->AsInteger() == Id) return std::string(e->Text());
        return NameOf(Id);
    }
    void NextByProgram() {
        // Moves the cursor through the dataset itself, not through the grid.
        People.DS->Next();
        Pump();
    }
    void SetOtherFieldThenTab() {
        // Sets another field while the name is being edited, then leaves the cell with Tab.
        F("cid")->SetAsInteger(1);
        Pump();
        Key(ui::VK_TAB);
    }
    // Set by the parameterised test before showing the form; FocusOther moves the focus here.
    uitest::TLogControl* Other = nullptr;
};

struct LeaveCase {
    const char* Leave;
    // Leave becomes the test name; Act performs the way of leaving the cell.
    std::function<void(GridKeptEditTest&)> Act;
};

const std::vector<LeaveCase>& LeaveCases() {
    using T = GridKeptEditTest;
    // Built once, because the instantiation calls LeaveCases() for the range size and for each
    // name, and each test calls it again with GetParam().
    static const std::vector<LeaveCase> cases = {
        {"Tab", [](T& t) { t.Key(ui::VK_TAB); }},
        {"ShiftTab", [](T& t) { t.KeyWith(ui::VK_SHIFT, ui::VK_TAB); }},
        {"RightAtTheEndOfTheText", [](T& t) { t.Key(ui::VK_RIGHT); }},
        {"Enter", [](T& t) { t.Key(ui::VK_RETURN, '\r'); }},
        {"Down", [](T& t) { t.Key(ui::VK_DOWN); }},
        {"Up", [](T& t) { t.Key(ui::VK_UP); }},
        {"PgDn", [](T& t) { t.Key(ui::VK_NEXT); }},
        {"PgUp", [](T& t) { t.Key(ui::VK_PRIOR); }},
        {"CtrlHome", [](T& t) { t.KeyWith(ui::VK_CONTROL, ui::VK_HOME); }},
        {"CtrlEnd", [](T& t) { t.KeyWith(ui::VK_CONTROL, ui::VK_END); }},
        {"CtrlUp", [](T& t) { t.KeyWith(ui::VK_CONTROL, ui::VK_UP); }},
        {"Ins", [](T& t) { t.Key(ui::VK_INSERT); }},
        {"ClickOnAnotherCellOfTheRow", [](T& t) { t.Click(t.InCell(1, 1)); }},
        {"ClickOnAnotherRow", [](T& t) { t.Click(t.InCell(2, 2)); }},
        {"ClickOnTheIndicatorOfAnotherRow", [](T& t) { t.Click(t.InCell(0, 0)); }},
        {"ClickOnTheTitle",
         [](T& t) {
             // A y of 3 lands in the title row, above the first data row.
             t.Click({t.InCell(1, 0).X, 3});
         }},
        {"Wheel", [](T& t) { t.Wheel(); }},
        {"ScrollBar", [](T& t) { t.Scroll(); }},
        {"SizingAColumn", [](T& t) { t.SizeFirstColumn(); }},
        {"AColumnHiddenByTheProgram", [](T& t) { t.HideLastColumn(); }},
        {"AColumnRecolouredByTheProgram", [](T& t) { t.RecolourColumn(); }},
        {"ClickOnTheFilterRow", [](T& t) { t.ClickFilterRow(); }},
        {"ClickOnTheFooter", [](T& t) { t.ClickFooter(); }},
        {"AnotherControl", [](T& t) { t.FocusOther(); }},
        {"ClosingTheForm", [](T& t) { t.CloseForm(); }},
        {"FreeingTheForm", [](T& t) { t.FreeForm(); }},
        {"RecordMovedByTheProgram", [](T& t) { t.NextByProgram(); }},
        {"AnotherFieldSetByTheProgramThenTab", [](T& t) { t.SetOtherFieldThenTab(); }},
    };
    return cases;
}

// The parameter is an index into LeaveCases().
class GridKeptEditCase : public GridKeptEditTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(GridKeptEditCase, TextTypedIntoACellReachesTheRecord) {
    Other = AddLog(Form, "Other", 0, 200);
    ShowFocused({u"id", u"name", u"born"});
    People.DS->Next();  // on the middle record
    // Data column 1 is the name column.
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    Type("Zed");
    // These checks make sure typing opened the editor, so a later failure points to the leaving
    // step.
    ASSERT_NE(Grid->DBInplaceEdit(), nullptr);
    ASSERT_EQ(Grid->DBInplaceEdit()->Text(), "Zed");
    LeaveCases()[GetParam()].Act(*this);
    EXPECT_EQ(Kept(20), "Zed");
}

// The Leave strings become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Leaving, GridKeptEditCase, ::testing::Range<size_t>(0, LeaveCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& I) { return LeaveCases()[I.param].Leave; });

TEST_F(GridKeptEditTest, ARefusedTextKeepsTheFocusAndTheText) {
    auto* other = AddLog(Form, "Other", 0, 200);
    F("name")->OnValidate = [](db::TField* Sender) {
        // Only the exact text "bad" is refused; any other name validates.
        if (Sender->AsString() == "bad") throw rtl::Exception("Refused name");
    };
    ShowFocused({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    Type("bad");
    // The error goes on to whoever moved the focus; the grid keeps it.
    EXPECT_THROW(other->SetFocus(), rtl::Exception);
    Pump();
    EXPECT_FALSE(other->Focused());
    ASSERT_NE(Grid->DBInplaceEdit(), nullptr);
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), "bad");
    // Esc drops the refused text and brings the stored name back into the editor.
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), Cyr("Анна"));
}

TEST_F(GridKeptEditTest, ATextLongerThanTheFieldStopsInTheEditor) {
    ShowFocused({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    Type("abcdefghijklmnopqrstuvwxyz");
    ASSERT_NE(Grid->DBInplaceEdit(), nullptr);
    // The 26 letters stop after the 20th, "t", because the editor is limited to the field's size.
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), "abcdefghijklmnopqrst");
    Key(ui::VK_DOWN);
    // Down writes the editor into the first record, id 10, because this test never moved the
    // cursor.
    EXPECT_EQ(NameOf(10), "abcdefghijklmnopqrst");
}
}  // namespace
}  // namespace gridtest
