// Edit buttons go with the form: what the user set comes back when the form is read, while what
// an action gives a button is left to the action.
#include <gtest/gtest.h>

#include <string>

#include "form_stream_fixture.h"
#include "framework/ui/ActnList.h"

using namespace editorstest;
using namespace editors;

namespace {

class EditButtonStreamTest : public DBEditStreamTest {
protected:
    static bool Has(const std::string& Stream, const char* Name) { return Stream.find(Name) != std::string::npos; }
};

TEST_F(EditButtonStreamTest, TheButtonsTheUserSetComeBackWithTheForm) {
    // Nothing is set yet, and the search for EditButton also covers EditButtons, so neither the
    // main button nor the collection may appear.
    EXPECT_FALSE(Has(Written(), "EditButton")) << "defaults are not written";

    Edit->EditButton()->SetVisible(true);
    Edit->EditButton()->SetShortCut(ui::VK_F4);
    TEditButtonEh* a = Edit->EditButtons()->Add();
    a->SetStyle(ebsEllipsisEh);
    a->SetWidth(20);
    // A non-ASCII hint checks that the text survives writing and reading unchanged.
    a->SetHint(rtl::UTF8ToAnsi(u8"Найти"));
    TEditButtonEh* b = Edit->EditButtons()->Add();
    b->SetVisible(false);
    b->SetEnabled(false);
    b->SetNumGlyphs(3);
    const std::string stream = Written();

    // Everything is changed after writing, including an extra plus-style item, so each value
    // checked below can only have come from the stream.
    Edit->EditButton()->SetVisible(false);
    Edit->EditButton()->SetShortCut(0);
    Edit->EditButtons()->Clear();
    Edit->EditButtons()->Add()->SetStyle(ebsPlusEh);
    ReadBack(stream);
    Pump();

    EXPECT_TRUE(Edit->EditButton()->Visible());
    EXPECT_EQ(Edit->EditButton()->ShortCut(), ui::VK_F4);
    ASSERT_EQ(Edit->EditButtons()->Count(), 2);
    a = Edit->EditButtons()->Items(0);
    EXPECT_EQ(a->Style(), ebsEllipsisEh);
    EXPECT_EQ(a->Width(), 20);
    EXPECT_EQ(a->Hint(), rtl::UTF8ToAnsi(u8"Найти"));
    EXPECT_TRUE(a->Visible());
    // This item's shortcut was never set, so it is the default of the collection's item kind.
    EXPECT_EQ(a->ShortCut(), AltDownShortCut);
    b = Edit->EditButtons()->Items(1);
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->NumGlyphs(), 3);
    // b's style was never set, so the read item keeps the default drop-down style.
    EXPECT_EQ(b->Style(), ebsDropDownEh);
    // Three controls: one for the main button and one for each read item.
    EXPECT_EQ(Edit->ButtonControls().size(), 3u) << "the read buttons have their controls";
}

TEST_F(EditButtonStreamTest, WhatTheActionGivesIsNotWrittenUntilTheUserOverridesIt) {
    rtl::TOwnedPtr<ui::TAction> action(rtl::Create<ui::TAction>(nullptr));
    action->SetShortCut(ui::scCtrl | 'F');
    action->SetHint("Find");
    action->SetEnabled(false);
    TEditButtonEh* item = Edit->EditButtons()->Add();
    item->SetAction(action.get());
    ASSERT_EQ(item->ShortCut(), ui::scCtrl | 'F');
    // Values that came from the action count as not stored, so the written form holds the item but
    // none of these properties.
    EXPECT_FALSE(item->IsShortCutStored());
    EXPECT_FALSE(item->IsHintStored());
    EXPECT_FALSE(item->IsEnabledStored());
    const std::string linked = Written();
    EXPECT_TRUE(Has(linked, "EditButtons"));
    EXPECT_FALSE(Has(linked, "ShortCut"));
    EXPECT_FALSE(Has(linked, "Hint"));
    EXPECT_FALSE(Has(linked, "Enabled"));

    // Overriding the hint makes only that property stored; the shortcut still follows the action
    // and stays out of the stream.
    item->SetHint("Mine");
    EXPECT_TRUE(item->IsHintStored());
    EXPECT_FALSE(item->IsShortCutStored());
    const std::string overridden = Written();
    EXPECT_TRUE(Has(overridden, "Mine"));
    EXPECT_FALSE(Has(overridden, "ShortCut"));
}

TEST_F(EditButtonStreamTest, AStreamWithAButtonStyleBeyondTheKnownOnesIsRefused) {
    Edit->EditButtons()->Add()->SetStyle(ebsMinusEh);
    std::string stream = Written();
    // The style is the last integer the item writes: make it one past the last style.
    const size_t at = stream.find("Style");
    ASSERT_NE(at, std::string::npos);
    Edit->EditButtons()->Clear();
    std::string bad = stream;
    bool patched = false;
    // Scans the bytes after the five letters of Style for the first one equal to ebsMinusEh and
    // replaces it with the next value, which no style has.
    for (size_t i = at + 5; i < bad.size() && !patched; ++i)
        if (static_cast<unsigned char>(bad[i]) == ebsMinusEh) {
            bad[i] = static_cast<char>(ebsMinusEh + 1);
            patched = true;
        }
    ASSERT_TRUE(patched);
    EXPECT_THROW(ReadBack(bad), rtl::EReadError);
}

}  // namespace
