#include "app/cards/OpisFormUnit.h"

#include "app/common/AppAssert.h"
#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"

namespace app {

TOpisForm* OpisForm = nullptr;

namespace {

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
constexpr int NTDKind = 8;

const TComboItem Results[] = {{u8"утверждена", 1}, {u8"отправлена на доработку", 2}};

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
    cbSource = AddSourceLookup(gbOpis, u8"Источник вельмората", l, e, 20, 400);
    cbSource->OnExit = [this](rtl::TObject* Sender) { cbSourceExit(Sender); };
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(gbOpis, "edRegDate", "reg_date", u8"Дата рег.", l, e, 46, 100);
    cbOpisKind = AddCombo(gbOpis, "cbOpisKind", "kind_id", u8"Вид описи", 250, 330, 46, 200, OpisKinds);
    cbOpisKind->DropDownBox()->Rows = 8;
    cbOpisKind->OnChange = [this](rtl::TObject* Sender) { cbOpisKindChange(Sender); };
    edUnitsCount =
        AddEditor<editors::TDBNumberEditEh>(gbOpis, "edUnitsCount", "units_count", u8"Кол-во дел", l, e, 72, 100);
    edYearFrom =
        AddEditor<editors::TDBNumberEditEh>(gbOpis, "edYearFrom", "year_from", u8"Крайние годы", 250, 330, 72, 60);
    edYearTo = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edYearTo", "year_to", nullptr, 0, 400, 72, 60);
    edNumFrom = AddEditor<editors::TDBEditEh>(gbOpis, "edNumFrom", "num_from", u8"Номера дел", l, e, 98, 60);
    edNumTo = AddEditor<editors::TDBNumberEditEh>(gbOpis, "edNumTo", "num_to", nullptr, 0, 200, 98, 60);
    edForwardDate = AddEditor<editors::TDBDateTimeEditEh>(gbOpis, "edForwardDate", "forward_date", u8"Дата отпр.", 280,
                                                          360, 98, 100);
    edNoteDates = AddEditor<editors::TDBEditEh>(gbOpis, "edNoteDates", "note_dates", u8"Прим. по дате", l, e, 124, 400);
    lblNTDKind = AddLabel(gbOpis, u8"Вид НТД", l, 150);
    cbNTDKind =
        AddLookup(gbOpis, "cbNTDKind", "ntd_kind_id", nullptr, 0, e, 150, 400, DBMod->srcVNTD.get(), "id", "ntd_kind");
    cbPlan = AddCombo(gbOpis, "cbPlan", "plan", u8"План", l, e, 176, 150, PlanItems);
    edOpisNum = AddEditor<editors::TDBEditEh>(gbOpis, "edOpisNum", "opis_num", u8"№ описи", 300, 360, 176, 100);
    edNote = AddEditor<editors::TDBEditEh>(gbOpis, "edNote", "note", nullptr, 0, l, 208, 520);

    gbEPMK = AddGroup("gbEPMK", u8"Рассмотрение на ЭПМК", 8, 264, 544, 160);
    cbEPMK =
        AddLookup(gbEPMK, "cbEPMK", "epmk_id", u8"Комиссия", l, e, 20, 400, DBMod->srcEPMK.get(), "id", "epmk_name");
    cbResult = AddCombo(gbEPMK, "cbResult", "result_id", u8"Результат", l, e, 46, 200, Results);
    edEpmkNum = AddEditor<editors::TDBEditEh>(gbEPMK, "edEpmkNum", "epmk_num", u8"Протокол  №", l, e, 72, 100);
    edEpmkDate =
        AddEditor<editors::TDBDateTimeEditEh>(gbEPMK, "edEpmkDate", "epmk_date", u8"Дата протокола", 250, 360, 72, 100);
    gbRework = AddGroup("gbRework", u8"Доработка", l, 100, 520, 50, gbEPMK);
    edSentDate =
        AddEditor<editors::TDBDateTimeEditEh>(gbRework, "edSentDate", "sent_date", u8"Дата отпр.", 10, 120, 18, 100);
    edReturnDate = AddEditor<editors::TDBDateTimeEditEh>(gbRework, "edReturnDate", "return_date", u8"Дата возврата",
                                                         250, 350, 18, 100);

    MakeButtons(436, true);
}

void TOpisForm::CardShow() { cbOpisKindChange(cbOpisKind); }

void TOpisForm::cbOpisKindChange(rtl::TObject*) {
    APP_ASSERT(cbOpisKind->KeyItems()->Strings(NTDKind - 1) == std::to_string(NTDKind),
               "the NTD kind stands at its code's place in the list");
    const bool ntd = cbOpisKind->ItemIndex() == NTDKind - 1;
    lblNTDKind->SetVisible(ntd);
    cbNTDKind->SetVisible(ntd);
}

void TOpisForm::cbSourceExit(rtl::TObject*) {
    // The fund-inventory query belongs to the source card that may be open behind: left alone.
    const rtl::Variant key = cbSource->KeyValue();
    FSourceId = key.IsNull() || key.IsEmpty() ? 0 : key.AsInteger();
}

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
    return CheckRequired(fields);
}

}  // namespace app
