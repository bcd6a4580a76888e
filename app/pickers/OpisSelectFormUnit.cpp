#include "app/pickers/OpisSelectFormUnit.h"

#include "app/common/FormBuild.h"
#include "controls/grid/DBGridEh.h"
#include "data/components/Uni.h"

namespace app {

TOpisSelectForm* OpisSelectForm = nullptr;

// Builds the inventory picker: its own query of the accepted inventories not yet transferred of the
// source in FSourceId, shown in a grid where Ctrl+click marks several. Opens on show, closes on
// close; the form stays hidden until shown.
TOpisSelectForm::TOpisSelectForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpOpisPicker);
    SetName("OpisSelectForm");
    SetCaption(T(u8"Выбор описей"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(360);

    zOpSelect.reset(rtl::Create<VUdeVizov>(nullptr));
    zOpSelect->SetConnection(DBMod->zServer.get());
    zOpSelect->SetSQL("SELECT * FROM opisi WHERE source_id = :source AND result_id = 1 AND transfered = 0");
    zOpSelect->SpecificOptions()->Add("SQLite.FetchAll=True");
    zOpSelect->SetReadOnly(true);
    srcOpTransfer.reset(rtl::Create<TUniDataSource>(nullptr));
    srcOpTransfer->SetDataSet(zOpSelect.get());

    Label1 = MakeLabel(this, T(u8"Удерживайте нажатой клавишу Ctrl, чтобы выбрать несколько описей"), 8, 8, "Label1");

    using namespace grid;
    grOpisi = Make<TDBGridEh>(this, "grOpisi", 8, 28, 544, 286);
    grOpisi->SetFlat(true);
    grOpisi->SetAutoFitColWidths(true);
    grOpisi->SetReadOnly(true);
    grOpisi->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                         dgMultiSelect, dgCancelOnExit});
    // Only marked rows are a pick: a select-all or a block of cells would show a choice the result
    // does not hold.
    grOpisi->SetAllowedSelections({gstRecordBookmarks});
    static const std::pair<const char*, const char8_t*> Columns[] = {{"num", u8"№ п/п"},
                                                                     {"reg_date", u8"Дата рег."},
                                                                     {"epmk_date", u8"Дата ЭПМК"},
                                                                     {"epmk_num", u8"№ прот."},
                                                                     {"year_from", u8"Нач. год"},
                                                                     {"year_to", u8"Кон. год"},
                                                                     {"units_count", u8"Кол-во дел"}};
    for (const auto& [field, title] : Columns) {
        TColumnEh* column = grOpisi->Columns()->Add();
        column->SetFieldName(rtl::AnsiToWide(field));
        column->Title()->SetCaption(T(title));
    }
    grOpisi->SetDataSource(srcOpTransfer.get());

    btnOk = Make<ui::TButton>(this, "btnOk", 462, 326, 90, 25);
    btnOk->SetCaption(T(u8"Готово"));
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };

    // No cancel button: Escape closes the picker as its close box does.
    SetKeyPreview(true);
    OnKeyDown = [this](rtl::TObject*, uint16_t& Key, ui::TShiftState Shift) {
        if (Key != ui::VK_ESCAPE || !Shift.Empty()) return;
        Key = 0;
        SetModalResult(ui::mrCancel);
    };

    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    // Closed any other way the picker gives nothing and lets its rows go.
    OnClose = [this](rtl::TObject*, ui::TCloseAction&) { zOpSelect->Close(); };
}

TOpisSelectForm::~TOpisSelectForm() {
    // The grid is freed with the form, after the members it points at.
    grOpisi->SetDataSource(nullptr);
}

void TOpisSelectForm::FormShow(rtl::TObject*) {
    FSelectedIds.clear();
    zOpSelect->Close();
    zOpSelect->Params()->Items(0)->SetAsInteger(FSourceId);
    DBMod->OpenWaiting(zOpSelect.get());
}

void TOpisSelectForm::btnOkClick(rtl::TObject*) {
    AnsiString ids;
    grid::TBookmarkListEh* rows = grOpisi->SelectedRecords();
    zOpSelect->DisableControls();
    rtl::TryFinally(
        [&] {
            for (int i = 0; i < rows->Count(); ++i) {
                zOpSelect->GotoBookmark(rows->Items(i));
                if (!ids.empty()) ids += ", ";
                ids += std::to_string(zOpSelect->Fields()[0]->AsInteger());
            }
        },
        [&] { zOpSelect->EnableControls(); });
    FSelectedIds = ids;
    zOpSelect->Close();
    SetModalResult(ui::mrOk);
}

}  // namespace app
