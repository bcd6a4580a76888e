// The inventory picker: the approved inventories of one source not yet received by a transfer,
// of which the user marks several (Ctrl+click) for a transfer of described documents.
#pragma once

#include <cstdint>

#include "app/data/DBModUnit.h"
#include "controls/grid/DBGridEh_Options.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

// The inventory picker's help topic.
inline constexpr int HelpOpisPicker = 114;

class TOpisSelectForm : public ui::TForm {
    RTL_CLASS(TOpisSelectForm, ui::TForm)
public:
    explicit TOpisSelectForm(rtl::TComponent* Owner);
    ~TOpisSelectForm() override;

    ui::TLabel* Label1;
    grid::TDBGridEh* grOpisi;
    ui::TButton* btnOk;
    // The picker's own query of the offered inventories, on the data module's connection.
    rtl::TOwnedPtr<VUdeVizov> zOpSelect;
    rtl::TOwnedPtr<TUniDataSource> srcOpTransfer;

    // Set by the caller before showing: whose inventories are offered.
    int32_t FSourceId = 0;
    // The result on OK: the ids of the marked inventories joined with ", "; empty when none.
    AnsiString FSelectedIds;

    void FormShow(rtl::TObject* Sender);
    void btnOkClick(rtl::TObject* Sender);
};

extern TOpisSelectForm* OpisSelectForm;

}  // namespace app
