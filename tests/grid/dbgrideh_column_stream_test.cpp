// What a column was given goes with the grid's columns when the form is written and read back:
// its edit buttons, its font, its footers, its list of recent values, the special row of its
// drop-down list, the image list and menu it refers to, and the settings of its cell editor and
// drop-down list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/rtl/Exceptions.h"
#include "tests/grid/column_stream_fixture.h"

namespace gridtest {
namespace {

using editors::TEditButtonEh;

// Adds to the stream fixture a substring counter, so the tests can check which property names
// reached the written stream and how often.
class ColumnStreamTest : public ColumnStreamFixture {
protected:
    // Counts every place where Name occurs in Stream. Each search resumes one character after the
    // last hit, so overlapping hits count: "aa" in "aaa" gives 2. A name that is part of a longer
    // name is counted too.
    static size_t Count(const std::string& Stream, const char* Name) {
        size_t n = 0;
        for (size_t at = Stream.find(Name); at != std::string::npos; at = Stream.find(Name, at + 1)) ++n;
        return n;
    }
};

// Shows three things. Only columns that own buttons write an EditButtons entry. A button writes
// only the properties that differ from its defaults. Reading replaces the column set that was
// there before.
TEST_F(ColumnStreamTest, TheButtonsOfAColumnComeBackWithTheForm) {
    Bind({u"id", u"name", u"born"});
    // A freshly bound grid has no buttons, so the baseline stream holds no EditButtons at all.
    EXPECT_EQ(Count(Written(), "EditButtons"), 0u) << "no column has buttons";

    // The two buttons carry disjoint changes. Button a changes style, width and hint, and b
    // changes visibility, enabling, shortcut and glyph count, so each changed property name should
    // appear exactly once in the stream.
    TEditButtonEh* a = Col(0)->EditButtons()->Add();
    a->SetStyle(editors::ebsEllipsisEh);
    a->SetWidth(20);
    a->SetHint(Cyr("Найти"));
    TEditButtonEh* b = Col(0)->EditButtons()->Add();
    b->SetVisible(false);
    b->SetEnabled(false);
    b->SetShortCut(ui::VK_F4);
    b->SetNumGlyphs(2);
    // This default button still makes Col(2) write an EditButtons entry, but it adds no property
    // names, which keeps the counts below at one.
    Col(2)->EditButtons()->Add();  // one button as it comes
    const std::string written = Written();
    EXPECT_EQ(Count(written, "EditButtons"), 2u) << "only the columns that have buttons";
    // Only a changes Style, so b and Col(2)'s button add nothing. Visible and ShortCut also appear
    // once, both coming from b alone.
    EXPECT_EQ(Count(written, "Style"), 1u) << "a button's defaults are not written";
    EXPECT_EQ(Count(written, "Visible"), 1u);
    EXPECT_EQ(Count(written, "ShortCut"), 1u);

    // A single "born" column with a Plus button is put in place before the read. Finding three
    // columns afterwards, with exactly the two written buttons on Col(0), shows that the read
    // replaced the columns rather than merged with them.
    Grid->Columns()->Clear();
    Grid->Columns()->Add()->SetFieldName(u"born");
    Col(0)->EditButtons()->Add()->SetStyle(editors::ebsPlusEh);
    ReadBack(written);
    Pump();

    ASSERT_EQ(Grid->Columns()->Count(), 3);
    ASSERT_EQ(Col(0)->EditButtons()->Count(), 2);
    a = Col(0)->EditButtons()->Items(0);
    EXPECT_EQ(a->Style(), editors::ebsEllipsisEh);
    EXPECT_EQ(a->Width(), 20);
    EXPECT_EQ(a->Hint(), Cyr("Найти"));
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(a->Enabled());
    // Button a never had its shortcut set, so after the read it holds the default AltDownShortCut.
    // In the same way b's unwritten Style reads back as ebsDropDownEh.
    EXPECT_EQ(a->ShortCut(), editors::AltDownShortCut);
    b = Col(0)->EditButtons()->Items(1);
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->ShortCut(), ui::VK_F4);
    EXPECT_EQ(b->NumGlyphs(), 2);
    EXPECT_EQ(b->Style(), editors::ebsDropDownEh);
    EXPECT_EQ(Col(1)->EditButtons()->Count(), 0);
    ASSERT_EQ(Col(2)->EditButtons()->Count(), 1);
    EXPECT_TRUE(Col(2)->EditButtons()->Items(0)->Visible());
    EXPECT_EQ(Col(2)->EditButtons()->Items(0)->ShortCut(), editors::AltDownShortCut);
    // Writing the grid that was read back gives the same stream, so reading and writing undo each
    // other for these buttons.
    EXPECT_EQ(Written(), written) << "written again, the same";
}

// Each case names a property, gives it a value other than the one the column reports on its own,
// and checks that value after the read. The second half shows that a value equal to the reported
// one is not written.
TEST_F(ColumnStreamTest, TheEditorAndListSettingsOfAColumnComeBackWithTheForm) {
    Bind({u"id", u"name", u"city"});
    // The stream of a grid whose columns were given nothing. The second half compares against it.
    const std::string plain = Written();
    const TCase cases[] = {
        {"AlwaysShowEditButton", [](TColumnEh* C) { C->SetAlwaysShowEditButton(true); },
         [](TColumnEh* C) { return C->AlwaysShowEditButton(); }},
        {"AutoDropDown", [](TColumnEh* C) { C->SetAutoDropDown(true); },
         [](TColumnEh* C) { return C->AutoDropDown(); }},
        {"ButtonStyle", [](TColumnEh* C) { C->SetButtonStyle(cbsEllipsis); },
         [](TColumnEh* C) { return C->ButtonStyle() == cbsEllipsis; }},
        {"DblClickNextVal", [](TColumnEh* C) { C->SetDblClickNextVal(true); },
         [](TColumnEh* C) { return C->DblClickNextVal(); }},
        {"DropDownRows", [](TColumnEh* C) { C->SetDropDownRows(12); },
         [](TColumnEh* C) { return C->DropDownRows() == 12; }},
        {"DropDownShowTitles", [](TColumnEh* C) { C->SetDropDownShowTitles(true); },
         [](TColumnEh* C) { return C->DropDownShowTitles(); }},
        {"DropDownSizing", [](TColumnEh* C) { C->SetDropDownSizing(true); },
         [](TColumnEh* C) { return C->DropDownSizing(); }},
        {"DropDownWidth", [](TColumnEh* C) { C->SetDropDownWidth(-1); },
         [](TColumnEh* C) { return C->DropDownWidth() == -1; }},
        {"EndEllipsis", [](TColumnEh* C) { C->SetEndEllipsis(true); }, [](TColumnEh* C) { return C->EndEllipsis(); }},
        {"HideDuplicates", [](TColumnEh* C) { C->SetHideDuplicates(true); },
         [](TColumnEh* C) { return C->HideDuplicates(); }},
        {"HighlightRequired", [](TColumnEh* C) { C->SetHighlightRequired(true); },
         [](TColumnEh* C) { return C->HighlightRequired(); }},
        {"Increment", [](TColumnEh* C) { C->SetIncrement(0.1); }, [](TColumnEh* C) { return C->Increment() == 0.1; }},
        {"Layout", [](TColumnEh* C) { C->SetLayout(editors::tlCenter); },
         [](TColumnEh* C) { return C->Layout() == editors::tlCenter; }},
        {"LookupDisplayFields", [](TColumnEh* C) { C->SetLookupDisplayFields(u"cid;city"); },
         [](TColumnEh* C) { return C->LookupDisplayFields() == u"cid;city"; }},
        {"NotInKeyListIndex", [](TColumnEh* C) { C->SetNotInKeyListIndex(0); },
         [](TColumnEh* C) { return C->NotInKeyListIndex() == 0; }},
        {"ShowImageAndText", [](TColumnEh* C) { C->SetShowImageAndText(true); },
         [](TColumnEh* C) { return C->ShowImageAndText(); }},
        {"TextEditing", [](TColumnEh* C) { C->SetTextEditing(false); }, [](TColumnEh* C) { return !C->TextEditing(); }},
        {"ToolTips", [](TColumnEh* C) { C->SetToolTips(true); }, [](TColumnEh* C) { return C->ToolTips(); }},
    };
    // The table and its length go to the fixture's RoundTrip, which drives each case.
    RoundTrip(cases, std::size(cases));

    // A value given equal to the one the column would report is not written.
    Rebind();
    // Each value equals what the column already reports. For Col(2) that is no forced edit button,
    // top layout, its own field as the display field, and text editing on. Col(1) gets the grid's
    // colour, the field's alignment, and its current read-only, word-wrap and width values.
    Col(2)->SetAlwaysShowEditButton(false);
    Col(2)->SetLayout(editors::tlTop);
    Col(2)->SetLookupDisplayFields(u"city");
    Col(2)->SetTextEditing(true);
    Col(1)->SetColor(Grid->Color());
    Col(1)->SetAlignment(F("name")->Alignment());
    Col(1)->SetReadOnly(false);
    Col(1)->SetWordWrap(true);
    Col(1)->SetWidth(Col(1)->DefaultWidth());
    // Giving the colour does mark cvColor as assigned. The stream still matches plain, so the
    // assigned flag alone does not cause a value to be written.
    ASSERT_TRUE(Col(1)->AssignedValues().Contains(grid::cvColor));
    EXPECT_EQ(Written(), plain);
    // After reading the plain stream, Col(1) holds no colour of its own, so a later change to the
    // grid's colour shows through it.
    ReadBack(plain);
    Grid->SetColor(ui::clYellow);
    EXPECT_EQ(Col(1)->Color(), ui::clYellow) << "read back, the column follows the grid";
}

TEST_F(ColumnStreamTest, AFontGivenToAColumnComesBackWithTheForm) {
    Bind({u"id", u"name"});
    // Five properties of Col(1)'s font are changed; Col(0)'s font is left alone.
    ui::TFont* font = Col(1)->Font();
    font->SetName("Courier New");
    font->SetHeight(-15);
    font->SetColor(ui::clRed);
    font->SetStyle(ui::TFontStyles{ui::fsBold, ui::fsItalic});
    font->SetCharset(204);
    const std::string written = Written();
    // Exactly five "Font." entries means only the five changed properties of Col(1) were written.
    // Nothing is written for Col(0)'s font or for the unchanged parts of Col(1)'s font.
    EXPECT_EQ(Count(written, "Font."), 5u) << "the given font only";

    // The columns are cleared and bound again so the read lands on columns that never had a font
    // given.
    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    ReadBack(written);
    font = Col(1)->Font();
    // Reading a font marks it as assigned on the column. Col(0) stays unassigned and keeps
    // following the grid's font name.
    EXPECT_TRUE(Col(1)->AssignedValues().Contains(grid::cvFont));
    EXPECT_EQ(font->Name(), "Courier New");
    EXPECT_EQ(font->Height(), -15);
    EXPECT_EQ(font->Color(), ui::clRed);
    EXPECT_EQ(font->Style(), (ui::TFontStyles{ui::fsBold, ui::fsItalic}));
    EXPECT_EQ(font->Charset(), 204);
    EXPECT_FALSE(Col(0)->AssignedValues().Contains(grid::cvFont));
    EXPECT_EQ(Col(0)->Font()->Name(), Grid->Font()->Name());
    EXPECT_EQ(Written(), written) << "written again, the same";
}

TEST_F(ColumnStreamTest, TheFootersOfAColumnComeBackWithTheForm) {
    Bind({u"id", u"name"});
    const std::string plain = Written();
    // Col(0) uses the single Footer, while Col(1) uses the Footers collection with two entries.
    // The two paths are checked apart.
    TColumnFooterEh* single = Col(0)->Footer();
    single->SetValueType(fvtSum);
    single->SetDisplayFormat("0.00");
    single->SetAlignment(db::taCenter);
    single->SetColor(ui::clAqua);
    single->SetToolTips(true);
    single->Font()->SetStyle(ui::TFontStyles{ui::fsBold});
    TColumnFooterEh* a = Col(1)->Footers()->Add();
    a->SetValueType(fvtStaticText);
    a->SetValue(Cyr("Итого"));
    a->SetWordWrap(true);
    a->SetEndEllipsis(true);
    TColumnFooterEh* b = Col(1)->Footers()->Add();
    b->SetValueType(fvtFieldValue);
    b->SetFieldName(u"id");
    const std::string written = Written();

    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    ReadBack(written);
    single = Col(0)->Footer();
    EXPECT_EQ(single->ValueType(), fvtSum);
    EXPECT_EQ(single->DisplayFormat(), "0.00");
    EXPECT_EQ(single->Alignment(), db::taCenter);
    EXPECT_EQ(single->Color(), ui::clAqua);
    EXPECT_TRUE(single->ToolTips());
    // Setting only the style of the footer's font marks the footer's font as assigned, and that
    // flag comes back after the read.
    EXPECT_TRUE(single->FontAssigned());
    EXPECT_TRUE(single->Font()->Style().Contains(ui::fsBold));
    ASSERT_EQ(Col(1)->Footers()->Count(), 2);
    a = Col(1)->Footers()->Items(0);
    EXPECT_EQ(a->ValueType(), fvtStaticText);
    EXPECT_EQ(a->Value(), Cyr("Итого"));
    EXPECT_TRUE(a->WordWrap());
    EXPECT_TRUE(a->EndEllipsis());
    b = Col(1)->Footers()->Items(1);
    EXPECT_EQ(b->ValueType(), fvtFieldValue);
    EXPECT_EQ(b->FieldName(), u"id");
    // Footer b never touched its font, so it reads back unassigned.
    EXPECT_FALSE(b->FontAssigned());
    // Filling the Footers collection leaves Col(1)'s single Footer at fvtNon. The two are stored
    // apart.
    EXPECT_EQ(Col(1)->Footer()->ValueType(), fvtNon);
    EXPECT_EQ(Written(), written) << "written again, the same";

    // Given the values they would report anyway, footers write nothing.
    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    // Footer values equal to what it reports anyway are the grid's footer colour, the field's
    // alignment and tooltips off. Giving them leaves the stream identical to plain.
    Col(0)->Footer()->SetColor(Grid->FooterColor());
    Col(0)->Footer()->SetAlignment(F("id")->Alignment());
    Col(0)->Footer()->SetToolTips(false);
    EXPECT_EQ(Written(), plain);
}

// The image list and popup menu belong to the form and carry names. The column's references must
// resolve back to those same objects after a read.
TEST_F(ColumnStreamTest, TheImageListAndMenuOfAColumnComeBackByName) {
    Bind({u"id", u"name"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    images->SetName("Images");
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    menu->SetName("Menu");
    Col(1)->SetImageList(images);
    Col(1)->SetPopupMenu(menu);
    const std::string written = Written();

    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    ReadBack(written);
    EXPECT_EQ(Col(1)->ImageList(), images);
    EXPECT_EQ(Col(1)->PopupMenu(), menu);
    // Col(0) referred to nothing, so it reads back with no image list and no menu.
    EXPECT_EQ(Col(0)->ImageList(), nullptr);
    EXPECT_EQ(Col(0)->PopupMenu(), nullptr);
    EXPECT_EQ(Written(), written) << "written again, the same";

    // A name that no longer leads to a component of the form is a damaged stream.
    menu->SetName("Other");
    // After the rename, the stream names a menu that the form no longer has. ReadBack must throw
    // EReadError with this message, and ADD_FAILURE reports a read that succeeded.
    try {
        ReadBack(written);
        ADD_FAILURE() << "read";
    } catch (const rtl::EReadError& e) {
        EXPECT_EQ(e.Message(), "Invalid property value");
    }
    // The failed read leaves Col(1) holding the menu object it had before, which is now the one
    // named "Other".
    EXPECT_EQ(Col(1)->PopupMenu(), menu) << "the columns are left as they were";
}

TEST_F(ColumnStreamTest, TheRecentValuesListOfAColumnComesBackWithTheForm) {
    Bind({u"id", u"name"});
    const std::string plain = Written();
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->SetActive(true);
    mru->SetAutoAdd(false);
    mru->SetCaseSensitive(true);
    mru->SetLimit(5);
    mru->SetRows(3);
    mru->Items()->SetText(Cyr("Анна\nБорис\n"));
    const std::string written = Written();

    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    ReadBack(written);
    mru = Col(1)->MRUList();
    EXPECT_TRUE(mru->Active());
    EXPECT_FALSE(mru->AutoAdd());
    EXPECT_TRUE(mru->CaseSensitive());
    EXPECT_EQ(mru->Limit(), 5);
    EXPECT_EQ(mru->Rows(), 3);
    EXPECT_EQ(mru->Items()->Text(), Cyr("Анна\r\nБорис\r\n"));
    // Only Col(1) was given a list, so Col(0)'s list reads back inactive.
    EXPECT_FALSE(Col(0)->MRUList()->Active());
    EXPECT_EQ(Written(), written) << "written again, the same";
    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    // Fresh columns write the same stream as the baseline, so an untouched list adds nothing.
    EXPECT_EQ(Written(), plain) << "a list as it comes is not written";
}

TEST_F(ColumnStreamTest, TheSpecialRowOfAColumnComesBackWithTheForm) {
    Bind({u"id", u"name", u"city"});
    const std::string plain = Written();
    editors::TSpecRowEh* row = Col(2)->DropDownSpecRow();
    row->SetVisible(true);
    row->SetCellsText(Cyr("Нет;-"));
    // Col(2) gets an integer value and Col(1) gets a string value. Both kinds must survive the
    // stream, and VariantValuesEqual compares them after the read.
    row->SetValue(Variant(-1));
    row->SetShortCut(ui::VK_F5);
    row->SetShowIfNotInKeyList(false);
    row->SetColor(ui::clAqua);
    row->Font()->SetStyle(ui::TFontStyles{ui::fsItalic});
    Col(1)->DropDownSpecRow()->SetValue(Variant(Cyr("нет")));
    const std::string written = Written();

    Grid->Columns()->Clear();
    Bind({u"id", u"name", u"city"});
    ReadBack(written);
    row = Col(2)->DropDownSpecRow();
    EXPECT_TRUE(row->Visible());
    EXPECT_EQ(row->CellsText(), Cyr("Нет;-"));
    EXPECT_TRUE(editors::VariantValuesEqual(row->Value(), Variant(-1)));
    EXPECT_EQ(row->ShortCut(), ui::VK_F5);
    EXPECT_FALSE(row->ShowIfNotInKeyList());
    // A colour given to the row is flagged as assigned, and the flag is restored along with the
    // colour.
    EXPECT_TRUE(row->ColorAssigned());
    EXPECT_EQ(row->Color(), ui::clAqua);
    EXPECT_TRUE(row->FontAssigned());
    EXPECT_TRUE(row->Font()->Style().Contains(ui::fsItalic));
    EXPECT_TRUE(editors::VariantValuesEqual(Col(1)->DropDownSpecRow()->Value(), Variant(Cyr("нет"))));
    // Col(0)'s row was never given a value, so it reads back null.
    EXPECT_TRUE(Col(0)->DropDownSpecRow()->Value().IsNull());
    EXPECT_EQ(Written(), written) << "written again, the same";
    Grid->Columns()->Clear();
    Bind({u"id", u"name", u"city"});
    EXPECT_EQ(Written(), plain) << "a row as it comes is not written";
}


// A font given that looks just like the one its owner followed is given all the same: it stays
// when the followed font changes, goes with a copy, and is written and read back as given.
TEST_F(ColumnStreamTest, AFontGivenEqualToTheFollowedOneIsKeptCopiedAndStored) {
    // Each case describes one owner of a font. Followed returns the font the owner follows until
    // it is given one. Own returns the owner's font, Give assigns a font, Given reports the
    // assigned flag, and Copy assigns one column's owner to another.
    struct Case {
        const char* What;
        std::function<ui::TFont*()> Followed;
        std::function<ui::TFont*(TColumnEh*)> Own;
        std::function<void(TColumnEh*, ui::TFont*)> Give;
        std::function<bool(TColumnEh*)> Given;
        std::function<void(TColumnEh* To, TColumnEh* From)> Copy;
    };
    const Case cases[] = {
        {"column", [this] { return Grid->Font(); }, [](TColumnEh* C) { return C->Font(); },
         [](TColumnEh* C, ui::TFont* F) { C->SetFont(F); },
         [](TColumnEh* C) { return C->AssignedValues().Contains(grid::cvFont); },
         [](TColumnEh* To, TColumnEh* From) { To->Assign(From); }},
        {"title", [this] { return Grid->TitleFont(); }, [](TColumnEh* C) { return C->Title()->Font(); },
         [](TColumnEh* C, ui::TFont* F) { C->Title()->SetFont(F); },
         [](TColumnEh* C) { return C->AssignedValues().Contains(grid::cvTitleFont); },
         [](TColumnEh* To, TColumnEh* From) { To->Title()->Assign(From->Title()); }},
        {"footer", [this] { return Grid->FooterFont(); }, [](TColumnEh* C) { return C->Footer()->Font(); },
         [](TColumnEh* C, ui::TFont* F) { C->Footer()->SetFont(F); },
         [](TColumnEh* C) { return C->Footer()->FontAssigned(); },
         [](TColumnEh* To, TColumnEh* From) { To->Footer()->Assign(From->Footer()); }},
    };
    // The same steps run for the column's font, the title's font and the footer's font. They
    // follow the grid's Font, TitleFont and FooterFont.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Rebind();
        // The followed colour is set before `same` is copied, so `same` matches the followed font
        // exactly. Giving it must still count as assigned.
        c.Followed()->SetColor(ui::clNavy);
        ui::TFont same;
        same.Assign(c.Own(Col(2)));
        c.Give(Col(2), &same);
        EXPECT_TRUE(c.Given(Col(2)));
        const std::string written = Written();

        Rebind();
        ReadBack(written);
        EXPECT_TRUE(c.Given(Col(2))) << "read back as given";
        EXPECT_FALSE(c.Given(Col(1)));
        // Changing the followed colour separates the two columns. Col(2), which was read back as
        // given, keeps navy, while Col(1) follows to maroon.
        c.Followed()->SetColor(ui::clMaroon);
        EXPECT_EQ(c.Own(Col(2))->Color(), ui::clNavy) << "no longer follows";
        EXPECT_EQ(c.Own(Col(1))->Color(), ui::clMaroon);

        // Navy is restored first so the font being copied again equals the followed one. The copy
        // must still carry the assigned flag into Col(1).
        c.Followed()->SetColor(ui::clNavy);
        c.Copy(Col(1), Col(2));
        EXPECT_TRUE(c.Given(Col(1))) << "the copy holds it as given";
        // The followed colour is set to clWindowText before the next case starts.
        c.Followed()->SetColor(ui::clWindowText);
    }
}

}  // namespace
}  // namespace gridtest
