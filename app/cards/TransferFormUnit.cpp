/*
 * Builds the card for a transfer of described documents in code and drives its list of
 * inventories. The editors show the current row of zTransfer: FCardSource is srcTransfer, the
 * source over that query. A private read-only query, zOpTransfer, lists the inventories whose ids
 * are pasted into its &IDs macro. CardShow fills that list from the saved links, or leaves it
 * empty for a new transfer. btnSelectClick replaces the list with the picker's ids, and
 * SourceChanged clears it when the source moves away from the one they were picked for. ShowOpisi
 * totals units_count into edSum, and AddTransfer and OpenTransfer set FNewTransfer, which decides
 * whether SaveCard links the shown ids.
 */
#include "app/cards/TransferFormUnit.h"

#include "app/common/FormBuild.h"
#include "app/pickers/OpisSelectFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

// Dereferenced by AddTransfer and OpenTransfer, so the form must be created before either is
// called.
TTransferForm* TransferForm = nullptr;

namespace {

// The eleven entries carry the kind_id values 1 to 11 stored in the row, and cbKind below shows 11
// rows so that none needs scrolling.
const TComboItem TransferKinds[] = {{u8"постоянного хранения", 1},
                                    {u8"кино-", 2},
                                    {u8"фото-", 3},
                                    {u8"фоно-", 4},
                                    {u8"видео-", 5},
                                    {u8"НТД", 6},
                                    {u8"МЧД", 7},
                                    {u8"личные дела", 8},
                                    {u8"коллекции", 9},
                                    {u8"документы личного происхождения", 10},
                                    {u8"ПМХ", 11}};

}  // namespace

TTransferForm::TTransferForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка передачи описанных документов", HelpTransferCard) {
    SetName("TransferForm");
    SetClientWidth(640);
    SetClientHeight(548);
    // The card's row is zTransfer's current row, the same query CardQuery answers.
    FCardSource = DBMod->srcTransfer.get();

    cbPlan =
        AddCombo(this, "cbPlan", "plan", u8"План", {.LabelLeft = 8, .Left = 60, .Top = 8, .Width = 150}, PlanItems);

    gbMain = AddGroup("gbMain", u8"Основные сведения", 8, 36, 624, 182);
    // Shared x positions: l and e are the label and editor of the left column, l2 and e2 those of
    // the right one.
    const int l = 10, e = 150, l2 = 290, e2 = 420;
    edReceiptDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edReceiptDate", "receipt_date", u8"Дата привоза",
                                                          {.LabelLeft = l, .Left = e, .Top = 20, .Width = 100});
    edActDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edActDate", "act_date", u8"Дата и номер акта",
                                                      {.LabelLeft = l2, .Left = e2, .Top = 20, .Width = 100});
    // The act number is text ("15/2"), as the undescribed card takes it: a number editor would
    // fail on such a row whenever the journal shows it.
    edActNum =
        AddEditor<editors::TDBEditEh>(gbMain, "edActNum", "act_num", nullptr, {.Left = 526, .Top = 20, .Width = 80});
    edYearFrom = AddEditor<editors::TDBNumberEditEh>(gbMain, "edYearFrom", "year_from", u8"Годы ",
                                                     {.LabelLeft = l, .Left = e, .Top = 46, .Width = 60});
    edYearTo = AddEditor<editors::TDBNumberEditEh>(gbMain, "edYearTo", "year_to", nullptr,
                                                   {.Left = e + 66, .Top = 46, .Width = 60});
    edUnitsCount = AddEditor<editors::TDBNumberEditEh>(gbMain, "edUnitsCount", "units_count", u8"Количество дел",
                                                       {.LabelLeft = l2, .Left = e2, .Top = 46, .Width = 80});
    edUnitsCount->SetMinValue(1);
    cbSource = AddSourceLookup(gbMain, u8"Источник", {.LabelLeft = l, .Left = e, .Top = 72, .Width = 456});
    cbSource->OnExit = [this](rtl::TObject* Sender) { cbSourceExit(Sender); };
    cbSource->OnKeyValueChanged = [this](rtl::TObject*) { SourceChanged(); };
    cbKind = AddCombo(gbMain, "cbKind", "kind_id", u8"Вид документов",
                      {.LabelLeft = l, .Left = e, .Top = 98, .Width = 220}, TransferKinds);
    cbKind->DropDownBox()->Rows = 11;
    edDocsCount = AddEditor<editors::TDBNumberEditEh>(gbMain, "edDocsCount", "docs_count", u8"Количество документов",
                                                      {.LabelLeft = 390, .Left = 526, .Top = 98, .Width = 80});
    edNoteDates = AddEditor<editors::TDBEditEh>(gbMain, "edNoteDates", "note_dates", u8"Примечание по дате",
                                                {.LabelLeft = l, .Left = e, .Top = 124, .Width = 456});
    edNote = AddEditor<editors::TDBEditEh>(gbMain, "edNote", "note", u8"Примечание",
                                           {.LabelLeft = l, .Left = e, .Top = 150, .Width = 456});

    // The form owns this query rather than the data module. FetchAll reads every row when it
    // opens, as the module's own queries do, so no statement keeps stepping while the grid shows
    // the rows.
    zOpTransfer.reset(rtl::Create<VUdeVizov>(nullptr));
    zOpTransfer->SetConnection(DBMod->zServer.get());
    // &IDs is a macro, text pasted into the SQL rather than a bound parameter: ShowOpisi sets it
    // to a comma list of ids.
    zOpTransfer->SetSQL("SELECT * FROM opisi WHERE id IN (&IDs)");
    zOpTransfer->SpecificOptions()->Add("SQLite.FetchAll=True");
    zOpTransfer->SetReadOnly(true);
    srcOpTransfer.reset(rtl::Create<TUniDataSource>(nullptr));
    srcOpTransfer->SetDataSet(zOpTransfer.get());

    gbOpisi = AddGroup("gbOpisi", u8"Состав передаваемых документов", 8, 224, 624, 280);
    using namespace grid;
    grOpisTransfered = Make<TDBGridEh>(this, gbOpisi, "grOpisTransfered", l, 20, 604, 188);
    grOpisTransfered->SetFlat(true);
    grOpisTransfered->SetAutoFitColWidths(true);
    grOpisTransfered->SetReadOnly(true);
    grOpisTransfered->SetUseMultiTitle(true);
    grOpisTransfered->SetOptions(
        {dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgCancelOnExit});
    // A title containing '|' is split into two levels by the multi-title option set above, so the
    // two protocol columns share their upper caption.
    static const std::pair<const char*, const char8_t*> Columns[] = {{"num", u8"№"},
                                                                     {"reg_date", u8"Дата рег."},
                                                                     {"epmk_date", u8"Протокол ЭПМК|Дата"},
                                                                     {"epmk_num", u8"Протокол ЭПМК|№"},
                                                                     {"year_from", u8"Нач. год"},
                                                                     {"year_to", u8"Кон. год"},
                                                                     {"units_count", u8"Кол-во дел"}};
    for (const auto& [field, title] : Columns) {
        TColumnEh* column = grOpisTransfered->Columns()->Add();
        column->SetFieldName(rtl::AnsiToWide(field));
        // Field names are turned into wide strings and titles are turned from UTF-8 into the
        // form's code page through T.
        column->Title()->SetCaption(T(title));
    }
    grOpisTransfered->SetDataSource(srcOpTransfer.get());

    btnSelect = Make<ui::TButton>(gbOpisi, "btnSelect", l, 214, 120, 25);
    btnSelect->SetCaption(T(u8"Выбрать описи"));
    btnSelect->OnClick = [this](rtl::TObject* Sender) { btnSelectClick(Sender); };
    CardLabel(gbOpisi, u8"Итого", e2, 216);
    edSum = Make<ui::TEdit>(gbOpisi, "edSum", 526, 216, 80, 21);
    edSum->SetReadOnly(true);
    edLostCount = AddEditor<editors::TDBNumberEditEh>(gbOpisi, "edLostCount", "lost_count", u8"Кол-во необнаруженных:",
                                                      {.LabelLeft = l, .Left = e, .Top = 246, .Width = 60});
    edUndescribedCount =
        AddEditor<editors::TDBNumberEditEh>(gbOpisi, "edUndescribedCount", "undescribed_count", u8"Кол-во неописанных:",
                                            {.LabelLeft = l2, .Left = e2, .Top = 246, .Width = 60});

    MakeButtons(514, false);
}

TTransferForm::~TTransferForm() {
    // The grid is freed with the form, after the members it points at.
    grOpisTransfered->SetDataSource(nullptr);
}

void TTransferForm::CardShow() {
    // Only a new transfer takes inventories: a saved one keeps those it was saved with.
    btnSelect->SetVisible(FNewTransfer);
    // With no source shown there is nothing to pick inventories for.
    btnSelect->SetEnabled(ShownSource() != 0);
    // No pick has been made on this showing yet.
    FSourceId = 0;
    AnsiString ids;
    // A saved transfer reads its linked inventory ids from the data module. A new one keeps ids
    // empty, so the grid starts with no rows and the total stays blank.
    if (!FNewTransfer) DBMod->GetTransferOpisIds(ids);
    ShowOpisi(ids);
}

int32_t TTransferForm::ShownSource() const {
    const rtl::Variant key = cbSource->KeyValue();
    // An empty text counts as no source even when the combo still holds a key.
    if (key.IsNull() || key.IsEmpty() || cbSource->Text().empty()) return 0;
    return key.AsInteger();
}

void TTransferForm::cbSourceExit(rtl::TObject*) { SourceChanged(); }

void TTransferForm::SourceChanged() {
    // The hidden card follows the journal's rows too; it is set up when it is shown.
    if (!Visible()) return;
    const int32_t source = ShownSource();
    btnSelect->SetEnabled(source != 0);
    // Picks are dropped only on a new transfer, only when the source differs from the one they
    // were picked for, and only when some are shown. For example, after picking for source 7 and
    // switching to 9, ShowOpisi("") empties the grid and blanks the total; switching back to 7
    // does not restore them.
    if (FNewTransfer && source != FSourceId && zOpTransfer->Active() && !zOpTransfer->IsEmpty()) ShowOpisi("");
}

void TTransferForm::btnSelectClick(rtl::TObject*) {
    // Recorded so that a later change of source can be told apart from the one the picks belong
    // to.
    FSourceId = ShownSource();
    OpisSelectForm->FSourceId = FSourceId;
    // A cancelled picker leaves the current list and its total as they were.
    if (OpisSelectForm->ShowModal() != ui::mrOk) return;
    // A pick of none totals 0 files.
    ShowOpisi(OpisSelectForm->FSelectedIds, true);
}

void TTransferForm::ShowOpisi(const AnsiString& Ids, bool Picked) {
    zOpTransfer->Close();
    zOpTransfer->MacroByName("IDs")->SetValue(Ids);
    // The open goes through ReadWaiting, the data module's way of waiting out other programs'
    // locks.
    DBMod->ReadWaiting([&] { zOpTransfer->Open(); });
    // Without rows, a pick shows "0" and anything else shows blank. For example, a saved transfer
    // with no links shows an empty total.
    AnsiString sum = Picked ? "0" : "";
    if (!zOpTransfer->IsEmpty()) {
        int64_t total = 0;
        // Controls are detached while the rows are stepped through, and TryFinally attaches them
        // again even when a field read throws.
        zOpTransfer->DisableControls();
        rtl::TryFinally(
            [&] {
                for (zOpTransfer->First(); !zOpTransfer->Eof(); zOpTransfer->Next()) {
                    db::TField* f = zOpTransfer->FieldByName("units_count");
                    // Null counts are skipped: rows with 3, null and 5 files total 8.
                    if (!f->IsNull()) total += f->AsInteger();
                }
                // The grid is left on the first row.
                zOpTransfer->First();
            },
            [&] { zOpTransfer->EnableControls(); });
        sum = std::to_string(total);
    }
    edSum->SetText(sum);
}

// Empty when the query is closed; otherwise the ids follow the query's row order.
std::vector<int32_t> TTransferForm::ShownOpisIds() const {
    std::vector<int32_t> ids;
    if (!zOpTransfer->Active()) return ids;
    zOpTransfer->DisableControls();
    rtl::TryFinally(
        [&] {
            for (zOpTransfer->First(); !zOpTransfer->Eof(); zOpTransfer->Next())
                ids.push_back(zOpTransfer->FieldByName("id")->AsInteger());
            zOpTransfer->First();
        },
        [&] { zOpTransfer->EnableControls(); });
    return ids;
}

void TTransferForm::SaveCard() {
    // A saved transfer passes an empty list, so nothing is linked twice. If SaveTransfer throws,
    // FNewTransfer stays true and a retry links the same picks.
    DBMod->SaveTransfer(FNewTransfer ? ShownOpisIds() : std::vector<int32_t>());
    // Written: the transfer is a saved one now, and a later save links nothing again.
    FNewTransfer = false;
}

// NewTransfer appends the row before either card opens. The undescribed card has no FNewTransfer,
// and the modal result is returned as it is.
int AddTransfer(int32_t SourceId, bool Described) {
    DBMod->NewTransfer(SourceId, Described);
    if (!Described) return TransferUndescribedForm->ShowModal();
    TransferForm->FNewTransfer = true;
    return TransferForm->ShowModal();
}

int OpenTransfer() {
    VUdeVizov* q = DBMod->zTransfer.get();
    // Without an open query or a current row, no card is shown and mrNone is returned.
    if (!q->Active() || q->IsEmpty()) return ui::mrNone;
    db::TField* described = q->FieldByName("is_described");
    // Any is_described other than 1, null included, opens the undescribed card.
    if (described->IsNull() || described->AsInteger() != 1) return TransferUndescribedForm->ShowModal();
    // Cleared so that a card last used for a new transfer does not link picks again when this one
    // is saved.
    TransferForm->FNewTransfer = false;
    return TransferForm->ShowModal();
}

}  // namespace app
