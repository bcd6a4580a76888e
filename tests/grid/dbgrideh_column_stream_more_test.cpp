// What a column's title, filter settings and drop-down box were given goes with the grid's columns
// when the form is written and read back; what they would report anyway is not written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Exceptions.h"
#include "tests/grid/column_stream_fixture.h"

namespace gridtest {
namespace {

// The fixture adds one data source, made on first request and owned by the form.
class ColumnStreamMoreTest : public ColumnStreamFixture {
protected:
    // A named source on the form, the kind a column's lists refer to.
    db::TDataSource* NamedSource() {
        // It is made only once, so every later call returns the same object that the cases compare
        // against.
        if (!Named) {
            Named = rtl::Create<db::TDataSource>(Form);
            Named->SetName("CitySource");
            Named->SetDataSet(Cities.DS.get());
        }
        return Named;
    }
    // This stays null until NamedSource runs. The lambdas read it through `this` when they run, so
    // each test that uses it calls NamedSource before building its cases.
    db::TDataSource* Named = nullptr;
};

// Each case names a setting, writes a non-default value into a column and checks it. The table is
// handed to the fixture's RoundTrip.
TEST_F(ColumnStreamMoreTest, TheTitleOfAColumnComesBackWithTheForm) {
    const TCase cases[] = {
        {"Title.Font.Color", [](TColumnEh* C) { C->Title()->Font()->SetColor(ui::clRed); },
         [](TColumnEh* C) {
             // A font colour both marks the title font as given and comes back with its value.
             return C->AssignedValues().Contains(cvTitleFont) && C->Title()->Font()->Color() == ui::clRed;
         }},
        {"Title.TitleButton", [](TColumnEh* C) { C->Title()->SetTitleButton(true); },
         [](TColumnEh* C) { return C->Title()->TitleButton(); }},
        {"Title.EndEllipsis", [](TColumnEh* C) { C->Title()->SetEndEllipsis(true); },
         [](TColumnEh* C) { return C->Title()->EndEllipsis(); }},
        {"Title.ToolTips", [](TColumnEh* C) { C->Title()->SetToolTips(true); },
         [](TColumnEh* C) { return C->Title()->ToolTips(); }},
        {"Title.Orientation", [](TColumnEh* C) { C->Title()->SetOrientation(tohVertical); },
         [](TColumnEh* C) { return C->Title()->Orientation() == tohVertical; }},
        {"Title.ImageIndex", [](TColumnEh* C) { C->Title()->SetImageIndex(3); },
         [](TColumnEh* C) { return C->Title()->ImageIndex() == 3; }},
        {"Title.SortMarker", [](TColumnEh* C) { C->Title()->SetSortMarker(smUpEh); },
         [](TColumnEh* C) { return C->Title()->SortMarker() == smUpEh && C->Title()->SortIndex() == 1; }},
    };
    RoundTrip(cases, std::size(cases));
}

TEST_F(ColumnStreamMoreTest, ATitleGivenWhatItWouldReportWritesNothing) {
    // Rebind resets the columns to a plain binding, and plain is the stream written with nothing
    // given.
    Rebind();
    const std::string plain = Written();
    TColumnTitleEh* t = Col(2)->Title();
    t->SetTitleButton(false);
    t->SetEndEllipsis(false);
    t->SetToolTips(false);
    t->SetOrientation(tohHorizontal);
    // Writing back the colour the title already reports exercises the same rule for colour.
    t->SetColor(t->Color());
    t->SetAlignment(db::taLeftJustify);
    Col(1)->Title()->SetCaption(rtl::WideToAnsi(F("name")->DisplayName()));
    Grid->Columns()->Items(0)->Title()->SetCaption("id");
    // These marks are set by the writes above, yet the stream stays byte-for-byte equal to plain,
    // so being marked is not enough to be written.
    ASSERT_TRUE(Col(2)->AssignedValues().Contains(cvTitleButton));
    ASSERT_TRUE(Col(0)->AssignedValues().Contains(cvTitleCaption));
    EXPECT_EQ(Written(), plain);

    // Read back, the titles follow the grid's defaults and the field again.
    ReadBack(plain);
    // Changing the grid's title defaults after the read shows that column 2 follows them, so
    // nothing was pinned.
    Grid->ColumnDefValues()->Title()->SetTitleButton(true);
    Grid->ColumnDefValues()->Title()->SetOrientation(tohVertical);
    Grid->ColumnDefValues()->Title()->SetColor(ui::clAqua);
    EXPECT_TRUE(Col(2)->Title()->TitleButton());
    EXPECT_EQ(Col(2)->Title()->Orientation(), tohVertical);
    EXPECT_EQ(Col(2)->Title()->Color(), ui::clAqua);
    // A new display label on the field is picked up by column 1's caption.
    F("name")->SetDisplayLabel(u"Имя");
    EXPECT_EQ(Col(1)->Title()->Caption(), Cyr("Имя"));

    // Against defaults that differ, the same values are written.
    Col(2)->Title()->SetTitleButton(false);
    Col(2)->Title()->SetOrientation(tohHorizontal);
    const std::string written = Written();
    EXPECT_NE(written.find("Title.TitleButton"), std::string::npos);
    EXPECT_NE(written.find("Title.Orientation"), std::string::npos);
    // Rebind clears the columns before the read, so the values seen afterwards can only come from
    // the stream.
    Rebind();
    ReadBack(written);
    EXPECT_FALSE(Col(2)->Title()->TitleButton());
    EXPECT_EQ(Col(2)->Title()->Orientation(), tohHorizontal);
}

TEST_F(ColumnStreamMoreTest, SortMarkersComeBackInTheirOrder) {
    Rebind();
    // Multi-sort marking lets two markers stand at once. Their indices follow the order they were
    // set in: column 2 gets 1 and column 0 gets 2.
    Grid->SetOptionsEh(TDBGridEhOptions(Grid->OptionsEh()).Include(dghMultiSortMarking));
    Col(2)->Title()->SetSortMarker(smDownEh);
    Col(0)->Title()->SetSortMarker(smUpEh);
    ASSERT_EQ(Col(2)->Title()->SortIndex(), 1);
    ASSERT_EQ(Col(0)->Title()->SortIndex(), 2);
    const std::string written = Written();

    Rebind();
    ReadBack(written);
    EXPECT_EQ(Col(2)->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(Col(2)->Title()->SortIndex(), 1);
    EXPECT_EQ(Col(0)->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(Col(0)->Title()->SortIndex(), 2);
    // The unmarked column reports no marker and an index of 0.
    EXPECT_EQ(Col(1)->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(Col(1)->Title()->SortIndex(), 0);
    TColumnsEhList* list = Grid->SortMarkedColumnList();
    ASSERT_EQ(list->Count(), 2);
    // The list runs in sort index order, so column 2 precedes column 0.
    EXPECT_EQ(list->Items(0), Col(2)) << "in sort order, not column order";
    EXPECT_EQ(list->Items(1), Col(0));
    // Writing again yields the same bytes, so reading preserved the indices exactly.
    EXPECT_EQ(Written(), written);
}

TEST_F(ColumnStreamMoreTest, TheFilterSettingsOfAColumnComeBackWithTheForm) {
    // This call runs before the cases are built, so Named already holds the source when the
    // ListSource case runs.
    NamedSource();
    const TCase cases[] = {
        {"STFilter.DataField", [](TColumnEh* C) { C->STFilter()->SetDataField(u"cid"); },
         [](TColumnEh* C) { return C->STFilter()->DataField() == u"cid"; }},
        {"STFilter.KeyField", [](TColumnEh* C) { C->STFilter()->SetKeyField(u"cid"); },
         [](TColumnEh* C) { return C->STFilter()->KeyField() == u"cid"; }},
        {"STFilter.ListField", [](TColumnEh* C) { C->STFilter()->SetListField(u"город"); },
         [](TColumnEh* C) { return C->STFilter()->ListField() == u"город"; }},
        {"STFilter.ListSource", [this](TColumnEh* C) { C->STFilter()->SetListSource(Named); },
         [this](TColumnEh* C) { return C->STFilter()->ListSource() == Named; }},
        {"STFilter.Visible", [](TColumnEh* C) { C->STFilter()->SetVisible(false); },
         [](TColumnEh* C) { return !C->STFilter()->Visible(); }},
    };
    RoundTrip(cases, std::size(cases));

    // What the user typed is not part of the form.
    Rebind();
    const std::string plain = Written();
    // Filter text typed into column 1 leaves the stream unchanged from plain.
    Col(1)->STFilter()->SetFilterText(Cyr("Анна"));
    EXPECT_EQ(Written(), plain);
}

TEST_F(ColumnStreamMoreTest, TheDropDownBoxOfAColumnComesBackWithTheForm) {
    // The same named source serves the ListSource case of the drop-down box.
    NamedSource();
    const TCase cases[] = {
        {"DropDownBox.AutoFitColWidths", [](TColumnEh* C) { C->DropDownBox()->AutoFitColWidths = false; },
         [](TColumnEh* C) { return !C->DropDownBox()->AutoFitColWidths; }},
        {"DropDownBox.UseMultiTitle", [](TColumnEh* C) { C->DropDownBox()->UseMultiTitle = true; },
         [](TColumnEh* C) { return C->DropDownBox()->UseMultiTitle; }},
        {"DropDownBox.ListSource", [this](TColumnEh* C) { C->DropDownBox()->SetListSource(Named); },
         [this](TColumnEh* C) { return C->DropDownBox()->ListSource() == Named; }},
        {"DropDownBox.SortLocal", [](TColumnEh* C) { C->DropDownBox()->SetSortLocal(true); },
         [](TColumnEh* C) { return C->DropDownBox()->SortLocal(); }},
        {"DropDownBox.Options",
         [](TColumnEh* C) {
             C->DropDownBox()->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh, dlgAutoSortMarkingEh});
         },
         [](TColumnEh* C) {
             return C->DropDownBox()->Options() == TDBLookupGridEhOptions{dlgRowLinesEh, dlgAutoSortMarkingEh};
         }},
        {"DropDownBox.ColumnDefValues.Layout",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->SetLayout(editors::tlBottom); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->Layout() == editors::tlBottom; }},
        {"DropDownBox.ColumnDefValues.AlwaysShowEditButton",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->SetAlwaysShowEditButton(true); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->AlwaysShowEditButton(); }},
        {"DropDownBox.ColumnDefValues.Footer.ToolTips",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->Footer()->SetToolTips(true); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->Footer()->ToolTips(); }},
        {"DropDownBox.ColumnDefValues.Title.Color",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->Title()->SetColor(ui::clAqua); },
         [](TColumnEh* C) {
             TColumnTitleDefValuesEh* t = C->DropDownBox()->ColumnDefValues()->Title();
             return t->ColorAssigned() && t->Color() == ui::clAqua;
         }},
        {"DropDownBox.ColumnDefValues.Title.TitleButton",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->Title()->SetTitleButton(true); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->Title()->TitleButton(); }},
        {"DropDownBox.ColumnDefValues.Title.Orientation",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->Title()->SetOrientation(tohVertical); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->Title()->Orientation() == tohVertical; }},
        {"DropDownBox.Columns",
         [](TColumnEh* C) {
             // The last case gives the box two columns of its own, the first with a width and a
             // caption, and checks their order and values after reading.
             TColumnEh* a = C->DropDownBox()->Columns()->Add();
             a->SetFieldName(u"city");
             a->SetWidth(90);
             a->Title()->SetCaption(Cyr("Город"));
             C->DropDownBox()->Columns()->Add()->SetFieldName(u"cid");
         },
         [](TColumnEh* C) {
             TDBGridColumnsEh* cols = C->DropDownBox()->Columns();
             return cols->Count() == 2 && cols->Items(0)->FieldName() == u"city" && cols->Items(0)->Width() == 90 &&
                    cols->Items(0)->Title()->Caption() == Cyr("Город") && cols->Items(1)->FieldName() == u"cid";
         }},
    };
    RoundTrip(cases, std::size(cases));
}

TEST_F(ColumnStreamMoreTest, ADropDownGridAsItComesIsNeitherWrittenNorMade) {
    Rebind();
    const std::string plain = Written();
    // Only writing has happened so far, and the drop-down grid of column 2 is still not made.
    EXPECT_FALSE(Col(2)->LookupGridMade()) << "writing makes no drop-down grid";
    Col(1)->DropDownBox()->SetOptions(Col(1)->DropDownBox()->Options());
    Col(1)->DropDownBox()->SetSortLocal(false);
    Col(1)->DropDownBox()->ColumnDefValues()->Title()->SetColor(
        Col(1)->DropDownBox()->ColumnDefValues()->Title()->Color());
    ASSERT_TRUE(Col(1)->LookupGridMade());
    EXPECT_EQ(Written(), plain) << "a grid made but left as it came";
    ReadBack(plain);
    EXPECT_FALSE(Col(1)->LookupGridMade()) << "reading makes none either";
}

// A value outside its kind is a damaged stream: the columns are left as they were.
TEST_F(ColumnStreamMoreTest, AValueOutOfRangeLeavesTheColumnsAsTheyWere) {
    const TCase cases[] = {
        {"Title.Orientation", [](TColumnEh* C) { C->Title()->SetOrientation(tohVertical); },
         [](TColumnEh* C) { return C->Title()->Orientation() == tohVertical; }},
        {"Title.SortMarker", [](TColumnEh* C) { C->Title()->SetSortMarker(smDownEh); },
         [](TColumnEh* C) { return C->Title()->SortMarker() == smDownEh; }},
        {"DropDownBox.Options", [](TColumnEh* C) { C->DropDownBox()->SetOptions({}); },
         [](TColumnEh* C) { return C->DropDownBox()->Options().Empty(); }},
        {"DropDownBox.ColumnDefValues.Layout",
         [](TColumnEh* C) { C->DropDownBox()->ColumnDefValues()->SetLayout(editors::tlBottom); },
         [](TColumnEh* C) { return C->DropDownBox()->ColumnDefValues()->Layout() == editors::tlBottom; }},
    };
    // For each case the columns are rebound, column 2 is given the value, and the written stream
    // is copied so it can be corrupted.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Rebind();
        c.Set(Col(2));
        std::string damaged = Written();
        // The name, then the kind of the value and the value itself.
        const size_t at = damaged.find(c.Name);
        ASSERT_NE(at, std::string::npos);
        // The value's type tag is the byte right after the name, and the assert checks that it
        // marks an integer. The value itself starts at `value`.
        const size_t value = at + std::strlen(c.Name) + 1;
        ASSERT_EQ(damaged[value - 1], static_cast<char>(rtl::TValueType::vaInt));
        damaged[value + 6] = 0x40;  // far beyond any value of its kind
        Rebind();
        // Column 0's width of 77 serves as a marker: it must survive the failed read, showing the
        // columns were left untouched.
        Col(0)->SetWidth(77);
        try {
            // Reading must stop with EReadError and the message "Invalid property value"; reaching
            // the next line means it read without error.
            ReadBack(damaged);
            ADD_FAILURE() << "read";
        } catch (const rtl::EReadError& e) {
            EXPECT_EQ(e.Message(), "Invalid property value");
        }
        // Column 2 does not hold the case's setting afterwards, and column 0 keeps its marker
        // width.
        EXPECT_FALSE(c.Check(Col(2)));
        EXPECT_EQ(Col(0)->Width(), 77);
    }
}

}  // namespace
}  // namespace gridtest
