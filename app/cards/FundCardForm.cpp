/*
 * Builds the fund card shared by the collection and personal-fund cards and runs its three pages:
 * the source row, the inventories, and the transfers. Only the shown page's lists are open,
 * through ShowPageQueries. Leaving the main page first posts a new source so the other pages have
 * a source for their rows. Saving posts the source and the fund inventory, and the close handler
 * cancels both unless the card was saved.
 */
#include "app/cards/FundCardForm.h"

#include <iterator>
#include <utility>

#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/cards/CollectionFormUnit.h"
#include "app/common/FormBuild.h"
#include "app/cards/OpisFormUnit.h"
#include "app/cards/PersonFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "framework/ui/Dialogs.h"
#include "data/components/Uni.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

namespace {

const TComboItem Ownerships[] = {
    {u8"Гос. федеральная", 1}, {u8"Гос. субъекта федерации", 2}, {u8"Муниципальная", 3}, {u8"Негосударственная", 4}};
const TComboItem FormsOfReceipt[] = {{u8"1. Полная", 1}, {u8"2.1 Повидовая", 2}, {u8"2.2 Групповая", 3}};
// The inventories' kinds as the card's journal of inventories shows them (3 has no text).
const char8_t* const OpisKinds[] = {u8"упр.",   u8"л/с", u8"",    u8"кино-",     u8"фото-",       u8"фоно-",
                                    u8"видео-", u8"НТД", u8"МЧД", u8"коллекция", u8"личные фонды"};

// Closes Query, or opens it when it is closed; a query that is already open is left as it is and
// is not read again.
void ShowQuery(VUdeVizov* Query, bool Open) {
    if (!Open)
        Query->Close();
    else if (!Query->Active())
        DBMod->ReadWaiting([&] { Query->Open(); });
}

}  // namespace

// Texts supplies the captions and decides whether the kind column appears; the derived card's
// constructor adds the main group's editors after this one runs.
TFundCardForm::TFundCardForm(rtl::TComponent* Owner, const TFundCardTexts& Texts)
    : TCardForm(Owner, Texts.Caption, Texts.HelpTopic) {
    SetClientWidth(620);
    SetClientHeight(472);
    FCardSource = DBMod->srcSources.get();

    cbCurator =
        AddLookup(this, "cbCurator", "curator_id", u8"Куратор", {.LabelLeft = 8, .Left = 70, .Top = 8, .Width = 220},
                  DBMod->srcUsers.get(), "user_id", "user_name");

    // Pages are added in the order main, inventories, transfer, and ActivePageIndex is compared
    // with fpMain, fpOpisi and fpTransfer, so those constants must keep this order.
    PageControl1 = Make<ui::TPageControl>(this, "PageControl1", 8, 36, 604, 394);
    tshMain = CardPage(PageControl1, "tshMain", u8"Общая информация");
    // Created on the card and then moved onto its page; AddText, AddOwnership and the other
    // helpers place their editors on gbMain.
    gbMain = AddGroup("gbMain", Texts.MainGroup, 6, 6, 584, 330);
    gbMain->SetParent(tshMain);

    tshOpisi = CardPage(PageControl1, "tshOpisi", u8"Описи");
    gbOpisFond = AddGroup("gbOpisFond", Texts.OpisFondGroup, 6, 6, 584, 140);
    gbOpisFond->SetParent(tshOpisi);
    grOpisFond = CardGrid(gbOpisFond, "grOpisFond", DBMod->srcOpisFond.get(), 10, 20, 564, 110, {cgFitColumns});
    AddColumn(grOpisFond, "opis_num", u8"№ описи", 60);
    grOpisFond->Columns()->Items(0)->SetMinWidth(50);
    grOpisFond->Columns()->Items(0)->SetMaxWidth(75);
    AddColumn(grOpisFond, "opis_name", Texts.OpisName, 480);

    gbOpisi = AddGroup("gbOpisi", u8"Журнал описей", 6, 152, 584, 206);
    gbOpisi->SetParent(tshOpisi);
    btnAdd = Make<ui::TButton>(gbOpisi, "btnAdd", 10, 20, 90, 25);
    btnAdd->SetCaption(T(u8"Добавить"));
    btnAdd->OnClick = [this](rtl::TObject* Sender) { btnAddClick(Sender); };
    btnDelOpis = Make<ui::TButton>(gbOpisi, "btnDelOpis", 106, 20, 90, 25);
    btnDelOpis->SetCaption(T(u8"Удалить"));
    btnDelOpis->OnClick = [this](rtl::TObject* Sender) { btnDelOpisClick(Sender); };
    grOpisi =
        CardGrid(gbOpisi, "grOpisi", DBMod->srcOpisi.get(), 10, 50, 564, 146, {cgReadOnly, cgMultiTitle, cgFitColumns});
    AddColumn(grOpisi, "num", u8"№ п/п", 0);
    // The kind column shows the OpisKinds text for the stored number: entry i gets key i + 1, so
    // key 10 shows "коллекция", the kind the collection card's OpisKind gives.
    if (Texts.OpisKindColumn) {
        AddColumn(grOpisi, "kind_id", u8"Вид", 80);
        grid::TColumnEh* kind = grOpisi->Columns()->Items(grOpisi->Columns()->Count() - 1);
        kind->SetAlignment(db::taLeftJustify);
        for (size_t i = 0; i < std::size(OpisKinds); ++i) {
            kind->PickList()->Add(T(OpisKinds[i]));
            kind->KeyList()->Add(std::to_string(i + 1));
        }
    }
    AddColumn(grOpisi, "units_count", u8"Кол-во дел", 60);
    AddColumn(grOpisi, "year_from", u8"Нач. год", 50);
    AddColumn(grOpisi, "year_to", u8"Кон. год", 50);
    AddColumn(grOpisi, "epmk_date", u8"ЭПМК|Дата прот.", 75);
    AddColumn(grOpisi, "epmk_num", u8"ЭПМК|№ прот.", 60);
    AddColumn(grOpisi, "result_id", u8"ЭПМК|Результат", 70);
    grOpisi->OnDblClick = [this](rtl::TObject* Sender) { grOpisiDblClick(Sender); };

    tshTransfer = CardPage(PageControl1, "tshTransfer", u8"Передача");
    btnAddTransfer = Make<ui::TButton>(tshTransfer, "btnAddTransfer", 6, 6, 90, 25);
    btnAddTransfer->SetCaption(T(u8"Добавить"));
    btnAddTransfer->OnClick = [this](rtl::TObject* Sender) { btnAddTransferClick(Sender); };
    btnDelTransfer = Make<ui::TButton>(tshTransfer, "btnDelTransfer", 102, 6, 90, 25);
    btnDelTransfer->SetCaption(T(u8"Удалить"));
    btnDelTransfer->OnClick = [this](rtl::TObject* Sender) { btnDelTransferClick(Sender); };
    grTransfer = CardGrid(tshTransfer, "grTransfer", DBMod->srcTransfer.get(), 6, 36, 584, 322,
                          {cgReadOnly, cgMultiTitle, cgFitColumns});
    AddColumn(grTransfer, "num", u8"№ п/п", 0);
    AddColumn(grTransfer, "receipt_date", u8"Дата пост.", 75);
    AddColumn(grTransfer, "act_date", u8"Дата акта", 75);
    AddColumn(grTransfer, "act_num", u8"№ акта", 60);
    AddColumn(grTransfer, "note_dates", Texts.NoteDates, 220);
    AddColumn(grTransfer, "units_count", u8"Количество|ед. хр.", 65);
    AddColumn(grTransfer, "docs_count", u8"Количество|док-ов", 65);
    grTransfer->OnDblClick = [this](rtl::TObject* Sender) { grTransferDblClick(Sender); };

    // The card opens on the main page. OnChanging can refuse a switch before it happens, and
    // OnChange opens the new page's lists afterwards.
    PageControl1->SetActivePageIndex(fpMain);
    PageControl1->OnChanging = [this](rtl::TObject* Sender, bool& Allow) { PageControl1Changing(Sender, Allow); };
    PageControl1->OnChange = [this](rtl::TObject* Sender) { PageControl1Change(Sender); };

    // This card has no file buttons. The save button's click goes to btnOkClick, so CheckOnSave
    // decides whether the required fields are checked.
    MakeButtons(440, false);
    btnSave->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    // The card's closing rule (the source's edits) and then the fund inventory's.
    OnClose = [this, source = std::move(OnClose)](rtl::TObject* Sender, ui::TCloseAction& Action) {
        // The base's close handler, taken over by move, runs first; CardClosed then cancels the
        // fund inventory's edits and closes the lists.
        source(Sender, Action);
        CardClosed();
    };
}

void TFundCardForm::AddColumn(grid::TDBGridEh* Grid, const char* Field, const char8_t* Title, int Width) {
    grid::TColumnEh* column = Grid->Columns()->Add();
    column->SetFieldName(rtl::AnsiToWide(Field));
    column->Title()->SetCaption(T(Title));
    // The grid fits its columns to its width in these proportions; 0 is a hidden column.
    if (Width > 0)
        column->SetWidth(Width);
    else
        column->SetVisible(false);
}

editors::TDBEditEh* TFundCardForm::AddText(const char* Name, const char* Field, const char8_t* Label, int Top,
                                           int Width) {
    return AddEditor<editors::TDBEditEh>(gbMain, Name, Field, Label,
                                         {.LabelLeft = LabelLeft, .Left = EditLeft, .Top = Top, .Width = Width});
}

editors::TDBComboBoxEh* TFundCardForm::AddOwnership(int Top) {
    return cbOwnership = AddCombo(gbMain, "cbOwnership", "ownership", u8"Форма собств-ти",
                                  {.LabelLeft = LabelLeft, .Left = EditLeft, .Top = Top, .Width = 220}, Ownerships);
}

// The box is kept in cbFormRecieve so a card can pass it to Require, as the collection card does.
editors::TDBComboBoxEh* TFundCardForm::AddFormRecieve(int Top) {
    return cbFormRecieve =
               AddCombo(gbMain, "cbFormRecieve", "form_recieve", u8"Форма приёма",
                        {.LabelLeft = LabelLeft, .Left = EditLeft, .Top = Top, .Width = 220}, FormsOfReceipt);
}

// The rubric editor is read-only and bound to no field. Its text is set when the card shows and by
// the ellipsis button, which also writes rubric_id.
void TFundCardForm::AddRubric(int Top) {
    CardLabel(gbMain, u8"Рубрика", LabelLeft, Top);
    edRubric = Make<editors::TDBEditEh>(this, gbMain, "edRubric", EditLeft, Top, EditWidth, 21);
    edRubric->SetReadOnly(true);
    editors::TEditButtonEh* button = edRubric->EditButtons()->Add();
    button->SetStyle(editors::ebsEllipsisEh);
    button->SetVisible(true);
    button->OnClick = [this](rtl::TObject* Sender, bool& Handled) { edRubricEditButtons0Click(Sender, Handled); };
}

// Makes the editor a multi-line box of Height pixels, with wrapped words and Enter taken as a new
// line.
void TFundCardForm::MakeMultiLine(editors::TDBEditEh* Editor, int Height) {
    Editor->SetAutoSize(false);
    Editor->SetWordWrap(true);
    Editor->SetWantReturns(true);
    Editor->SetHeight(Height);
}

// A new source has no id until its row is posted, when it gets its number.
bool TFundCardForm::IsNewSource() const { return CardQuery()->FieldByName("id")->IsNull(); }

// Each showing starts on the main page with every list closed. It makes this source the context (0
// for a new one) and shows its rubric's text.
void TFundCardForm::CardShow() {
    PageControl1->SetActivePageIndex(fpMain);
    ShowPageQueries(fpMain);
    DBMod->SetSource(IsNewSource() ? 0 : CardQuery()->FieldByName("id")->AsInteger());
    AnsiString rubric;
    DBMod->GetRubricText(rubric);
    edRubric->SetText(rubric);
}

// At most one page's lists are open: for fpOpisi, zOpisi and zOpisFond open and zTransfer closes;
// for fpMain, all three close.
void TFundCardForm::ShowPageQueries(int Page) {
    ShowQuery(DBMod->zOpisi.get(), Page == fpOpisi);
    ShowQuery(DBMod->zOpisFond.get(), Page == fpOpisi);
    ShowQuery(DBMod->zTransfer.get(), Page == fpTransfer);
}

// Posts the source row first, then the fund inventory row typed on the inventories page.
void TFundCardForm::SaveCard() {
    DBMod->PostIfEditing(DBMod->zSources.get());
    DBMod->PostIfEditing(DBMod->zOpisFond.get());
}

// Every list except Refused is read again; Refused already shows what is stored.
void TFundCardForm::ShowStoredLists(VUdeVizov* Refused) {
    for (VUdeVizov* q : {DBMod->zOpisFond.get(), DBMod->zOpisi.get(), DBMod->zTransfer.get()})
        if (q != Refused) DBMod->ReadStoredLists({q});
    // The rubric's edit reads no field: it follows the row as it now stands.
    AnsiString rubric;
    DBMod->GetRubricText(rubric);
    edRubric->SetText(rubric);
}

// When CheckOnSave is false, as on the collection card, the save goes ahead without the required
// check.
void TFundCardForm::btnOkClick(rtl::TObject*) {
    if (CheckOnSave() && !CheckRequiredFields()) return;
    SaveAndClose();
}

bool TFundCardForm::HasPendingEdits() const {
    return IsEditing(DBMod->zSources.get()) || IsEditing(DBMod->zOpisFond.get());
}

// Only a close not ended by OK cancels. The query is closed whenever the inventories page was not
// shown, hence the Active test. Afterwards every list closes, as on the main page.
void TFundCardForm::CardClosed() {
    VUdeVizov* fund = DBMod->zOpisFond.get();
    if (ModalResult() != ui::mrOk && fund->Active() && IsEditing(fund)) fund->Cancel();
    ShowPageQueries(fpMain);
}

// Runs before the page changes. Everything goes through SaveOnCard, so a refused or failed post
// keeps the current page.
void TFundCardForm::PageControl1Changing(rtl::TObject*, bool& AllowChange) {
    // A refused save keeps the page, and the user's click ends.
    const TSaveOutcome saved = SaveOnCard([&] {
        // The fund inventory's query closes with its page: what is typed there is posted first.
        if (PageControl1->ActivePageIndex() == fpOpisi) DBMod->PostIfEditing(DBMod->zOpisFond.get());
        if (!IsNewSource()) return;
        // A missing value keeps the page without saving. SaveOnCard then answers srSaved, and the
        // early return below leaves AllowChange false.
        if (!CheckRequiredFields()) {
            AllowChange = false;
            return;
        }
        // The source gets its number and becomes the source context of the other pages.
        DBMod->PostIfEditing(DBMod->zSources.get());
    });
    if (saved.Result == srSaved) return;
    AllowChange = false;
    if (saved.Result == srChanged) ShowStoredElsewhere(saved.Query);
    // Only a deletion of the source itself closes the card, as cancelled; a deleted fund inventory
    // leaves the card open on its page.
    if (saved.Result == srDeleted && saved.Query == CardQuery()) SetModalResult(ui::mrCancel);
}

// After the switch, the kind filter is cleared and only the new page's lists are opened.
void TFundCardForm::PageControl1Change(rtl::TObject*) {
    DBMod->SetKind(0);
    ShowPageQueries(PageControl1->ActivePageIndex());
}

// A cancelled pick changes nothing. Otherwise the text and rubric_id are set, and the source row
// is put into edit mode first when it is not already editing.
void TFundCardForm::edRubricEditButtons0Click(rtl::TObject*, bool& Handled) {
    Handled = true;
    if (BranchSelectionForm->ShowModal() != ui::mrOk) return;
    edRubric->SetText(BranchSelectionForm->FBranchText);
    VUdeVizov* q = DBMod->zSources.get();
    if (!IsEditing(q)) q->Edit();
    q->FieldByName("rubric_id")->SetAsInteger(BranchSelectionForm->FBranchId);
}

// Creates a new inventory of the card's kind. When NewOpis leaves kind_id null or 0, the card's
// OpisKind fills it (10 on the collection card).
void TFundCardForm::btnAddClick(rtl::TObject*) {
    DBMod->NewOpis(OpisKind(), 0);
    // The kind filter is cleared on the card's pages: the card's own kind stands in for it.
    db::TField* kind = DBMod->zOpisi->FieldByName("kind_id");
    if (kind->IsNull() || kind->AsInteger() == 0) kind->SetAsInteger(OpisKind());
    OpisForm->ShowModal();
}

void TFundCardForm::btnDelOpisClick(rtl::TObject*) {
    DeleteAsked(DBMod->zOpisi.get(), [] { DBMod->zOpisi->Delete(); });
}

void TFundCardForm::grOpisiDblClick(rtl::TObject*) {
    VUdeVizov* q = DBMod->zOpisi.get();
    if (q->Active() && !q->IsEmpty()) OpisForm->ShowModal();
}

void TFundCardForm::btnAddTransferClick(rtl::TObject*) { AddTransfer(0, false); }

// As the transfers journal deletes: the links to the inventories go too, and the inventories are
// offered again.
void TFundCardForm::btnDelTransferClick(rtl::TObject*) {
    DeleteAsked(DBMod->zTransfer.get(), [] { DBMod->DeleteTransfer(); });
}

// The card its kind names: a transfer of described documents of this source opens in its own card.
void TFundCardForm::grTransferDblClick(rtl::TObject*) { OpenTransfer(); }

// Does nothing on a closed or empty query; Delete runs only when the user answers Yes.
void TFundCardForm::DeleteAsked(VUdeVizov* Query, const std::function<void()>& Delete) {
    if (!Query->Active() || Query->IsEmpty()) return;
    if (ui::MessageBox(T(u8"Действительно удалить запись?"), T(u8"Внимание! Удаление записи"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES)
        Delete();
}

// Kind 2 gives the collection card and 3 the personal-fund card; any other kind has no card.
TFundCardForm* FundCardOf(int32_t SourceKind) {
    switch (SourceKind) {
        case 2: return CollectionForm;
        case 3: return PersonForm;
        default: return nullptr;
    }
}

// A kind with no card returns mrNone before any row is made; otherwise the new source row is made
// and the card's modal result is returned.
int AddFundSource(int32_t Kind) {
    TFundCardForm* card = FundCardOf(Kind);
    if (!card) return ui::mrNone;
    DBMod->NewSource(Kind);
    return card->ShowModal();
}

// Opens the card for the current source row by its sourcekind_id. No row, a null kind (read as 0),
// or a kind without a card gives mrNone.
int OpenFundSource() {
    VUdeVizov* q = DBMod->zSources.get();
    if (!q->Active() || q->IsEmpty()) return ui::mrNone;
    db::TField* kind = q->FieldByName("sourcekind_id");
    TFundCardForm* card = FundCardOf(kind->IsNull() ? 0 : kind->AsInteger());
    return card ? card->ShowModal() : ui::mrNone;
}

}  // namespace app
