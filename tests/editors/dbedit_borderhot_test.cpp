// The lit border of a flat editor: focus, the mouse over it or AlwaysShowBorder light it, and its
// buttons and their separators follow; a disabled editor's buttons are disabled with it.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class DBEditBorderHot : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Edit->SetFlat(true);
        Edit->EditButton()->SetVisible(true);
        Edit->EditButtons()->Add();
        Bind("name");
        Pump();
    }
    // Every button and separator shows the state Hot.
    void ExpectLit(bool Hot) {
        EXPECT_EQ(Edit->BorderHot(), Hot);
        ASSERT_EQ(Edit->ButtonControls().size(), 2u);
        for (const auto& e : Edit->ButtonControls()) {
            EXPECT_EQ(e.EditButtonControl->Active(), Hot);
            EXPECT_EQ(e.ButtonLine->Pen()->Color(), Hot ? ui::clBtnFace : Edit->Color());
        }
    }
};

TEST_F(DBEditBorderHot, FocusTheMouseOrAlwaysShowBorderLightTheBorderAndItsButtons) {
    Edit->SetColor(ui::clInfoBk);
    ExpectLit(false);
    FocusEdit();
    ExpectLit(true);
    FocusOther();
    ExpectLit(false);

    ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, 10, 5));
    Pump();
    ExpectLit(true);
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Other, 10, 5));
    Pump();
    ExpectLit(false);

    Edit->SetAlwaysShowBorder(true);
    ExpectLit(true);
    Edit->SetAlwaysShowBorder(false);
    ExpectLit(false);
}

TEST_F(DBEditBorderHot, ADisabledEditorDisablesItsButtonsAndEnablingGivesThemTheirOwnState) {
    Edit->EditButtons()->Items(0)->SetEnabled(false);
    Edit->SetEnabled(false);
    for (const auto& e : Edit->ButtonControls()) EXPECT_FALSE(e.EditButtonControl->Enabled());
    Edit->SetEnabled(true);
    EXPECT_TRUE(Edit->ButtonControls()[0].EditButtonControl->Enabled());
    EXPECT_FALSE(Edit->ButtonControls()[1].EditButtonControl->Enabled());
}

}  // namespace
