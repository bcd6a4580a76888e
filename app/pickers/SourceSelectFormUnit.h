// The source picker: the sources journal's rows, from which one source is picked by a double click.
// No command of the program shows it.
#pragma once

#include <cstdint>

#include "app/data/AppServices.h"
#include "controls/grid/DBGridEh_Options.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

// The source picker's help topic.
inline constexpr int HelpSourcePicker = 112;

class TSourceSelectForm : public ui::TForm {
    RTL_CLASS(TSourceSelectForm, ui::TForm)
public:
    explicit TSourceSelectForm(rtl::TComponent* Owner);
    ~TSourceSelectForm() override;

    ui::TPanel* Panel1;
    ui::TEdit* edSearch;
    grid::TDBGridEh* grSource;
    ui::TButton* btnSelect;

    // The result: the source picked by the last double click; "Выбрать" leaves both as they are.
    int32_t FSourceId = 0;
    AnsiString FSourceName;

    void FormShow(rtl::TObject* Sender);
    void grSourceDblClick(rtl::TObject* Sender);

private:
    // The picker opened the sources query itself, and closes it again.
    bool FOpened = false;
    void FormClose(rtl::TObject* Sender, ui::TCloseAction& Action);
};

extern TSourceSelectForm* SourceSelectForm;

}  // namespace app
