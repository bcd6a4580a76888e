// An action given to a button while the action is still being read only fills the properties the
// button left at their defaults; the link writes a property only while it still follows it.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "framework/ui/ActnList.h"

namespace {

using namespace editors;

rtl::TOwnedPtr<ui::TAction> MakeAction(bool Loading) {
    rtl::TOwnedPtr<ui::TAction> a(rtl::Create<ui::TAction>(nullptr));
    a->SetEnabled(false);
    a->SetHint("From action");
    a->SetShortCut(ui::scCtrl | 'K');
    a->SetVisible(false);
    a->SetComponentStateFlag(rtl::csLoading, Loading);
    return a;
}

TEST(EditButtonLoadingAction, OnlyDefaultsAreFilledFromAnActionBeingRead) {
    // Every property at its kind's default: all come from the action either way. The plain button
    // is invisible by default, a visible kind answers Alt+Down.
    for (bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "loaded");
        rtl::TOwnedPtr<ui::TAction> a = MakeAction(loading);
        a->SetVisible(true);
        rtl::TOwnedPtr<TEditButtonEh> b(rtl::Create<TEditButtonEh>(static_cast<ui::TWinControl*>(nullptr)));
        b->SetAction(a.get());
        EXPECT_FALSE(b->Enabled());
        EXPECT_EQ(b->Hint(), "From action");
        EXPECT_EQ(b->ShortCut(), ui::scCtrl | 'K');
        EXPECT_TRUE(b->Visible());

        a->SetVisible(false);
        rtl::TOwnedPtr<TEditButtonEh> v(rtl::Create<TVisibleEditButtonEh>(static_cast<ui::TWinControl*>(nullptr)));
        v->SetAction(a.get());
        EXPECT_EQ(v->ShortCut(), ui::scCtrl | 'K');
        EXPECT_FALSE(v->Visible());
    }

    // The user's own values stay while the action is read, and give way to a loaded action.
    for (bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "loaded");
        rtl::TOwnedPtr<ui::TAction> a = MakeAction(loading);
        a->SetEnabled(true);
        rtl::TOwnedPtr<TEditButtonEh> b(rtl::Create<TEditButtonEh>(static_cast<ui::TWinControl*>(nullptr)));
        b->SetEnabled(false);
        b->SetHint("Mine");
        b->SetShortCut(ui::scAlt | 'M');
        b->SetVisible(true);
        b->SetAction(a.get());
        EXPECT_EQ(b->Enabled(), !loading);
        EXPECT_EQ(b->Hint(), loading ? "Mine" : "From action");
        EXPECT_EQ(b->ShortCut(), loading ? (ui::scAlt | 'M') : (ui::scCtrl | 'K'));
        EXPECT_EQ(b->Visible(), loading);
    }
}

TEST(EditButtonLoadingAction, TheLinkWritesOnlyWhatStillFollowsTheAction) {
    rtl::TOwnedPtr<ui::TAction> a = MakeAction(false);
    TEditButtonsEh buttons(nullptr, TVisibleEditButtonEh::StaticClass());
    TEditButtonEh* b = buttons.Add();
    b->SetAction(a.get());
    TEditButtonActionLinkEh* link = b->ActionLink();
    link->SetHint("Next");
    EXPECT_EQ(b->Hint(), "Next");

    b->SetHint("Mine");
    EXPECT_FALSE(link->IsHintLinked());
    EXPECT_TRUE(b->IsHintStored());
    link->SetHint("Other");
    EXPECT_EQ(b->Hint(), "Mine");
    link->SetShortCut(ui::scCtrl | 'J');
    EXPECT_EQ(b->ShortCut(), ui::scCtrl | 'J') << "the shortcut still followed the action";

    b->SetVisible(true);
    link->SetVisible(false);
    EXPECT_TRUE(b->Visible());
    b->SetEnabled(true);
    link->SetEnabled(false);
    EXPECT_TRUE(b->Enabled());
}

}  // namespace
