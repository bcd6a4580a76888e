// A data grid on a form of its own for the test form: a column that shows an image beside its
// text, and a lookup column whose drop-down is the column's own lookup grid with two titled
// columns, to look at both on the display backend.
#pragma once

#include <memory>

#include "controls/grid/DBGridEh.h"
#include "framework/ui/Forms.h"
#include "tests/support/memds_fixture.h"

namespace testform {

class TGridForm : public ui::TForm {
    RTL_CLASS(TGridForm, ui::TForm)
public:
    explicit TGridForm(rtl::TComponent* Owner);
    ~TGridForm() override;
    // Puts the editor on the lookup column and opens its drop-down.
    void DropDownLookup();

    grid::TDBGridEh* Grid = nullptr;

private:
    std::unique_ptr<memdstest::TFixture> FCities;
    std::unique_ptr<memdstest::TFixture> FPeople;
};

}  // namespace testform
