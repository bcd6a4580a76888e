// Column footers over the people of the grid fixture: the texts per value type, the sums the
// footers bind in the grid's sum list, and the painted footer row.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// A grid over id, name and cid with one footer row and an active sum list, so a footer given an
// aggregate binds its sum straight away.
class FooterTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name", u"cid"});
        Grid->SetFooterRowCount(1);
        Grid->SumList()->SetActive(true);
    }
    // The column's default footer, which footer row 0 reads while the column's Footers collection
    // is empty.
    TColumnFooterEh* Footer(int C) { return Col(C)->Footer(); }
    // Edits and posts the current record's id, so the sums see a changed value; AppendId instead
    // adds and posts a new record.
    void EditId(int Id) {
        People.DS->Edit();
        F("id")->SetAsInteger(Id);
        People.DS->Post();
    }
    void AppendId(int Id) {
        People.DS->Append();
        F("id")->SetAsInteger(Id);
        People.DS->Post();
    }
    // Paints the whole grid afresh on the form's recording surface.
    ui::TRecordingSurface* Repaint() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        return surface;
    }
};

TEST_F(FooterTest, TextsFollowTheValueType) {
    struct Case {
        const char* What;
        int Column;
        TFooterValueType Type;
        const char16_t* FieldName;
        const char* Format;
        const char* Value;
        const char* Text;
    };
    // The ids are 10, 20 and 30: their sum is 60, their count 3, and the current record's id 10;
    // "0.00" shows 60 as "60,00".
    const Case cases[] = {
        {"nothing", 0, fvtNon, u"", "", "", ""},
        {"sum of the ids", 0, fvtSum, u"", "", "", "60"},
        {"sum with a format", 0, fvtSum, u"", "0.00", "", "60,00"},
        {"average over the non-null", 2, fvtAvg, u"", "", "", "1"},
        {"sum over a missing field", 1, fvtSum, u"nosuch", "", "", "0"},
        {"count of the records", 1, fvtCount, u"", "", "", "3"},
        {"a field's value", 1, fvtFieldValue, u"id", "", "", "10"},
        {"the value of a missing field", 1, fvtFieldValue, u"nosuch", "", "", ""},
        {"a fixed text", 1, fvtStaticText, u"", "", "Total", "Total"},
    };
    // Each case starts and ends at fvtNon, so the previous case's sum is released before the field
    // name, format and value change.
    for (const Case& c : cases) {
        TColumnFooterEh* f = Footer(c.Column);
        f->SetValueType(fvtNon);
        f->SetFieldName(c.FieldName);
        f->SetDisplayFormat(c.Format);
        f->SetValue(c.Value);
        // An aggregate over a missing field throws from the sum list, while fvtFieldValue over it
        // only shows an empty text.
        if (std::u16string(c.FieldName) == u"nosuch" && c.Type != fvtFieldValue) {
            // The missing field raises in the sum list; the footer shows 0.
            EXPECT_THROW(f->SetValueType(c.Type), db::EDatabaseError) << c.What;
        } else {
            f->SetValueType(c.Type);
        }
        EXPECT_EQ(Grid->GetFooterValueText(0, Col(c.Column)), c.Text) << c.What;
        f->SetValueType(fvtNon);
    }
}

TEST_F(FooterTest, FootersBindSumsAndFollowPosts) {
    Footer(0)->SetValueType(fvtSum);
    Footer(1)->SetValueType(fvtCount);
    TDBSumCollection* sums = Grid->SumList()->SumCollection();
    // One sum for the id column and one count for the name column.
    ASSERT_EQ(sums->Count(), 2);
    EXPECT_EQ(sums->FindSum(goSum, u"ID"), Footer(0)->DBSum()) << "names compare without case";
    // The current record's 10 becomes 15: 60 - 10 + 15 = 65.
    EditId(15);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "65");
    // The appended fourth record raises the count from 3 to 4.
    AppendId(40);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(1)), "4");
    // A static text needs no aggregate, so its sum leaves the collection, 2 to 1.
    Footer(0)->SetValueType(fvtStaticText);
    EXPECT_EQ(sums->Count(), 1) << "a footer without an aggregate lets its sum go";
    Col(1)->Footers()->Add()->SetValueType(fvtCount);
    // With a footer added, index 0 reads it, while index 3, past the collection's end, falls back
    // to the default footer.
    EXPECT_EQ(Col(1)->FooterForIndex(0), Col(1)->Footers()->Items(0));
    EXPECT_EQ(Col(1)->FooterForIndex(3), Col(1)->Footer());
}

// A designer's sum list does not follow the dataset by itself: the grid has it counted again on
// every change it is told of.
TEST_F(FooterTest, AtDesignTimeEveryChangeOfTheDatasetCountsTheSumsAgain) {
    // The sum list is switched off before designing is set and on again after, so it becomes
    // active in design mode.
    Grid->SumList()->SetActive(false);
    Grid->SetDesigning(true);
    Grid->SumList()->SetActive(true);
    Footer(0)->SetValueType(fvtSum);
    Form->Show();
    Pump();
    ASSERT_EQ(Grid->GetFooterValueText(0, Col(0)), "60");
    EditId(15);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "65");
    AppendId(40);
    // Both changes are counted again: 60 - 10 + 15 = 65, then 65 + 40 = 105.
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "105");
}

TEST_F(FooterTest, TheFooterRowIsPaintedWithTheFooterTexts) {
    Footer(0)->SetValueType(fvtSum);
    Footer(1)->SetValueType(fvtStaticText);
    Footer(1)->SetValue("Total");
    int params = 0;
    Grid->OnGetFooterParams = [&](rtl::TObject*, int DataCol, int, TColumnEh*, ui::TFont*, ui::TColor&, TAlignment&,
                                  TGridDrawState, AnsiString& Text) {
        ++params;
        // The appended "!" proves the handler's text is the one painted, "Total" showing as
        // "Total!".
        if (DataCol == 1) Text += "!";
    };
    Form->Show();
    Pump();
    ui::TRecordingSurface* surface = Repaint();
    std::vector<std::string> texts;
    for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text)) texts.push_back(r->Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "60"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Total!"), texts.end());
    EXPECT_GT(params, 0);
}

TEST_F(FooterTest, TheIndicatorNumbersTheRowsAndCountsTheRecordsInTheFooter) {
    Form->Show();
    Pump();
    // Turned on in a grid already shown: the indicator widens for the numbers at once.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghShowRecNo});
    Pump();
    // The texts drawn in the indicator column, top to bottom.
    auto indicatorTexts = [&] {
        ui::TRecordingSurface* surface = Repaint();
        // Cell rectangles are grid-local, while the surface records in form coordinates, so each
        // cell is shifted by the grid's origin on the form.
        const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
        std::vector<std::string> out;
        // RowCount counts the title row with the data rows, so the last index walked is the first
        // row after the data, the footer.
        for (int row = Grid->TitleRowCount(); row <= Grid->RowCount(); ++row) {
            TRect cell = Grid->SingleCellRect(0, row);
            cell.Offset(o.X, o.Y);
            std::string text;
            // The last non-empty text inside the cell wins, with a pixel of slack above and below.
            for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
                if (!r->Text.empty() && r->Rect.Left >= cell.Left && r->Rect.Right <= cell.Right &&
                    r->Rect.Top >= cell.Top - 1 && r->Rect.Bottom <= cell.Bottom + 1)
                    text = r->Text;
            out.push_back(text);
        }
        return out;
    };
    // Three numbered records, then the footer row with the dataset's record count.
    EXPECT_EQ(indicatorTexts(), (std::vector<std::string>{"1", "2", "3", "3"}));

    // The row being inserted has no number yet.
    People.DS->Last();
    // The appended row is unnumbered, and the footer still shows 3 because the record is not
    // posted.
    People.DS->Append();
    EXPECT_EQ(indicatorTexts(), (std::vector<std::string>{"1", "2", "3", "", "3"}));
    People.DS->Cancel();

    // A closed dataset counts nothing.
    People.DS->Close();
    // Every row, the footer included, shows nothing once the dataset is closed.
    for (const std::string& t : indicatorTexts()) EXPECT_EQ(t, "");
}

TEST_F(FooterTest, AFooterWrapsOnlyWhereTheRowsHoldSeveralLines) {
    Footer(1)->SetValueType(fvtStaticText);
    Footer(1)->SetValue("one two three four five six");
    Footer(1)->SetWordWrap(true);
    // A width of 40 is too narrow for the text on one line, so wrapping has something to do.
    Col(1)->SetWidth(40);
    Form->Show();
    Pump();
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    // The lines of the footer text as painted, top to bottom.
    auto footerLines = [&] {
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        std::vector<std::pair<int, std::string>> lines;
        // Keeps each non-empty painted fragment of the footer text with its top, in paint order.
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
            if (std::string("one two three four five six").find(r->Text) != std::string::npos && !r->Text.empty())
                lines.push_back({r->Rect.Top, r->Text});
        return lines;
    };
    struct Case {
        const char* What;
        int RowLines;
        bool Wrap;
        bool SeveralLines;
    } cases[] = {
        {"rows of one line", 0, true, false},
        {"rows of three lines", 3, true, true},
        {"rows of three lines, wrapping off", 3, false, false},
    };
    for (const Case& c : cases) {
        // RowLines 0 gives rows of one line, where the footer stays on one line even with wrapping
        // on.
        Grid->SetRowLines(c.RowLines);
        Footer(1)->SetWordWrap(c.Wrap);
        const auto lines = footerLines();
        ASSERT_FALSE(lines.empty()) << c.What;
        EXPECT_EQ(lines.size() > 1, c.SeveralLines) << c.What;
        if (c.SeveralLines) {
            // Wrapped lines are painted downwards, the first above the second.
            EXPECT_LT(lines[0].first, lines[1].first) << c.What;
        }
    }
}

}  // namespace
}  // namespace gridtest
