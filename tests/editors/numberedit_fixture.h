// The number editor's dataset: qty integer, price float, sum currency, amount BCD(10,2).
#pragma once

#include <string>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/SysUtils.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

inline std::vector<memdstest::TCol> NumberCols() {
    using namespace store;
    return {{u"qty", mdtInt32, 4},
            {u"price", mdtFloat, 8},
            {u"sum", mdtCurrency, 8},
            {u"amount", mdtBCD, 34, 10, false, false, 2}};
}

inline std::vector<std::vector<Variant>> NumberRows() {
    return {{Variant(7), Variant(2.5), Variant(rtl::DoubleToCurr(1234.5)), Variant(AnsiString("12,34"))}};
}

// A number editor over that one row; each suite creates, places and binds it in its own SetUp.
class NumberEditorTest : public BoundEditorTest<editors::TDBNumberEditEh> {
protected:
    NumberEditorTest() : BoundEditorTest(NumberCols(), NumberRows()) {}
    // Types into an emptied editor.
    void TypeFresh(const std::string& Keys) {
        Focus(Edit);
        Edit->SelectAll();
        Key(ui::VK_DELETE);
        Type(Keys);
    }
};

}  // namespace editorstest
