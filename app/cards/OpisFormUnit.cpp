/*
 * Builds the inventory card and keeps two parts of it in step with what is entered: the
 * fund-inventories list and the NTD kind picker. Whenever the card is shown or the source editor
 * is left, the fund inventories are read anew for the source. That read is skipped while a visible
 * fund card owns the query. The NTD picker is visible only while the chosen kind is NTD. The
 * required check adds the protocol number and date only once a result is chosen. Each list the
 * card reads for itself reports its failure through the application and lets the card carry on.
 */
#include "app/cards/OpisFormUnit.h"

#include "app/cards/FundCardForm.h"
#include "app/common/AppAssert.h"
#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

// The one card instance, null until it is created.
TOpisForm* OpisForm = nullptr;

namespace {

// The inventory kinds with the codes stored in kind_id. The codes run 1 to 12 in list order, so a
// kind's item sits at index code - 1; cbOpisKindChange relies on this.
const TComboItem OpisKinds[] = {{u8"постоянного хранения", 1},
                                {u8"личный состав", 2},
                                {u8"личные дела уволенных", 3},
                                {u8"кино-", 4},
                                {u8"фото-", 5},
                                {u8"фоно-", 6},
                                {u8"видео-", 7},
                                {u8"НТД", 8},
                                {u8"МЧД", 9},
                                {u8"коллекции", 10},
                                {u8"личные фонды", 11},
                                {u8"ПМХ", 12}};
// NTD's code; its item sits at index 7 of OpisKinds.
constexpr int NTDKind = 8;

// The commission's results, stored in result_id.
const TComboItem Results[] = {{u8"утверждена", 1}, {u8"отравлена на доработку", 2}};

// A collection or personal-fund card behind shows the fund inventories on its page, perhaps with one
// still being typed: they are its own then.
bool FundCardBehind(const ui::TCustomForm* Card) {
    for (int i = 0; i < ui::Screen()->FormCount(); ++i) {
        const ui::TCustomForm* form = ui::Screen()->Forms(i);
        if (form != Card && form->Visible() && dynamic_cast<const TFundCardForm*>(form)) return true;
    }
    return false;
}

// The fund inventories of Source read anew; none without a source.
void ShowFundInventories(const ui::TCustomForm* Card, const rtl::Variant& Source) {
    // With a fund card behind, the query is left exactly as that card has it. Closing it here
    // would take the list, and any fund inventory being typed, from under that card.
    if (FundCardBehind(Card)) return;
    VUdeVizov* fund = DBMod->zOpisFond.get();
    // The query is closed before the null check, so an empty source leaves the list empty rather
    // than still showing the previous source's inventories.
    fund->Close();
    if (Source.IsNull() || Source.IsEmpty()) return;
    // The query must take exactly one parameter, the source id. Source must convert to an integer.
    APP_ASSERT(fund->Params()->Count() == 1, "the fund inventories take the source as their one parameter");
    fund->Params()->Items(0)->SetAsInteger(Source.AsInteger());
    DBMod->OpenWaiting(fund);
}

// A list the card reads for itself; the card is still worth using without it.
void ReadForCard(const std::function<void()>& Read) {
    // An rtl::Exception from Read goes to the application's exception handler and is not rethrown,
    // so the card still shows. Exceptions of other types pass on to the caller.
    try {
        Read();
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
    }
}

// For look-up and combo editors this tests the text shown, so a control with nothing chosen counts
// as empty.
bool Empty(const editors::TCustomDBEditEh* Editor) { return Editor->Text().empty(); }
// A date or number editor with no value (a date's text is then its empty mask).
template <class TEditor>
bool NoValue(const TEditor* Editor) {
    return Editor->Value().IsNull();
}

}  // namespace

// Builds the inventory card over the data module's inventories source (DBMod must exist): the
// source, kind and commission look-ups, counts and dates, the file buttons. The card stays hidden;
// the journal shows it on a row.
TOpisForm::TOpisForm(rtl::TComponent* Owner) : TCardForm(Owner, u8"Карточка описи", HelpOpisCard) {
    SetName("OpisForm");
    SetClientWidth(560);
    SetClientHeight(470);
    FCardSource = DBMod->srcOpisi.get();

    gbOpis = AddGroup("gbOpis", u8"Опись", 8, 8, 544, 250);
    const int l = 10, e = 130;
    // Leaving the source editor re-reads the fund inventories for whatever source is now chosen.
    cbSource = AddSourceLookup(gbOpis, u8"Источник вельмората", {.LabelLeft = l, .Left = e, .Top = 20, .Width = 400});
    cbSource->OnExit = [this](rtl::TObject* Sender) { cbSourceExit(Sender); };
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(gbOpis, "edRegDate", "reg_date", u8"Дата рег.",
                                                      {.LabelLeft = l, .Left = e, .Top = 46, .Width = 100});
    cbOpisKind = AddCombo(gbOpis, "cbOpisKind", "kind_id", u8"Вид описи",
                          {.LabelLeft = 250, .Left = 330, .Top = 46, .Width = 200}, OpisKinds);
    // The drop-down shows 8 of the 12 kinds at a time.
    cbOpisKind->DropDownBox()->Rows = 8;
    // Every change of kind re-decides whether the NTD picker shows.
    cbOpisKind->OnChange = [this](rtl::TObject* Sender) { cbOpisKindChange(Sender); };
    edUnitsCount = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edUnitsCount", "units_count", u8"Кол-во дел",
                                                       {.LabelLeft = l, .Left = e, .Top = 72, .Width = 100});
    edYearFrom = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edYearFrom", "year_from", u8"Крайние годы",
                                                     {.LabelLeft = 250, .Left = 330, .Top = 72, .Width = 60});
    edYearTo = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edYearTo", "year_to", nullptr,
                                                   {.Left = 400, .Top = 72, .Width = 60});
    edNumFrom = AddEditor<editors::TDBEditEh>(gbOpis, "edNumFrom", "num_from", u8"Номера дел",
                                              {.LabelLeft = l, .Left = e, .Top = 98, .Width = 60});
    edNumTo = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edNumTo", "num_to", nullptr,
                                                  {.Left = 200, .Top = 98, .Width = 60});
    edForwardDate = AddEditor<editors::TDBDateTimeEditEh>(gbOpis, "edForwardDate", "forward_date", u8"Дата отпр.",
                                                          {.LabelLeft = 280, .Left = 360, .Top = 98, .Width = 100});
    edNoteDates = AddEditor<editors::TDBEditEh>(gbOpis, "edNoteDates", "note_dates", u8"Прим. по дате",
                                                {.LabelLeft = l, .Left = e, .Top = 124, .Width = 400});
    // The NTD label is kept in a field so that cbOpisKindChange can hide and show it together with
    // its picker.
    lblNTDKind = CardLabel(gbOpis, u8"Вид НТД", l, 150);
    cbNTDKind = AddLookup(gbOpis, "cbNTDKind", "ntd_kind_id", nullptr, {.Left = e, .Top = 150, .Width = 400},
                          DBMod->srcVNTD.get(), "id", "ntd_kind");
    cbPlan =
        AddCombo(gbOpis, "cbPlan", "plan", u8"План", {.LabelLeft = l, .Left = e, .Top = 176, .Width = 150}, PlanItems);
    edOpisNum = AddEditor<editors::TDBEditEh>(gbOpis, "edOpisNum", "opis_num", u8"№ описи",
                                              {.LabelLeft = 300, .Left = 360, .Top = 176, .Width = 100});
    edNote = AddEditor<editors::TDBEditEh>(gbOpis, "edNote", "note", nullptr, {.Left = l, .Top = 208, .Width = 520});

    gbEPMK = AddGroup("gbEPMK", u8"Рассмотрение на ЭПМК", 8, 264, 544, 160);
    cbEPMK = AddLookup(gbEPMK, "cbEPMK", "epmk_id", u8"Комиссия", {.LabelLeft = l, .Left = e, .Top = 20, .Width = 400},
                       DBMod->srcEPMK.get(), "id", "epmk_name");
    cbResult = AddCombo(gbEPMK, "cbResult", "result_id", u8"Результат",
                        {.LabelLeft = l, .Left = e, .Top = 46, .Width = 200}, Results);
    edEpmkNum = AddEditor<editors::TDBEditEh>(gbEPMK, "edEpmkNum", "epmk_num", u8"Протокол  №",
                                              {.LabelLeft = l, .Left = e, .Top = 72, .Width = 100});
    edEpmkDate = AddEditor<editors::TDBDateTimeEditEh>(gbEPMK, "edEpmkDate", "epmk_date", u8"Дата протокола",
                                                       {.LabelLeft = 250, .Left = 360, .Top = 72, .Width = 100});
    // The rework group is nested in gbEPMK, so its coordinates are relative to that group. It runs
    // from 100 to 150 within the parent's height of 160.
    gbRework = AddGroup("gbRework", u8"Доработка", l, 100, 520, 50, gbEPMK);
    edSentDate = AddEditor<editors::TDBDateTimeEditEh>(gbRework, "edSentDate", "sent_date", u8"Дата отпр.",
                                                       {.LabelLeft = 10, .Left = 120, .Top = 18, .Width = 100});
    edReturnDate = AddEditor<editors::TDBDateTimeEditEh>(gbRework, "edReturnDate", "return_date", u8"Дата возврата",
                                                         {.LabelLeft = 250, .Left = 350, .Top = 18, .Width = 100});

    // The buttons sit at 436, below gbEPMK, which ends at 264 + 160 = 424.
    MakeButtons(436, true);
}

// The source is taken from the card's current row. A null source_id becomes an empty Variant, so
// ShowFundInventories closes the list and stops there.
void TOpisForm::CardShow() {
    db::TField* source = CardQuery()->FieldByName("source_id");
    // Each read is wrapped on its own, so a failure in the first does not stop the second or the
    // kind check that follows.
    ReadForCard(
        [&] { ShowFundInventories(this, source->IsNull() ? rtl::Variant() : rtl::Variant(source->AsInteger())); });
    // Opened by the inventory journal only: a card shown from a source's card reads it itself.
    ReadForCard([] {
        if (!DBMod->zVNTD->Active()) DBMod->OpenWaiting(DBMod->zVNTD.get());
    });
    // Called directly, so the NTD picker matches the kind of the row being shown.
    cbOpisKindChange(cbOpisKind);
}

void TOpisForm::cbOpisKindChange(rtl::TObject*) {
    // The visibility test compares a list position, not a key. This assertion checks that the item
    // at index 7 really carries the key "8", so a reordered OpisKinds is caught here.
    APP_ASSERT(cbOpisKind->KeyItems()->Strings(NTDKind - 1) == std::to_string(NTDKind),
               "the NTD kind stands at its code's place in the list");
    const bool ntd = cbOpisKind->ItemIndex() == NTDKind - 1;
    lblNTDKind->SetVisible(ntd);
    cbNTDKind->SetVisible(ntd);
}

void TOpisForm::cbSourceExit(rtl::TObject*) {
    const rtl::Variant key = cbSource->KeyValue();
    // An empty look-up stores 0 in FSourceId. That 0 is then passed on as an integer Variant, not
    // as a null one.
    FSourceId = key.IsNull() || key.IsEmpty() ? 0 : key.AsInteger();
    ReadForCard([this] { ShowFundInventories(this, rtl::Variant(FSourceId)); });
}

// result is true once a result has text in its combo. Six checks always apply. With a result
// chosen, for example "утверждена", eight are checked; with none, only six.
bool TOpisForm::CheckRequiredFields() {
    const bool result = !Empty(cbResult);
    std::vector<TRequiredField> fields = {
        {Empty(cbSource), u8"Источник вельмората"},
        {NoValue(edRegDate), u8"Дата рег."},
        {Empty(cbOpisKind), u8"Вид описи"},
        {NoValue(edUnitsCount), u8"Кол-во дел"},
        {NoValue(edYearFrom) || NoValue(edYearTo), u8"Крайние годы"},
        {Empty(edNumFrom) || NoValue(edNumTo), u8"Номера дел"},
    };
    if (result) {
        fields.push_back({Empty(edEpmkNum), u8"Протокол  №"});
        fields.push_back({NoValue(edEpmkDate), u8"Дата протокола"});
    }
    // Each flag goes to CheckRequired paired with the title of its field, and CheckRequired's
    // verdict is returned as it is.
    return CheckRequired(fields);
}

}  // namespace app
