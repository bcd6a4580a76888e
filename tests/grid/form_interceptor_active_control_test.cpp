// A form restored through its storage interceptor takes the stored active control, an empty one
// included.
#include <gtest/gtest.h>

#include "controls/grid/PropFilerEh.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using FormInterceptorActiveControl = DBGridTest;

TEST_F(FormInterceptorActiveControl, AStoredEmptyActiveControlLeavesTheFormWithoutOne) {
    auto* edit = rtl::Create<ui::TEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 200, 80, 20);
    Form->Show();
    Pump();
    edit->SetFocus();
    Pump();
    ASSERT_EQ(Form->ActiveControl(), edit);

    // Nothing stored for it: the interceptor keeps what the form had.
    auto kept = CreatePropertyInterceptor(Form);
    kept->AfterRestore();
    EXPECT_EQ(Form->ActiveControl(), edit);

    auto ic = CreatePropertyInterceptor(Form);
    auto* f = static_cast<TFormStoragePropertyInterceptor*>(ic.get());
    f->SetActiveControl(nullptr);
    f->AfterRestore();
    EXPECT_EQ(Form->ActiveControl(), nullptr);
}

}  // namespace
}  // namespace gridtest
