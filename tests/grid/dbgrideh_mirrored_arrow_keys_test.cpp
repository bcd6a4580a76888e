// The arrow keys on a grid laid out right to left, pressed as a user presses them: the arrow that
// points to the next column on screen moves there, with Ctrl to the far end on that side.
#include <gtest/gtest.h>

#include <string>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class TMirroredGridEh : public TDBGridEh {
    RTL_CLASS(TMirroredGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    bool UsesRightToLeftAlignment() const override { return true; }
};

class MirroredArrowKeysTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Mirrored = rtl::Create<TMirroredGridEh>(Form);
        Mirrored->SetBounds(0, 0, 300, 150);
        Mirrored->SetParent(Form);
        for (const char16_t* n : {u"id", u"name", u"born"}) Mirrored->Columns()->Add()->SetFieldName(n);
        Mirrored->SetDataSource(Src);
        Form->Show();
        Pump();
        Mirrored->SetFocus();
        Pump();
    }
    int DataCol() { return Mirrored->GridToDataCol(Mirrored->Col()); }
    TMirroredGridEh* Mirrored = nullptr;
};

TEST_F(MirroredArrowKeysTest, ArrowsMoveTheWayTheyPointOnScreen) {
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
