// The arrow keys on a grid laid out right to left, the grid's own and its filter editor's, pressed
// as a user presses them: the arrow that points to the next column on screen moves there, with
// Ctrl to the far end on that side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class TMirroredGridEh : public TDBGridEh {
    RTL_CLASS(TMirroredGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    bool UsesRightToLeftAlignment() const override { return true; }
};

class MirroredKeysTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Mirrored = rtl::Create<TMirroredGridEh>(Form);
        Mirrored->SetBounds(0, 0, 300, 150);
        Mirrored->SetParent(Form);
        for (const char16_t* n : {u"id", u"name", u"born"}) Mirrored->Columns()->Add()->SetFieldName(n);
        Mirrored->SetDataSource(Src);
        Mirrored->STFilter()->SetVisible(true);
        Form->Show();
        Pump();
    }
    int DataCol() { return Mirrored->GridToDataCol(Mirrored->Col()); }
    TMirroredGridEh* Mirrored = nullptr;
};

TEST_F(MirroredKeysTest, LeftAndRightTradePlaces) {
    struct Step {
        int Caret;
        uint16_t Key;
        ui::TShiftState Shift;
        bool Used;
        int To;
    };
    const Step steps[] = {
        {2, ui::VK_LEFT, {}, true, 2},   // at the text's end, Left goes on to the next column
        {0, ui::VK_LEFT, {}, false, 1},  // but not from its start
        {0, ui::VK_RIGHT, {}, true, 0},  // and Right goes back from the start
        {2, ui::VK_RIGHT, {}, false, 1},
        {1, ui::VK_LEFT, {ui::ssCtrl}, true, 2},
        {1, ui::VK_RIGHT, {ui::ssCtrl}, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.Key) + " at " + std::to_string(s.Caret));
        Mirrored->StartFilterEdit(1);
        TInplaceFilterEditEh* e = Mirrored->FilterEditor();
        e->SetEditText("ab");
        e->SetSelStart(s.Caret);
        e->SetSelLength(0);
        uint16_t k = s.Key;
        Mirrored->EditorKeyDown(e, k, s.Shift);
        EXPECT_EQ(k == 0, s.Used);
        EXPECT_EQ(k == 0 ? s.Key : k, s.Key) << "a key left to the editor is the one pressed";
        EXPECT_EQ(Mirrored->FilterCol(), s.To);
    }
}

TEST_F(MirroredKeysTest, ArrowsMoveTheWayTheyPointOnScreen) {
    Mirrored->SetFocus();
    Pump();
    struct Step {
        std::vector<int> Mods;
        uint16_t Key;
        int To;
    };
    const Step steps[] = {
        {{}, ui::VK_LEFT, 2},
        {{}, ui::VK_RIGHT, 0},
        {{ui::VK_CONTROL}, ui::VK_LEFT, 2},
        {{ui::VK_CONTROL}, ui::VK_RIGHT, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.Key) + (s.Mods.empty() ? "" : " with Ctrl"));
        Mirrored->SelectDataColumn(1);
        Pump();
        ASSERT_EQ(DataCol(), 1);
        KeyWith(s.Mods, s.Key);
        EXPECT_EQ(DataCol(), s.To);
        EXPECT_EQ(People.DS->RecNo(), 1) << "the record stays";
    }
}

}  // namespace
}  // namespace gridtest
