#include "app/pickers/SourceSelectFormUnit.h"

#include <utility>

#include "app/data/DBModUnit.h"
#include "app/common/FormBuild.h"
#include "controls/grid/DBGridEh.h"
#include "data/components/Uni.h"

namespace app {

TSourceSelectForm* SourceSelectForm = nullptr;

// Builds the source picker over the data module's sources (DBMod must exist); a double click or
// "Выбрать" picks the row under the cursor. The sources are opened on show when closed, and
// closed again on close.
TSourceSelectForm::TSourceSelectForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpSourcePicker);
    SetName("SourceSelectForm");
    SetCaption(T(u8"Выбор источника"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(400);

    Panel1 = rtl::Create<ui::TPanel>(this);
    Panel1->SetName("Panel1");
    Panel1->SetAlign(ui::alTop);
    Panel1->SetHeight(35);
    Panel1->SetCaption("");
    Panel1->SetParent(this);
    edSearch = Make<ui::TEdit>(Panel1, "edSearch", 8, 7, 300, 21);

    using namespace grid;
    grSource = Make<TDBGridEh>(this, "grSource", 8, 43, 544, 310);
    grSource->SetFlat(true);
    grSource->SetAutoFitColWidths(true);
    grSource->SetReadOnly(true);
    grSource->SetOptions(
        {dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgCancelOnExit});
    static const std::pair<const char*, const char8_t*> Columns[] = {
        {"id", u8"№ п/п"}, {"source_name", u8"Наименование"}, {"fund_num", u8"№ фонда"}};
    for (const auto& [field, title] : Columns) {
        TColumnEh* column = grSource->Columns()->Add();
        column->SetFieldName(rtl::AnsiToWide(field));
        column->Title()->SetCaption(T(title));
    }
    grSource->Columns()->Items(0)->SetMaxWidth(60);
    grSource->SetDataSource(DBMod->srcSources.get());
    grSource->OnDblClick = [this](rtl::TObject* Sender) { grSourceDblClick(Sender); };

    btnSelect = Make<ui::TButton>(this, "btnSelect", 462, 365, 90, 25);
    btnSelect->SetCaption(T(u8"Выбрать"));
    btnSelect->SetModalResult(ui::mrOk);

    // Enter on the list picks its row as a double click does ("Выбрать" keeps the pick it has, so
    // it is not the default button); Escape closes with nothing picked.
    SetKeyPreview(true);
    OnKeyDown = [this](rtl::TObject*, uint16_t& Key, ui::TShiftState Shift) {
        if (!Shift.Empty()) return;
        if (Key == ui::VK_RETURN && ActiveControl() == grSource) {
            Key = 0;
            grSourceDblClick(grSource);
        } else if (Key == ui::VK_ESCAPE) {
            Key = 0;
            SetModalResult(ui::mrCancel);
        }
    };

    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    OnClose = [this](rtl::TObject* Sender, ui::TCloseAction& Action) { FormClose(Sender, Action); };
}

TSourceSelectForm::~TSourceSelectForm() { grSource->SetDataSource(nullptr); }

void TSourceSelectForm::FormShow(rtl::TObject*) {
    VUdeVizov* q = DBMod->zSources.get();
    FOpened = !q->Active();
    // With the sources journal's filter in force.
    if (FOpened) DBMod->OpenWaiting(q);
}

void TSourceSelectForm::grSourceDblClick(rtl::TObject*) {
    VUdeVizov* q = DBMod->zSources.get();
    if (!q->Active() || q->IsEmpty()) return;
    db::TField* id = grSource->Columns()->Items(0)->Field();
    db::TField* name = grSource->Columns()->Items(1)->Field();
    FSourceName = name->AsString();
    FSourceId = id->IsNull() ? 0 : id->AsInteger();
    SetModalResult(ui::mrOk);
}

void TSourceSelectForm::FormClose(rtl::TObject*, ui::TCloseAction&) {
    // The sources journal behind keeps its rows: only a query the picker opened is closed.
    if (std::exchange(FOpened, false)) DBMod->zSources->Close();
}

}  // namespace app
