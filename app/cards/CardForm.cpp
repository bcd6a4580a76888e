/*
 * Carries out what every card shares: the required-field check and its message, the builders for
 * groups, editors, pages and grids, the save path and the closing rule. A save runs
 * CheckRequiredFields, then SaveCard through SaveOnCard, which turns another user's change or
 * delete into a message and an outcome. Only srSaved removes the files detached on this visit and
 * closes the card with OK. Any other close cancels the pending edits of CardQuery and removes the
 * files attached on this visit. FAttached and FDetached are cleared on each show, after a
 * successful save, and on any other close.
 */
#include "app/cards/CardForm.h"

#include "app/common/AppAssert.h"
#include "app/common/FormBuild.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/ComCtrls.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

// The labels are joined in order, so a missing source and date give "Источник, Дата рег.". The
// message appears only when at least one field is missing.
bool CheckRequired(const std::vector<TRequiredField>& Fields) {
    AnsiString missing;
    for (const auto& [empty, label] : Fields) {
        if (!empty) continue;
        if (!missing.empty()) missing += ", ";
        missing += T(label);
    }
    if (missing.empty()) return true;
    ui::MessageBox(T(u8"Заполните, пожалуйста, следующие поля: ") + missing, T(u8"Не заполнены обязательные поля"),
                   ui::MB_OK | ui::MB_ICONINFORMATION);
    return false;
}

// Every card is a dialog. OnShow and OnClose go to the members here, and those call the card's own
// CardShow and SaveCard through the save path.
TCardForm::TCardForm(rtl::TComponent* Owner, const char8_t* Caption, int HelpTopic, ui::TPosition Position)
    : ui::TForm(Owner) {
    SetCaption(T(Caption));
    SetHelpContext(HelpTopic);
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(Position);
    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    OnClose = [this](rtl::TObject* Sender, ui::TCloseAction& Action) { FormClose(Sender, Action); };
}

// FRequired pairs each editor with its label. Date and number editors are judged by their value,
// and all others by their text.
bool TCardForm::CheckRequiredFields() {
    std::vector<TRequiredField> fields;
    for (const auto& [editor, label] : FRequired) {
        // Casting to the custom base classes catches every date and number editor derived from
        // them.
        const bool valued = dynamic_cast<editors::TCustomDBDateTimeEditEh*>(editor) ||
                            dynamic_cast<editors::TCustomDBNumberEditEh*>(editor);
        // An empty date's text is its mask, not an empty text: its value tells.
        fields.push_back({valued ? editor->Value().IsNull() : editor->Text().empty(), label});
    }
    return CheckRequired(fields);
}

ui::TGroupBox* TCardForm::AddGroup(const char* Name, const char8_t* Caption, int Left, int Top, int Width, int Height,
                                   ui::TWinControl* Parent) {
    // The form owns the group in every case. A null Parent places the group on the form itself.
    auto* g = Make<ui::TGroupBox>(this, Parent ? Parent : this, Name, Left, Top, Width, Height);
    g->SetCaption(T(Caption));
    return g;
}

editors::TDBComboBoxEh* TCardForm::AddCombo(ui::TWinControl* Parent, const char* Name, const char* Field,
                                            const char8_t* Label, TEditorPlace Place,
                                            std::span<const TComboItem> Items) {
    // The label is optional. A null label gives an editor with no caption, and otherwise the
    // caption sits at LabelLeft on the editor's Top.
    if (Label) CardLabel(Parent, Label, Place.LabelLeft, Place.Top);
    return CardCombo(Parent, Name, FCardSource, Field, Place.Left, Place.Top, Place.Width, Items);
}

editors::TDBComboBoxEh* CardCombo(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, const char* Field,
                                  int Left, int Top, int Width, std::span<const TComboItem> Items) {
    auto* c = CardEditor<editors::TDBComboBoxEh>(Parent, Name, Source, Field, Left, Top, Width);
    for (const TComboItem& i : Items) {
        c->Items()->Add(T(i.Text));
        c->KeyItems()->Add(std::to_string(i.Key));
    }
    APP_ASSERT(c->Items()->Count() == c->KeyItems()->Count(), "every combo text has its stored code");
    return c;
}

ui::TTabSheet* CardPage(ui::TPageControl* Pages, const char* Name, const char8_t* Caption) {
    // Owned by the owner of Pages, so the page is freed together with the form.
    auto* sheet = rtl::Create<ui::TTabSheet>(Pages->Owner());
    sheet->SetName(Name);
    sheet->SetCaption(T(Caption));
    sheet->SetPageControl(Pages);
    return sheet;
}

grid::TDBGridEh* CardGrid(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, int Left, int Top,
                          int Width, int Height, TCardGridOptions Options) {
    using namespace grid;
    auto* g = Make<TDBGridEh>(FormOf(Parent), Parent, Name, Left, Top, Width, Height);
    g->SetFlat(true);
    if (Options.Contains(cgFitColumns)) g->SetAutoFitColWidths(true);
    if (Options.Contains(cgMultiTitle)) g->SetUseMultiTitle(true);
    // The read-only set replaces the grid's options outright and includes dgRowSelect, so a click
    // selects the whole row.
    if (Options.Contains(cgReadOnly)) {
        g->SetReadOnly(true);
        g->SetOptions(
            {dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgCancelOnExit});
    }
    g->SetDataSource(Source);
    return g;
}

grid::TDBLookupComboboxEh* TCardForm::AddLookup(ui::TWinControl* Parent, const char* Name, const char* Field,
                                                const char8_t* Label, TEditorPlace Place, db::TDataSource* List,
                                                const char* KeyField, const char* ListField) {
    auto* c = AddEditor<grid::TDBLookupComboboxEh>(Parent, Name, Field, Label, Place);
    c->SetListSource(List);
    c->SetKeyField(KeyField);
    c->SetListField(ListField);
    return c;
}

grid::TDBLookupComboboxEh* TCardForm::AddSourceLookup(ui::TWinControl* Parent, const char8_t* Label,
                                                      TEditorPlace Place) {
    // Every source lookup is named cbSource, binds source_id and shows source_name from
    // srcLSources.
    return AddLookup(Parent, "cbSource", "source_id", Label, Place, DBMod->srcLSources.get(), "id", "source_name");
}

void TCardForm::MakeButtons(int Top, bool Files) {
    if (Files) {
        // The file buttons sit at the left edge. ShowFileButtons sets btnFile's click handler
        // later.
        btnFile = Make<ui::TButton>(this, "btnFile", 8, Top, 120, 25);
        btnFile->SetCaption(T(u8"Файл"));
        btnDetachFile = Make<ui::TSpeedButton>(this, "btnDetachFile", 132, Top, 25, 25);
        btnDetachFile->SetCaption("X");
        btnDetachFile->SetHint(T(u8"Удалить файл"));
        btnDetachFile->SetShowHint(true);
        btnDetachFile->OnClick = [this](rtl::TObject* Sender) { btnDetachFileClick(Sender); };
    }
    // Made left to right, so that Tab meets them as they stand.
    const int right = ClientWidth() - 8;
    // No modal result of its own: the card closes with OK only once the row is posted.
    btnSave = Make<ui::TButton>(this, "btnSave", right - 186, Top, 90, 25);
    btnSave->SetCaption(T(u8"Сохранить"));
    btnSave->OnClick = [this](rtl::TObject* Sender) { btnSaveClick(Sender); };
    // With a client width of 560, right is 552, so save spans 366 to 456 and close spans 462 to
    // 552.
    btnCancel = Make<ui::TButton>(this, "btnCancel", right - 90, Top, 90, 25);
    btnCancel->SetCaption(T(u8"Закрыть"));
    // Esc and "Закрыть" close with Cancel; the closing rule cancels the edits.
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);
    btnCancel->OnClick = [this](rtl::TObject* Sender) { btnCancelClick(Sender); };
}

void TCardForm::FormShow(rtl::TObject*) {
    // Cleared first, so one visit never carries the previous visit's file ids.
    FAttached.clear();
    FDetached.clear();
    // The journal's row is as the journal read it: the card shows what is stored now.
    if (!ShowStoredOnOpen(this, CardQuery())) return;
    // btnFile is null when MakeButtons was called with false.
    if (btnFile) SetUpFileButtons();
    CardShow();
}

// Answers false only when the row is confirmed gone, after showing the warning and posting a
// close. A read that throws shows the error and keeps the card open.
bool ShowStoredOnOpen(ui::TForm* Card, VUdeVizov* Query) {
    bool stored = true;
    try {
        stored = DBMod->ReadStored(Query);
    } catch (const rtl::Exception& e) {
        // The row as the journal read it is still worth showing.
        ui::Application()->HandleException(e);
        return true;
    }
    if (stored) return true;
    DBMod->Services().MessageBox(T(u8"Эту запись удалил другой пользователь."), T(EntryDeletedCaption),
                                 TMsgIcon::Warning);
    // Shown already: it closes as soon as its loop runs.
    ui::PostMessage(Card->Handle(), ui::WM_CLOSE);
    return false;
}

// The inner catch handles a concurrent change or delete. The outer catch takes any rtl::Exception,
// including one raised while the inner handler works.
TSaveOutcome SaveOnCard(const std::function<void()>& Save) {
    try {
        try {
            Save();
            return {srSaved, nullptr};
        } catch (const EEntryChanged& e) {
            // Nothing was written over the other user's change or delete: the card shows what is
            // stored now.
            VUdeVizov* q = e.Query();
            DBMod->Services().MessageBox(e.Message(), T(e.Deleted() ? EntryDeletedCaption : u8"Запись изменена"),
                                         TMsgIcon::Warning);
            // Without the query there is nothing to show again, so the outcome is a plain failure.
            if (!q) return {srFailed, nullptr};
            if (e.Deleted()) {
                DBMod->ForgetRow(q);
                return {srDeleted, q};
            }
            // Deleted as well meanwhile: the row went with the refresh.
            return {DBMod->ShowStored(q) ? srChanged : srDeleted, q};
        }
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
        return {srFailed, nullptr};
    }
}

void TCardForm::btnSaveClick(rtl::TObject*) {
    // A missing required value leaves the card open with nothing saved.
    if (!CheckRequiredFields()) return;
    SaveAndClose();
}

void TCardForm::SaveAndClose() {
    const TSaveOutcome saved = SaveOnCard([this] { SaveCard(); });
    switch (saved.Result) {
        case srSaved: break;
        case srChanged: ShowStoredElsewhere(saved.Query); return;
        case srDeleted:
            // The entry the card showed is gone: nothing is left for it to save.
            if (saved.Query == CardQuery()) SetModalResult(ui::mrCancel);
            return;
        case srFailed:
            // A row the query took but the database then refused (a commit refused) is no longer
            // the card's to save: the card closes as cancelled.
            if (!HasPendingEdits()) SetModalResult(ui::mrCancel);
            return;
    }
    // Detached files are removed only now, once the row that no longer points at them has been
    // saved.
    for (int32_t id : FDetached) DBMod->RemoveAttachment(id);
    FAttached.clear();
    FDetached.clear();
    // mrOk makes FormClose skip cancelling and skip removing the attached files.
    SetModalResult(ui::mrOk);
}

// If the refused query is the card's own, ShowStored has already reread it, so it is not read
// again. A false from ReadStored means the card's row is gone, and the card closes as cancelled.
void TCardForm::ShowStoredElsewhere(VUdeVizov* Refused) {
    VUdeVizov* q = CardQuery();
    bool stored = true;
    try {
        stored = Refused == q || DBMod->ReadStored(q);
        ShowStoredLists(Refused);
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
    }
    if (!stored) SetModalResult(ui::mrCancel);
}

bool TCardForm::HasPendingEdits() const { return IsEditing(CardQuery()); }

// Only sets the result. FormClose then cancels the edits and removes this visit's attached files.
void TCardForm::btnCancelClick(rtl::TObject*) { SetModalResult(ui::mrCancel); }

void TCardForm::FormClose(rtl::TObject*, ui::TCloseAction&) {
    // After a save there is nothing to undo.
    if (ModalResult() == ui::mrOk) return;
    VUdeVizov* q = CardQuery();
    if (IsEditing(q)) q->Cancel();
    // What this visit attached points at nothing now; what it detached stays attached.
    for (int32_t id : FAttached) DBMod->RemoveAttachment(id);
    FAttached.clear();
    FDetached.clear();
}

void TCardForm::SetUpFileButtons() {
    APP_ASSERT(CardQuery()->Active(), "the card's query is open while the card shows");
    db::TField* f = CardQuery()->FieldByName("file_id");
    // A null file_id, or one below 1, means the row has no file.
    ShowFileButtons(!f->IsNull() && f->AsInteger() >= 1);
}

void TCardForm::ShowFileButtons(bool HasFile) {
    // One button serves both actions: its caption and click handler follow whether a file is
    // present.
    btnFile->SetCaption(T(HasFile ? u8"Открыть файл" : u8"Прикрепить файл"));
    if (HasFile)
        btnFile->OnClick = [this](rtl::TObject* Sender) { btnFileOpenClick(Sender); };
    else
        btnFile->OnClick = [this](rtl::TObject* Sender) { btnFileAttachClick(Sender); };
    btnDetachFile->SetVisible(HasFile);
    // A row the user may only read (a curator's approved inventory) takes no file and loses none.
    const bool writable = CardQuery()->CanModify();
    // A file already on a read-only row can still be opened, but attaching one needs a writable
    // row.
    btnFile->SetEnabled(HasFile || writable);
    btnDetachFile->SetEnabled(writable);
}

void TCardForm::btnFileAttachClick(rtl::TObject*) {
    // Checked again at click time, whatever state the buttons show.
    if (!CardQuery()->CanModify()) return;
    bool attached = false;
    // An entry another program deleted is told of at once, as a save is, and the card closes.
    const TSaveOutcome outcome = SaveOnCard([&] { attached = DBMod->AttachFile(CardQuery()); });
    // If the card's own entry was deleted elsewhere, the card closes as cancelled, and attached
    // stays false.
    if (outcome.Result == srDeleted && outcome.Query == CardQuery()) SetModalResult(ui::mrCancel);
    if (!attached) return;
    // The id AttachFile has just set on the row, kept so that a close without saving removes it.
    FAttached.push_back(CardQuery()->FieldByName("file_id")->AsInteger());
    ShowFileButtons(true);
}

void TCardForm::btnFileOpenClick(rtl::TObject*) { DBMod->OpenAttachedFile(CardQuery()); }

void TCardForm::btnDetachFileClick(rtl::TObject*) {
    if (!CardQuery()->CanModify()) return;
    if (ui::MessageBox(T(u8"Вы действительно хотите удалить файл?"), T(u8"Пожалуйста, подтвердите удаление файла"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    db::TField* f = CardQuery()->FieldByName("file_id");
    // Read before DetachFile sets the field to 0, so the real id is kept.
    const int32_t id = f->IsNull() ? 0 : f->AsInteger();
    DBMod->DetachFile(CardQuery());
    // Only a save removes this file. A close without saving cancels the row's edit, so the file
    // stays attached.
    if (id >= 1) FDetached.push_back(id);
    ShowFileButtons(false);
}

}  // namespace app
