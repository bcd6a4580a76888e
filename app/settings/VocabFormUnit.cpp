#include "app/settings/VocabFormUnit.h"

#include "app/cards/CardEditors.h"
#include "app/common/FormBuild.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "framework/ui/Dialogs.h"
#include "data/components/Uni.h"

namespace app {

TVocabForm* VocabForm = nullptr;

namespace {

// A vocabulary's page: its list above, the editor of the current row's name below.
void MakePage(ui::TTabSheet* Page, const char* GridName, grid::TDBGridEh*& Grid, const char8_t* Label,
              const char* EditName, editors::TDBEditEh*& Edit, db::TDataSource* Source, const char* Field,
              bool Editable) {
    using namespace grid;
    Grid = Make<TDBGridEh>(FormOf(Page), Page, GridName, 8, 8, 440, 196);
    Grid->SetFlat(true);
    Grid->SetAutoFitColWidths(true);
    // The indicator stays: it marks the current row and, in the commissions' grid, a row being edited.
    TDBGridOptions options{dgIndicator, dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgCancelOnExit};
    if (Editable)
        options.Include(dgEditing);
    else
        Grid->SetReadOnly(true);
    Grid->SetOptions(options);
    Grid->Columns()->Add()->SetFieldName(rtl::AnsiToWide(Field));
    Grid->SetDataSource(Source);
    MakeLabel(Page, T(Label), 8, 212);
    Edit = CardEditor<editors::TDBEditEh>(Page, EditName, Source, Field, 8, 228, 440);
}

}  // namespace

// Builds the vocabularies dialog: a page each for the kinds of documents and the expert
// commissions, bound to the data module's sources (DBMod must exist); only "Сохранить" keeps
// pending edits. Stays hidden until shown.
TVocabForm::TVocabForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpVocab);
    SetName("VocabForm");
    SetCaption(T(u8"Справочники"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poMainFormCenter);
    SetClientWidth(480);
    SetClientHeight(334);

    PageControl1 = Make<ui::TPageControl>(this, "PageControl1", 8, 8, 464, 286);
    tshDocKinds = CardPage(PageControl1, "tshDocKinds", u8"Виды документов");
    tshEPMK = CardPage(PageControl1, "tshEPMK", u8"Экспертные комиссии");
    MakePage(tshDocKinds, "grDocKinds", grDocKinds, u8"Вид документа", "edDocKind", edDocKind, DBMod->srcDocKind.get(),
             "dockind_name", false);
    // A kind's name is one line: no horizontal scroll bar.
    grDocKinds->HorzScrollBar()->SetVisible(false);
    MakePage(tshEPMK, "grEPMK", grEPMK, u8"Название комиссии", "edComissionName", edComissionName, DBMod->srcEPMK.get(),
             "epmk_name", true);
    PageControl1->SetActivePage(tshDocKinds);
    edDocKind->OnExit = [this](rtl::TObject* Sender) { edDocKindExit(Sender); };
    edComissionName->OnExit = [this](rtl::TObject* Sender) { edComissionNameExit(Sender); };

    btnAdd = Make<ui::TButton>(this, "btnAdd", 8, 302, 90, 25);
    btnAdd->SetCaption(T(u8"Добавить"));
    btnAdd->OnClick = [this](rtl::TObject* Sender) { btnAddClick(Sender); };
    btnRemove = Make<ui::TButton>(this, "btnRemove", 104, 302, 90, 25);
    btnRemove->SetCaption(T(u8"Удалить"));
    btnRemove->OnClick = [this](rtl::TObject* Sender) { btnRemoveClick(Sender); };
    // No modal result of its own: the dialog closes with OK only once both lists are posted.
    btnOk = Make<ui::TButton>(this, "btnOk", 286, 302, 90, 25);
    btnOk->SetCaption(T(u8"Сохранить"));
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    btnClose = Make<ui::TButton>(this, "btnClose", 382, 302, 90, 25);
    btnClose->SetCaption(T(u8"Закрыть"));
    btnClose->SetCancel(true);
    btnClose->SetModalResult(ui::mrCancel);
    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    OnClose = [this](rtl::TObject* Sender, ui::TCloseAction& Action) { FormClose(Sender, Action); };
}

VUdeVizov* TVocabForm::PageQuery() const {
    return PageControl1->ActivePageIndex() == 1 ? DBMod->zEPMK.get() : DBMod->zDocKind.get();
}

void TVocabForm::FormShow(rtl::TObject*) {
    ShowingErrors([] {
        DBMod->OpenWaiting(DBMod->zDocKind.get());
        DBMod->OpenWaiting(DBMod->zEPMK.get());
    });
}

void TVocabForm::btnAddClick(rtl::TObject*) {
    VUdeVizov* q = PageQuery();
    if (!ShowingErrors([q] { q->Append(); })) return;
    editors::TDBEditEh* e = q == DBMod->zEPMK.get() ? edComissionName : edDocKind;
    if (e->CanFocus()) e->SetFocus();
}

void TVocabForm::btnRemoveClick(rtl::TObject*) {
    VUdeVizov* q = PageQuery();
    if (!q->Active() || q->IsEmpty()) return;
    if (ui::MessageBox(T(u8"Действительно удалить запись?"), T(u8"Удаление"), ui::MB_YESNO | ui::MB_ICONWARNING) !=
        ui::IDYES)
        return;
    ShowingErrors([q] { q->Delete(); });
}

void TVocabForm::edDocKindExit(rtl::TObject*) { PostOnExit(DBMod->zDocKind.get()); }

void TVocabForm::edComissionNameExit(rtl::TObject*) { PostOnExit(DBMod->zEPMK.get()); }

void TVocabForm::PostOnExit(VUdeVizov* Query) {
    // Left for "Закрыть" as well: the name is kept as it is wherever the focus goes.
    ShowingErrors([Query] { DBMod->PostIfEditing(Query); });
}

void TVocabForm::btnOkClick(rtl::TObject*) {
    const bool posted = ShowingErrors([] {
        DBMod->PostIfEditing(DBMod->zDocKind.get());
        DBMod->PostIfEditing(DBMod->zEPMK.get());
    });
    if (posted) SetModalResult(ui::mrOk);
}

void TVocabForm::FormClose(rtl::TObject*, ui::TCloseAction&) {
    if (ModalResult() == ui::mrOk) return;
    // Text typed and left with Esc or the close box, and cell edits in the commissions' grid, are
    // dropped rather than posted by whatever next touches the list.
    for (VUdeVizov* q : {DBMod->zDocKind.get(), DBMod->zEPMK.get()})
        if (IsEditing(q)) q->Cancel();
}

}  // namespace app
