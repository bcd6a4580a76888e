#include "app/cards/OrgFormUnit.h"

#include <charconv>
#include <span>

#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/cards/CardEditors.h"
#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/journals/JournalFrame.h"
#include "app/journals/OpisListFrame.h"
#include "app/shell/FormServices.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OpisFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "framework/ui/Dialogs.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TOrgForm* OrgForm = nullptr;

namespace {

const TComboItem FormsRecieve[] = {{u8"1. Полная", 1}, {u8"2.1 Повидовая", 2}, {u8"2.2 Групповая", 3}};
const TComboItem Ownerships[] = {
    {u8"Гос. федеральная", 1}, {u8"Гос. субъекта федерации", 2}, {u8"Муниципальная", 3}, {u8"Негосударственная", 4}};
const TComboItem Profiles[] = {{u8"Федеральный архив", 1},
                               {u8"Государственный архив", 2},
                               {u8"Городской (районный) архив", 3},
                               {u8"Объединенный ведомственный архив", 4},
                               {u8"Архив по личному составу", 5}};
const TComboItem Stellages[] = {{u8"Деревянные", 1}, {u8"Металлические", 2}, {u8"Комбинированные", 3}};
const TComboItem Heatings[] = {{u8"Отсутствует", 0}, {u8"Центральное", 1}, {u8"Печное", 2}};
const TComboItem StorageKinds[] = {{u8"Нет", 0},          {u8"Есть", 1},         {u8"Сухое", 2},
                                   {u8"Темное", 3},       {u8"Сырое", 4},        {u8"Светлое", 5},
                                   {u8"Сухое-темное", 6}, {u8"Сырое-темное", 8}, {u8"Сухое-светлое", 9}};
const TComboItem Boards[] = {
    {u8"Отсутствуют", 0}, {u8"Деревянные", 1}, {u8"Металлические", 2}, {u8"Дерев. и металлические", 3}};
const char8_t* const DocTypeCaptions[6] = {u8"Фото-", u8"Фоно-", u8"Видео-", u8"НТД", u8"МЧД", u8"Кино-"};
const char8_t* const EventFilterKinds[] = {
    u8"Консультации", u8"Комплексные проверки", u8"Контрольные проверки", u8"Тематическые проверки",
    u8"Семинары",     u8"Сверки наличия",       u8"Ознакомления",         u8"Письма",
    u8"Другое"};

void CancelIfEditing(VUdeVizov* Query) {
    if (IsEditing(Query)) Query->Cancel();
}

void KeyColumn(grid::TColumnEh* Column, const std::vector<TComboItem>& Items) {
    // A coded column reads as text, from the left, as in the journals.
    Column->SetAlignment(db::taLeftJustify);
    for (const TComboItem& i : Items) {
        Column->PickList()->Add(T(i.Text));
        Column->KeyList()->Add(std::to_string(i.Key));
    }
}

// An unbound combo of "Все" and the kinds; its item index is what it stands for.
editors::TDBComboBoxEh* FilterCombo(rtl::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left,
                                    int Top, int Width, std::span<const char8_t* const> Kinds) {
    auto* c = Make<editors::TDBComboBoxEh>(Owner, Parent, Name, Left, Top, Width, 21);
    c->Items()->Add(T(u8"Все"));
    for (const char8_t* i : Kinds) c->Items()->Add(T(i));
    c->DropDownBox()->Rows = static_cast<int>(Kinds.size()) + 1;
    c->SetItemIndex(0);
    return c;
}

}  // namespace

// Builds the organisation card on the data module's sources (DBMod must exist): the curator,
// the seven pages and the buttons. Nothing is opened here; the card's show opens what its pages
// read, and it stays hidden until then.
TOrgForm::TOrgForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("OrgForm");
    SetCaption(T(u8"Карточка организации"));
    PickRubric = [](int32_t& Id, AnsiString& Text) {
        if (!BranchSelectionForm || BranchSelectionForm->ShowModal() != ui::mrOk) return false;
        Id = BranchSelectionForm->FBranchId;
        Text = BranchSelectionForm->FBranchText;
        return true;
    };
    SetHelpContext(HelpOrgCard);
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(760);
    SetClientHeight(600);

    CardLabel(this, u8"Куратор", 8, 8);
    cbCurator =
        CardEditor<grid::TDBLookupComboboxEh>(this, "cbCurator", DBMod->srcSources.get(), "curator_id", 70, 8, 250);
    cbCurator->SetListSource(DBMod->srcUsers.get());
    cbCurator->SetKeyField("user_id");
    cbCurator->SetListField("user_name");

    PageControl1 = Make<ui::TPageControl>(this, this, "PageControl1", 8, 36, 744, 520);
    tshMain = CardPage(PageControl1, "tshMain", u8"Общая информация");
    tshPassport = CardPage(PageControl1, "tshPassport", u8"Паспорт");
    tshOpisi = CardPage(PageControl1, "tshOpisi", u8"Описание");
    tshTransfer = CardPage(PageControl1, "tshTransfer", u8"Передача");
    tshActs = CardPage(PageControl1, "tshActs", u8"Локально-нормативные акты");
    tshEvents = CardPage(PageControl1, "tshEvents", u8"Мероприятия");
    tshHistory = CardPage(PageControl1, "tshHistory", u8"История");
    BuildMain();
    BuildPassport();
    BuildDocumentPages();
    BuildHistory();
    PageControl1->SetActivePageIndex(0);
    PageControl1->OnChanging = [this](rtl::TObject* Sender, bool& Allow) { PageControl1Changing(Sender, Allow); };
    PageControl1->OnChange = [this](rtl::TObject* Sender) { PageControl1Change(Sender); };

    btnCancel = Make<ui::TButton>(this, this, "btnCancel", 662, 566, 90, 25);
    btnCancel->SetCaption(T(u8"Закрыть"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);
    btnOk = Make<ui::TButton>(this, this, "btnOk", 566, 566, 90, 25);
    btnOk->SetCaption(T(u8"Сохранить"));
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    // Tab meets the two as they stand, "Сохранить" first.
    btnOk->SetTabOrder(btnCancel->TabOrder());

    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    OnActivate = [this](rtl::TObject* Sender) { FormActivate(Sender); };
    OnDeactivate = [this](rtl::TObject* Sender) { FormDeactivate(Sender); };
    OnHide = [this](rtl::TObject* Sender) { FormDeactivate(Sender); };
    OnCloseQuery = [this](rtl::TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

TOrgForm::~TOrgForm() {
    // The grids go with the form; the queries they show stay with the data module.
    for (grid::TDBGridEh* g : {grDocs, grOpisi, grTransfers, grLosses, grAppDocs, grNomenclature, grEvents, grNames})
        g->SetDataSource(nullptr);
}

grid::TColumnEh* TOrgForm::AddColumn(grid::TDBGridEh* Grid, const char* Field, const char8_t* Title) {
    grid::TColumnEh* c = Grid->Columns()->Add();
    c->SetFieldName(rtl::AnsiToWide(Field));
    c->Title()->SetCaption(T(Title));
    return c;
}

template <class TCard>
TOrgForm::TDocCard TOrgForm::ModalCard(TCard*& Card, std::function<void(int32_t SourceId)> NewRow) {
    return {[&Card, NewRow = std::move(NewRow)](int32_t SourceId) {
                NewRow(SourceId);
                Card->ShowModal();
            },
            [&Card] { Card->ShowModal(); }};
}

template <class TCard>
TOrgForm::TDocCard TOrgForm::ModalCard(TCard*& Card, void (TDBMod::*NewRow)(int32_t SourceId)) {
    return ModalCard(Card, [NewRow](int32_t SourceId) { (DBMod->*NewRow)(SourceId); });
}

ui::TGroupBox* TOrgForm::DocGroup(ui::TTabSheet* Page, const char* Name, const char8_t* Caption, int Top, int Height) {
    auto* g = Make<ui::TGroupBox>(this, Page, Name, 6, Top, 726, Height);
    g->SetCaption(T(Caption));
    return g;
}

grid::TDBGridEh* TOrgForm::AddDocGrid(ui::TWinControl* Parent, TDocGridPlan Plan) {
    grid::TDBGridEh* grid = CardGrid(Parent, Plan.Name, Plan.Source, 10, Plan.Top, 706, Plan.Height,
                                     {cgReadOnly, cgMultiTitle, cgFitColumns});
    const std::string name = grid->Name().substr(2);
    ui::TButton*& add = Plan.Add;
    ui::TButton*& del = Plan.Del;
    add = Make<ui::TButton>(this, Parent, ("btnAdd" + name).c_str(), 10, 18, 90, 25);
    add->SetCaption(T(u8"Добавить"));
    del = Make<ui::TButton>(this, Parent, ("btnDel" + name).c_str(), 106, 18, 90, 25);
    del->SetCaption(T(u8"Удалить"));
    const size_t index = FDocGrids.size();
    FDocGrids.push_back({grid, Plan.Query, std::move(Plan.Card), std::move(Plan.Delete)});
    add->OnClick = [this, index](rtl::TObject*) {
        const TDocGrid& d = FDocGrids[index];
        d.Card.Add(SourceId());
    };
    grid->OnDblClick = [this, index](rtl::TObject*) {
        const TDocGrid& d = FDocGrids[index];
        if (d.Query->Active() && !d.Query->IsEmpty()) d.Card.Open();
    };
    del->OnClick = [this, index](rtl::TObject*) {
        const TDocGrid& d = FDocGrids[index];
        if (!d.Query->Active() || d.Query->IsEmpty()) return;
        if (ui::MessageBox(T(u8"Действительно удалить запись?"), T(u8"Внимание! Удаление записи"),
                           ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
            return;
        if (d.Delete)
            d.Delete();
        else
            d.Query->Delete();
    };
    if (Plan.Numbered) AddColumn(grid, "num", u8"№")->SetVisible(false);
    for (const TDocColumn& c : Plan.Columns) {
        grid::TColumnEh* column = AddColumn(grid, c.Field, c.Title);
        if (!c.Codes.empty()) KeyColumn(column, c.Codes);
    }
    // A protocol's number needs as little room as a date, a result its longest word.
    SizeColumnsToContent(grid);
    return grid;
}

// The general page: the source's names, forms, fund numbers, rubric and agreement (srcSources), its
// contacts (srcOrgs), the kinds of documents it makes and its storage. Each group posts as the
// focus leaves it. Needs tshMain; binds editors only, opens nothing.
void TOrgForm::BuildMain() {
    db::TDataSource* src = DBMod->srcSources.get();
    gbMain = Make<ui::TGroupBox>(this, tshMain, "gbMain", 6, 4, 726, 257);
    gbMain->SetCaption(T(u8"Основное"));
    gbMain->OnExit = [this](rtl::TObject* Sender) { gbMainExit(Sender); };
    const int l = 10, e = 150, l2 = 380, e2 = 530;
    CardLabel(gbMain, u8"Сокр. название", l, 20);
    edSourceName = CardEditor<editors::TDBEditEh>(gbMain, "edSourceName", src, "source_name", e, 20, 560);
    CardLabel(gbMain, u8"Полное название", l, 48);
    edSourceFullname = CardEditor<editors::TDBEditEh>(gbMain, "edSourceFullname", src, "source_fullname", e, 48, 560);
    edSourceFullname->SetAutoSize(false);
    edSourceFullname->SetHeight(56);
    edSourceFullname->SetWantReturns(true);
    edSourceFullname->SetWordWrap(true);
    CardLabel(gbMain, u8"Форма приёма", l, 112);
    cbFormRecieve = CardCombo(gbMain, "cbFormRecieve", src, "form_recieve", e, 112, 200, FormsRecieve);
    CardLabel(gbMain, u8"Форма собственности", l2, 112);
    cbOwnership = CardCombo(gbMain, "cbOwnership", src, "ownership", e2, 112, 180, Ownerships);
    CardLabel(gbMain, u8"№ фондов", l, 140);
    edFundNum = CardEditor<editors::TDBEditEh>(gbMain, "edFundNum", src, "fund_num", e, 140, 200);
    CardLabel(gbMain, u8"Срок вед. хранения (лет)", l2, 140);
    edStoreYears = CardEditor<editors::TDBNumberEditEh>(gbMain, "edStoreYears", src, "store_years", e2, 140, 60);
    CardLabel(gbMain, u8"Отрасль/рубрика", l, 168);
    edBranch = Make<editors::TDBEditEh>(this, gbMain, "edBranch", e, 168, 560, 21);
    edBranch->SetReadOnly(true);
    editors::TEditButtonEh* pick = edBranch->EditButtons()->Add();
    pick->SetStyle(editors::ebsEllipsisEh);
    pick->OnClick = [this](rtl::TObject* Sender, bool& Handled) { edBranchEditButtons0Click(Sender, Handled); };
    CardLabel(gbMain, u8"Профиль вельмората", l, 196);
    cbProfile = CardCombo(gbMain, "cbProfile", src, "profile", e, 196, 200, Profiles);
    CardLabel(gbMain, u8"Документ о сотруд-ве", l, 224);
    edOriginNote = CardEditor<editors::TDBEditEh>(gbMain, "edOriginNote", src, "origin_note", e, 224, 260);
    edOriginNote->SetHint(T(u8"Договор"));
    edOriginNote->SetShowHint(true);
    CardLabel(gbMain, u8"от", 420, 224);
    edOriginDate = CardEditor<editors::TDBDateTimeEditEh>(gbMain, "edOriginDate", src, "origin_date", 440, 224, 100);
    CardLabel(gbMain, u8"№", 552, 224);
    edOriginNum = CardEditor<editors::TDBEditEh>(gbMain, "edOriginNum", src, "origin_num", 570, 224, 140);

    db::TDataSource* orgs = DBMod->srcOrgs.get();
    gbContacts = Make<ui::TGroupBox>(this, tshMain, "gbContacts", 6, 267, 726, 137);
    gbContacts->SetCaption(T(u8"Контактная информация"));
    gbContacts->OnExit = [this](rtl::TObject* Sender) { gbContactsExit(Sender); };
    CardLabel(gbContacts, u8"Руководитель", l, 20);
    edDirector = CardEditor<editors::TDBEditEh>(gbContacts, "edDirector", orgs, "director", e, 20, 560);
    CardLabel(gbContacts, u8"Отв. за архив", l, 48);
    edArchResponsible =
        CardEditor<editors::TDBEditEh>(gbContacts, "edArchResponsible", orgs, "arch_responsible", e, 48, 560);
    CardLabel(gbContacts, u8"Отв. за делопр-во", l, 76);
    edRecordKeeper = CardEditor<editors::TDBEditEh>(gbContacts, "edRecordKeeper", orgs, "record_keeper", e, 76, 560);
    CardLabel(gbContacts, u8"Фактический адрес", l, 104);
    edAddress = CardEditor<editors::TDBEditEh>(gbContacts, "edAddress", orgs, "address", e, 104, 560);

    gbDocTypes = Make<ui::TGroupBox>(this, tshMain, "gbDocTypes", 6, 410, 500, 60);
    gbDocTypes->SetCaption(T(u8"Виды образующихся документов"));
    gbDocTypes->OnExit = [this](rtl::TObject* Sender) { gbDocTypesExit(Sender); };
    for (int i = 0; i < 6; ++i) {
        cbDocType[i] =
            Make<ui::TCheckBox>(this, gbDocTypes, ("cbDocType" + std::to_string(i)).c_str(), l + i * 80, 26, 76, 17);
        cbDocType[i]->SetCaption(T(DocTypeCaptions[i]));
    }
    gbStorage = Make<ui::TGroupBox>(this, tshMain, "gbStorage", 512, 410, 220, 60);
    gbStorage->SetCaption(T(u8"Хранилище"));
    CardLabel(gbStorage, u8"№", l, 24);
    edStorage = CardEditor<editors::TDBEditEh>(gbStorage, "edStorage", src, "storage", 30, 24, 180);
}

// The passport page: the year edit (1999 up to the program's year) that picks the passport, the
// archive's details and storage conditions bound to srcPassport, and the grid of the passport's
// document rows (srcDocs). Needs tshPassport and ThisYear set; opens nothing.
void TOrgForm::BuildPassport() {
    db::TDataSource* src = DBMod->srcPassport.get();
    tshPassport->OnHide = [this](rtl::TObject* Sender) { tshPassportHide(Sender); };
    CardLabel(tshPassport, u8"Паспорт за", 10, 6);
    edPassYear = Make<editors::TDBNumberEditEh>(this, tshPassport, "edPassYear", 90, 6, 80, 21);
    edPassYear->SetMinValue(1999);
    edPassYear->SetMaxValue(ThisYear);
    edPassYear->EditButton()->SetStyle(editors::ebsUpDownEh);
    edPassYear->EditButton()->SetVisible(true);
    edPassYear->OnChange = [this](rtl::TObject* Sender) { edPassYearChange(Sender); };

    const int l = 10, e = 150;
    gbArchive = Make<ui::TGroupBox>(this, tshPassport, "gbArchive", 6, 32, 380, 180);
    gbArchive->SetCaption(T(u8"Характеристика архива"));
    CardLabel(gbArchive, u8"Адрес архива", l, 20);
    edPassAddress = CardEditor<editors::TDBEditEh>(gbArchive, "edPassAddress", src, "address", e, 20, 220);
    CardLabel(gbArchive, u8"Площадь", l, 46);
    edArea = CardEditor<editors::TDBNumberEditEh>(gbArchive, "edArea", src, "area", e, 46, 80);
    CardLabel(gbArchive, u8"кв. м.", e + 86, 46);
    CardLabel(gbArchive, u8"Кол-во фондов", l, 72);
    edFundCount = CardEditor<editors::TDBNumberEditEh>(gbArchive, "edFundCount", src, "fund_count", e, 72, 80);
    CardLabel(gbArchive, u8"Загруженность", l, 98);
    edWorkload = CardEditor<editors::TDBNumberEditEh>(gbArchive, "edWorkload", src, "workload", e, 98, 80);
    edWorkload->SetIncrement(10);
    edWorkload->SetMaxValue(100);
    CardLabel(gbArchive, u8"%", e + 86, 98);
    CardLabel(gbArchive, u8"Штат", l, 124);
    edStaff = CardEditor<editors::TDBNumberEditEh>(gbArchive, "edStaff", src, "staff", e, 124, 80);
    CardLabel(gbArchive, u8"Ответственный за архив", l, 150);
    edPassArchResponsible =
        CardEditor<editors::TDBEditEh>(gbArchive, "edPassArchResponsible", src, "arch_responsible", e, 150, 220);

    gbConditions = Make<ui::TGroupBox>(this, tshPassport, "gbConditions", 392, 32, 340, 180);
    gbConditions->SetCaption(T(u8"Условия хранения документов"));
    const int e3 = 90;
    CardLabel(gbConditions, u8"Стеллажи", l, 20);
    cbStellage = CardCombo(gbConditions, "cbStellage", src, "stellage", e3, 20, 130, Stellages);
    CardLabel(gbConditions, u8"Отопление", l, 46);
    cbHeating = CardCombo(gbConditions, "cbHeating", src, "heating", e3, 46, 130, Heatings);
    CardLabel(gbConditions, u8"Хранилище", l, 72);
    cbStorageKind = CardCombo(gbConditions, "cbStorageKind", src, "storage", e3, 72, 130, StorageKinds);
    // The tenth text has no code of its own.
    cbStorageKind->Items()->Add(T(u8"Сырое-светлое"));
    CardLabel(gbConditions, u8"Шкафы", l, 98);
    cbBoards = CardCombo(gbConditions, "cbBoards", src, "boards", e3, 98, 130, Boards);
    struct TFlag {
        editors::TDBCheckBoxEh*& Box;
        const char* Name;
        const char* Field;
        const char8_t* Caption;
        int Left, Top;
    };
    const TFlag flags[] = {{chFireSignals, "chFireSignals", "fire_signals", u8"Пожарная сигнализация", l, 128},
                           {chIntrSignals, "chIntrSignals", "intr_signals", u8"Охранная сигнализация", 170, 128},
                           {chReadingHall, "chReadingHall", "reading_hall", u8"Читальный зал", l, 152},
                           {chThRegime, "chThRegime", "th_regime", u8"Темп.-влажностный режим", 170, 152}};
    for (const TFlag& f : flags) {
        f.Box = Make<editors::TDBCheckBoxEh>(this, gbConditions, f.Name, f.Left, f.Top, 160, 17);
        f.Box->SetCaption(T(f.Caption));
        f.Box->SetValueChecked("1");
        f.Box->SetValueUnchecked("0");
        f.Box->SetDataSource(src);
        f.Box->SetDataField(f.Field);
    }

    grDocs = CardGrid(tshPassport, "grDocs", DBMod->srcDocs.get(), 6, 218, 726, 270, {cgMultiTitle});
    grDocs->VertScrollBar()->SetVisible(false);
    grDocs->OnEnter = [this](rtl::TObject* Sender) { grDocsEnter(Sender); };
    grid::TColumnEh* c = AddColumn(grDocs, "doctype", u8"Вид док- ции");
    KeyColumn(c, {{u8"п/х", 1},
                  {u8"л/с", 2},
                  {u8"кино", 3},
                  {u8"фото", 4},
                  {u8"фоно", 5},
                  {u8"видео", 6},
                  {u8"нтд", 7},
                  {u8"мчд", 8}});
    c->SetAutoDropDown(true);
    c->SetDblClickNextVal(true);
    FDocKindColumn = AddColumn(grDocs, "dockind", u8"Тип");
    KeyColumn(FDocKindColumn, {{u8"Нег. цветные", 1},
                               {u8"Нег. ч/б", 2},
                               {u8"Поз. цветные", 3},
                               {u8"Поз. ч/б", 4},
                               {u8"Фотоотп.", 5},
                               {u8"Фотоальбомы", 6},
                               {u8"", 7},
                               {u8"", 8}});
    AddColumn(grDocs, "total", u8"Кол-во единиц хранения|Всего");
    AddColumn(grDocs, "date_s", u8"Кол-во единиц хранения|Крайние даты|Начальн.");
    AddColumn(grDocs, "date_e", u8"Кол-во единиц хранения|Крайние даты|Конечн.");
    AddColumn(grDocs, "epmk_total", u8"Кол-во единиц хранения|Из них внесены в описи|Всего");
    AddColumn(grDocs, "epmk_date_s", u8"Кол-во единиц хранения|Из них внесены в описи|Крайние даты|Начальн.");
    AddColumn(grDocs, "epmk_date_e", u8"Кол-во единиц хранения|Из них внесены в описи|Крайние даты|Конечн.");
    AddColumn(grDocs, "stored_overdue", u8"Хранятся сверх устан. срока");
    AddColumn(grDocs, "units_per_year", u8"Обра- зуется дел в год");
    KeyColumn(AddColumn(grDocs, "state_part", u8"Гос. часть"), {{u8"Да", 1}, {u8"Нет", 2}});
}

// The source's six document journals on their pages: inventories, events with their details,
// transfers, losses, local acts and nomenclatures, each a grid with its add and delete buttons and
// its card (AddDocGrid), with kind filters where the journal has kinds. Needs the pages and the
// data module's journal sources; the grids show whatever the source's filter lets through.
void TOrgForm::BuildDocumentPages() {
    const int l = 10;
    // Inventories.
    auto* gbOpisi = DocGroup(tshOpisi, "gbOpisi", u8"Описи", 4, 420);
    CardLabel(gbOpisi, u8"Вид описей", 220, 20);
    cbOpisKindFilter = FilterCombo(this, gbOpisi, "cbOpisKindFilter", 300, 20, 200, OpisKindTabs);
    cbOpisKindFilter->OnChange = [this](rtl::TObject* Sender) { cbOpisKindFilterChange(Sender); };
    grOpisi = AddDocGrid(
        gbOpisi, {.Name = "grOpisi",
                  .Source = DBMod->srcOpisi.get(),
                  .Top = 50,
                  .Height = 360,
                  .Add = btnAddOpis,
                  .Del = btnDelOpis,
                  .Query = DBMod->zOpisi.get(),
                  .Card = ModalCard(OpisForm, [](int32_t Id) { DBMod->NewOpis(1, Id); }),
                  .Numbered = true,
                  .Columns = {{"kind_id",
                               u8"Вид",
                               {{u8"упр.", 1},
                                {u8"л/с", 2},
                                {u8"", 3},
                                {u8"кино-", 4},
                                {u8"фото-", 5},
                                {u8"фоно-", 6},
                                {u8"видео-", 7},
                                {u8"НТД", 8},
                                {u8"МЧД", 9}}},
                              {"units_count", u8"Кол-во дел"},
                              {"year_from", u8"Нач. год"},
                              {"year_to", u8"Кон. год"},
                              {"epmk_date", u8"ЭПМК|Дата прот."},
                              {"epmk_num", u8"ЭПМК|№ прот."},
                              {"result_id", u8"ЭПМК|Результат", {{u8"утверждена", 1}, {u8"на доработку", 2}}}}});
    CardLabel(tshOpisi, u8"Документы описаны по", l, 436);
    Make<editors::TDBDateTimeEditEh>(this, tshOpisi, "edDescribedDate", 150, 436, 100, 21);
    // The labels stand under the edits they name, the date's wider than its edit.
    Make<editors::TDBNumberEditEh>(this, tshOpisi, "edDescribedNum", 300, 436, 80, 21);
    edYearDescribed = CardEditor<editors::TDBEditEh>(tshOpisi, "edYearDescribed", DBMod->srcSources.get(),
                                                     "year_described", 390, 436, 80);
    CardLabel(tshOpisi, u8"Дата протокола ЭПМК", 150, 458);
    CardLabel(tshOpisi, u8"№ протокола", 300, 458);

    // Transfers and losses.
    auto* gbTransfer = DocGroup(tshTransfer, "gbTransfer", u8"Передача", 4, 250);
    grTransfers = AddDocGrid(gbTransfer, {.Name = "grTransfers",
                                          .Source = DBMod->srcTransfer.get(),
                                          .Top = 48,
                                          .Height = 192,
                                          .Add = btnAddTransfer,
                                          .Del = btnDelTransfer,
                                          .Query = DBMod->zTransfer.get(),
                                          .Card = {[](int32_t Id) { AddTransfer(Id, true); }, [] { OpenTransfer(); }},
                                          .Numbered = true,
                                          .Columns = {{"receipt_date", u8"Дата привоза"},
                                                      {"act_date", u8"Дата акта"},
                                                      {"act_num", u8"№ акта"},
                                                      {"units_count", u8"Кол-во дел"},
                                                      {"year_from", u8"Нач. год"},
                                                      {"year_to", u8"Кон. год"}},
                                          // Its inventories are no longer transferred by it, as in the journal.
                                          .Delete = [] { DBMod->DeleteTransfer(); }});
    CardLabel(tshTransfer, u8"Документы переданы по", l, 262);
    Make<editors::TDBDateTimeEditEh>(this, tshTransfer, "edTransferedDate", 150, 262, 100, 21);
    Make<editors::TDBEditEh>(this, tshTransfer, "edTransferedNum", 260, 262, 80, 21);
    edYearTransfered = CardEditor<editors::TDBEditEh>(tshTransfer, "edYearTransfered", DBMod->srcSources.get(),
                                                      "year_transfered", 350, 262, 80);
    auto* gbLosses = DocGroup(tshTransfer, "gbLosses", u8"Утраты", 290, 198);
    grLosses = AddDocGrid(gbLosses, {.Name = "grLosses",
                                     .Source = DBMod->srcLosses.get(),
                                     .Top = 48,
                                     .Height = 140,
                                     .Add = btnAddLoss,
                                     .Del = btnDelLoss,
                                     .Query = DBMod->zLosses.get(),
                                     .Card = ModalCard(LossesForm, &TDBMod::NewLoss),
                                     .Numbered = true,
                                     .Columns = {{"reg_date", u8"Дата рег."},
                                                 {"epmk_date", u8"Дата акта"},
                                                 {"epmk_num", u8"№ акта"},
                                                 {"units_count", u8"Кол-во дел"}}});

    // Local normative acts and nomenclatures.
    auto* gbAppDocs = DocGroup(tshActs, "gbAppDocs", u8"Локально-нормативные акты", 4, 240);
    grAppDocs =
        AddDocGrid(gbAppDocs, {.Name = "grAppDocs",
                               .Source = DBMod->srcDocsApp.get(),
                               .Top = 48,
                               .Height = 182,
                               .Add = btnAddAppDoc,
                               .Del = btnDelAppDoc,
                               .Query = DBMod->zDocsApp.get(),
                               .Card = ModalCard(DocsForm, &TDBMod::NewDocApproval),
                               .Numbered = false,
                               .Columns = {{"kind_id", u8"Документ", {std::begin(DocKinds), std::end(DocKinds)}},
                                           {"approval_date", u8"Дата согласования"},
                                           {"doc_num", u8"№ прот."}}});
    // Any attached file shows as present, whatever its id; the column is for reading only.
    grid::TColumnEh* file = AddColumn(grAppDocs, "file_id", u8"Наличие файла");
    file->KeyList()->Add("1");
    file->KeyList()->Add("0");
    file->SetCheckboxes(true);
    file->SetReadOnly(true);
    // The title shows the picture of a file in place of its caption.
    grAppDocs->SetTitleImages(MakeCommandImages(this));
    file->Title()->SetImageIndex(ImageFile);
    file->SetOnGetCellParams([](grid::TColumnEh* Column, bool, grid::TColCellParamsEh* Params) {
        db::TField* f = Column->Field();
        const bool present = f && !f->IsNull() && f->AsInteger() >= 1;
        Params->CheckboxState = present ? ui::cbChecked : ui::cbUnchecked;
    });
    auto* gbNomenclature = DocGroup(tshActs, "gbNomenclature", u8"Номенклатуры дел", 248, 240);
    grNomenclature = AddDocGrid(gbNomenclature, {.Name = "grNomenclature",
                                                 .Source = DBMod->srcNomenclature.get(),
                                                 .Top = 48,
                                                 .Height = 182,
                                                 .Add = btnAddNomenclature,
                                                 .Del = btnDelNomenclature,
                                                 .Query = DBMod->zNomenclature.get(),
                                                 .Card = ModalCard(NomenclatureForm, &TDBMod::NewNomenclature),
                                                 .Numbered = true,
                                                 .Columns = {{"reg_date", u8"Дата рег."},
                                                             {"sent_date", u8"Дата отпр."},
                                                             {"epmk_date", u8"Дата ЭПМК"},
                                                             {"epmk_num", u8"№ прот."},
                                                             {"year_of", u8"Год согл."},
                                                             {"units_total", u8"Кол-во дел|Всего"},
                                                             {"permanent_count", u8"Кол-во дел|п/х"},
                                                             {"transfer_count", u8"Кол-во дел|для передачи"}}});

    // Events.
    auto* gbEvents = DocGroup(tshEvents, "gbEvents", u8"Журнал мероприятий", 4, 330);
    CardLabel(gbEvents, u8"Вид мероприятий", 220, 20);
    cbEventKindFilter = FilterCombo(this, gbEvents, "cbEventKindFilter", 330, 20, 200, EventFilterKinds);
    cbEventKindFilter->OnChange = [this](rtl::TObject* Sender) { cbEventKindFilterChange(Sender); };
    // The filter's kinds, coded from 1.
    std::vector<TComboItem> eventKinds;
    for (int i = 0; i < static_cast<int>(std::size(EventFilterKinds)); ++i)
        eventKinds.push_back({EventFilterKinds[i], i + 1});
    grEvents =
        AddDocGrid(gbEvents, {.Name = "grEvents",
                              .Source = DBMod->srcEvents.get(),
                              .Top = 50,
                              .Height = 270,
                              .Add = btnAddEvent,
                              .Del = btnDelEvent,
                              .Query = DBMod->zEvents.get(),
                              .Card = ModalCard(EventForm, &TDBMod::NewEvent),
                              .Numbered = true,
                              .Columns = {{"date_held", u8"Дата"}, {"kind_id", u8"Вид мероприятия", eventKinds}}});
    auto* gbDetails = Make<ui::TGroupBox>(this, tshEvents, "gbEventDetails", 6, 338, 726, 150);
    gbDetails->SetCaption(T(u8"Подробно"));
    edEventDescription = CardEditor<editors::TDBEditEh>(gbDetails, "edEventDescription", DBMod->srcEvents.get(),
                                                        "description", l, 20, 706);
    edEventDescription->SetAutoSize(false);
    edEventDescription->SetHeight(120);
    edEventDescription->SetWantReturns(true);
    edEventDescription->SetWordWrap(true);
}

void TOrgForm::BuildHistory() {
    db::TDataSource* src = DBMod->srcRenames.get();
    gbRenames = Make<ui::TGroupBox>(this, tshHistory, "gbRenames", 6, 4, 726, 280);
    gbRenames->SetCaption(T(u8"Переименования"));
    gbRenames->OnExit = [this](rtl::TObject* Sender) { gbRenamesExit(Sender); };
    grNames = CardGrid(gbRenames, "grNames", src, 10, 20, 360, 250, {cgMultiTitle});
    grid::TColumnEh* c = AddColumn(grNames, "date_from", u8"Нач. дата");
    c->SetMinWidth(80);
    c->SetMaxWidth(100);
    c = AddColumn(grNames, "date_to", u8"Кон. дата");
    c->SetMinWidth(80);
    c->SetMaxWidth(100);
    AddColumn(grNames, "shortname", u8"Сокращенное наименование")->SetMinWidth(200);
    const int l = 380, e = 520;
    CardLabel(gbRenames, u8"Дата реорганизации", l, 20);
    edRenameDate = CardEditor<editors::TDBDateTimeEditEh>(gbRenames, "edRenameDate", src, "document_date", e, 20, 100);
    CardLabel(gbRenames, u8"Документ о реорганизации", l, 46);
    edRenameDocument = CardEditor<editors::TDBEditEh>(gbRenames, "edRenameDocument", src, "document", e, 46, 196);
    CardLabel(gbRenames, u8"Форма собственности", l, 72);
    cbRenameOwnership = CardCombo(gbRenames, "cbRenameOwnership", src, "ownership", e, 72, 196, Ownerships);
    CardLabel(gbRenames, u8"№", l, 98);
    edRenameDocNum = CardEditor<editors::TDBEditEh>(gbRenames, "edRenameDocNum", src, "document_num", e, 98, 196);
    CardLabel(gbRenames, u8"Полное наименование", l, 124);
    edRenameFullname = CardEditor<editors::TDBEditEh>(gbRenames, "edRenameFullname", src, "fullname", l, 146, 336);
    edRenameFullname->SetAutoSize(false);
    edRenameFullname->SetHeight(60);
    edRenameFullname->SetWantReturns(true);
    edRenameFullname->SetWordWrap(true);

    gbHistory = Make<ui::TGroupBox>(this, tshHistory, "gbHistory", 6, 288, 726, 200);
    gbHistory->SetCaption(T(u8"Историческая справка"));
    // hist_refer is long text: a memo that follows zOrgs' row and writes back as the user types.
    mmHistRefer = Make<ui::TMemo>(this, gbHistory, "mmHistRefer", 10, 20, 706, 170);
    mmHistRefer->SetScrollBars(ui::TScrollStyle::ssVertical);
}

// ---------------------------------------------------------------------------------------------
// State

int32_t TOrgForm::SourceId() const {
    db::TField* id = DBMod->zSources->FieldByName("id");
    return id->IsNull() ? 0 : id->AsInteger();
}

bool TOrgForm::SourceIsNew() const { return SourceId() == 0; }

std::vector<TRequiredField> TOrgForm::RequiredFields() const {
    return {{edSourceName->Text().empty(), u8"Сокр. название"},
            {edSourceFullname->Text().empty(), u8"Полное название"},
            {cbOwnership->Text().empty(), u8"Форма собственности"},
            {cbFormRecieve->Text().empty(), u8"Форма приёма"}};
}

bool TOrgForm::RequiredFilled() const {
    for (const auto& [empty, label] : RequiredFields())
        if (empty) return false;
    return true;
}

bool TOrgForm::CheckRequiredFields() { return CheckRequired(RequiredFields()); }

void TOrgForm::PostSource() {
    VUdeVizov* q = DBMod->zSources.get();
    if (!IsEditing(q)) return;
    if (!SourceIsNew()) {
        q->Post();
        return;
    }
    // Contacts begun before the source was inserted have no source to belong to yet: posting the
    // source would post them first, without it. They are set aside and begun again under it.
    VUdeVizov* orgs = DBMod->zOrgs.get();
    std::vector<std::pair<int, rtl::Variant>> contacts;
    if (orgs->Active() && orgs->State() == db::dsInsert) {
        db::TField* sourceId = orgs->FieldByName("source_id");
        for (int i = 0; i < orgs->FieldCount(); ++i) {
            db::TField* f = orgs->Fields()[i];
            if (f != sourceId && !f->IsNull()) contacts.emplace_back(i, f->Value());
        }
        orgs->Cancel();
    }
    auto restore = [&] {
        if (contacts.empty()) return;
        orgs->Append();
        for (const auto& [i, v] : contacts) orgs->Fields()[i]->SetValue(v);
    };
    try {
        q->Post();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool TOrgForm::HasPendingEdits() const {
    for (VUdeVizov* q :
         {DBMod->zSources.get(), DBMod->zOrgs.get(), DBMod->zPassport.get(), DBMod->zDocs.get(), DBMod->zRenames.get()})
        if (IsEditing(q)) return true;
    return false;
}

void TOrgForm::SaveAll() {
    PostSource();
    DBMod->SaveSourceCard();
    DBMod->PostIfEditing(DBMod->zDocs.get());
    DBMod->PostIfEditing(DBMod->zRenames.get());
}

void TOrgForm::CancelAll() {
    // Details before their masters: a master's cancel would leave their edits behind.
    for (VUdeVizov* q :
         {DBMod->zDocs.get(), DBMod->zRenames.get(), DBMod->zPassport.get(), DBMod->zOrgs.get(), DBMod->zSources.get()})
        CancelIfEditing(q);
}

AnsiString TOrgForm::RubricText() {
    // Asked on every open, after the card's own queries: the data module checks its kept text
    // against renames since, by another program or this one.
    AnsiString text;
    DBMod->GetRubricText(text);
    return text;
}

void TOrgForm::ShowDocTypes(int32_t DocTypes) {
    for (int i = 0; i < 6; ++i) cbDocType[i]->SetChecked((DocTypes >> i) & 1);
    FDocKindColumn->SetVisible(DocTypes > 0);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TOrgForm::FormShow(rtl::TObject*) {
    FSourceGone = false;
    // The source and its contacts as stored at one moment: the file is looked at once.
    const TDBMod::TOneLook look(*DBMod);
    PageControl1->SetActivePageIndex(0);
    // The source as it is stored now, not as the journal read it; every page reads afresh.
    CloseOtherPages(0);
    if (!ShowStoredOnOpen(this, DBMod->zSources.get())) {
        FSourceGone = true;
        return;
    }
    DBMod->SetSource(SourceId());
    // The card's reads wait out another program's writing as its saves do. Contacts still open
    // from the last showing are read again: the same source moves no master link.
    VUdeVizov* orgs = DBMod->zOrgs.get();
    if (orgs->Active())
        DBMod->ReadStoredLists({orgs});
    else
        DBMod->ReadWaiting([&] { orgs->Open(); });
    edBranch->SetText(RubricText());
    db::TField* docTypes = DBMod->zSources->FieldByName("doctypes");
    ShowDocTypes(docTypes->IsNull() ? 0 : docTypes->AsInteger());
    // Bound to no field, they keep nothing: what was typed there for the last source is not this one's.
    for (const char* name : {"edDescribedDate", "edDescribedNum", "edTransferedDate", "edTransferedNum"})
        if (auto* e = dynamic_cast<editors::TCustomDBEditEh*>(FindComponent(name))) e->SetValue(rtl::Variant::Null());
    edStoreYears->SetEnabled(cbOwnership->ItemIndex() == 3);
    // Shown again without another window taking the focus in between, the card is not activated
    // anew: it listens from here as well.
    FormActivate(this);
    mmHistRefer->SetText(DBMod->zOrgs->IsEmpty() ? AnsiString() : DBMod->zOrgs->FieldByName("hist_refer")->AsString());
    mmHistRefer->OnChange = [this](rtl::TObject*) {
        VUdeVizov* orgs = DBMod->zOrgs.get();
        if (orgs->FieldByName("hist_refer")->AsString() == mmHistRefer->Text()) return;
        if (!IsEditing(orgs)) orgs->IsEmpty() ? orgs->Append() : orgs->Edit();
        orgs->FieldByName("hist_refer")->SetAsString(mmHistRefer->Text());
    };
}

void TOrgForm::FormActivate(rtl::TObject*) {
    cbOwnership->OnChange = [this](rtl::TObject* Sender) { cbOwnershipChange(Sender); };
}

void TOrgForm::FormDeactivate(rtl::TObject*) { cbOwnership->OnChange = nullptr; }

void TOrgForm::cbOwnershipChange(rtl::TObject*) {
    // Only the user's choice on the card shown proposes years; the journal's rows moving under a
    // hidden card must not edit them.
    if (!Visible()) return;
    const int position = cbOwnership->ItemIndex();
    edStoreYears->SetEnabled(position == 3);
    // An ownership cleared has no term of its own: the years stay as they are.
    if (position < 0 || position > 3) return;
    // The combo puts the source into editing before it takes a choice; out of editing it only
    // shows the stored ownership again (a cancel, a re-read), which must not become an edit.
    VUdeVizov* q = DBMod->zSources.get();
    if (!IsEditing(q)) return;
    q->FieldByName("store_years")->SetAsInteger(StoreYearsByOwnership[position]);
}

void TOrgForm::gbMainExit(rtl::TObject*) {
    VUdeVizov* q = DBMod->zSources.get();
    if (!IsEditing(q) || !q->Modified()) return;
    // A new source is inserted only once it can be: an empty one would take a number that
    // "No" on closing could not give back.
    if (SourceIsNew() && !RequiredFilled()) return;
    SaveOnExit([this] { PostSource(); });
}

void TOrgForm::gbContactsExit(rtl::TObject*) {
    VUdeVizov* q = DBMod->zOrgs.get();
    // The contacts of a source not inserted yet would belong to none: they wait for its save.
    if (!IsEditing(q) || !q->Modified() || SourceIsNew()) return;
    SaveOnExit([q] { DBMod->PostIfEditing(q); });
}

int32_t TOrgForm::DocTypesOfBoxes() const {
    int32_t sum = 0;
    for (int i = 0; i < 6; ++i)
        if (cbDocType[i]->Checked()) sum += 1 << i;
    return sum;
}

void TOrgForm::gbDocTypesExit(rtl::TObject*) {
    const int32_t sum = DocTypesOfBoxes();
    VUdeVizov* q = DBMod->zSources.get();
    FDocKindColumn->SetVisible(sum != 0);
    // Boxes left as they were shown are no change: the source is not put into editing (closing
    // would ask about nothing), and bits past the six boxes stay.
    db::TField* stored = q->FieldByName("doctypes");
    if (((stored->IsNull() ? 0 : stored->AsInteger()) & 63) == sum) return;
    if (!IsEditing(q)) q->Edit();
    stored->SetAsInteger(sum);
}

void TOrgForm::gbRenamesExit(rtl::TObject*) {
    SaveOnExit([] { DBMod->PostIfEditing(DBMod->zRenames.get()); });
}

void TOrgForm::tshPassportHide(rtl::TObject*) {
    SaveOnExit([] {
        DBMod->PostIfEditing(DBMod->zDocs.get());
        DBMod->PostIfEditing(DBMod->zPassport.get());
    });
}

void TOrgForm::grDocsEnter(rtl::TObject*) {
    SaveOnExit([] { DBMod->PostIfEditing(DBMod->zPassport.get()); });
}

void TOrgForm::edBranchEditButtons0Click(rtl::TObject*, bool& Handled) {
    Handled = true;
    int32_t id = 0;
    AnsiString text;
    if (!PickRubric || !PickRubric(id, text)) return;
    edBranch->SetText(text);
    VUdeVizov* q = DBMod->zSources.get();
    if (!IsEditing(q)) q->Edit();
    q->FieldByName("rubric_id")->SetAsInteger(id);
}

void TOrgForm::edPassYearChange(rtl::TObject*) {
    AnsiString digits;
    for (char c : edPassYear->Text())
        if (c != ' ' && c != '\xA0') digits += c;
    int year = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    if (err != std::errc() || end != digits.data() + digits.size()) year = 0;
    if (year < 1000) return;
    // The edit brings a year beyond its bounds back to them as the focus leaves: such a year is
    // never the one it keeps, and a passport begun for it would be written without being shown.
    if (year < edPassYear->MinValue() || year > edPassYear->MaxValue()) return;
    VUdeVizov* q = DBMod->zPassport.get();
    if (!q->Active()) return;
    if (q->Locate(u"year_of", rtl::Variant(year), {})) return;
    if (ui::MessageBox(T(u8"Паспорт за указанный год ещё не существует. Создать?"), T(u8"Паспорт не существует"),
                       ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    // The passport shown so far is written before its copy starts the new year.
    DBMod->PostIfEditing(DBMod->zDocs.get());
    DBMod->PostIfEditing(q);
    DBMod->NewPassport(year, true);
}

void TOrgForm::cbOpisKindFilterChange(rtl::TObject*) { DBMod->SetKind(cbOpisKindFilter->ItemIndex()); }

void TOrgForm::cbEventKindFilterChange(rtl::TObject*) { DBMod->SetKind(cbEventKindFilter->ItemIndex()); }

void TOrgForm::PageControl1Changing(rtl::TObject*, bool& AllowChange) {
    if (!SourceIsNew()) return;
    AllowChange = CheckRequiredFields() && SaveGroup([this] { PostSource(); });
}

std::vector<std::pair<VUdeVizov*, int>> TOrgForm::PageQueries() {
    return {{DBMod->zPassport.get(), 1},     {DBMod->zDocs.get(), 1},   {DBMod->zOpisi.get(), 2},
            {DBMod->zTransfer.get(), 3},     {DBMod->zLosses.get(), 3}, {DBMod->zDocsApp.get(), 4},
            {DBMod->zNomenclature.get(), 4}, {DBMod->zEvents.get(), 5}, {DBMod->zRenames.get(), 6}};
}

void TOrgForm::CloseOtherPages(int Page) {
    for (const auto& [q, p] : PageQueries())
        if (p != Page) q->Close();
}

void TOrgForm::PageControl1Change(rtl::TObject*) {
    const int page = PageControl1->ActivePageIndex();
    // Closed first: the filter set below then re-reads only what this page shows.
    CloseOtherPages(page);
    cbOpisKindFilter->SetItemIndex(0);
    cbEventKindFilter->SetItemIndex(0);
    DBMod->SetKind(0);
    for (const auto& [q, p] : PageQueries())
        if (p == page) DBMod->ReadWaiting([&] { q->Open(); });
    VUdeVizov* passport = DBMod->zPassport.get();
    if (!passport->Active()) return;
    passport->First();
    edPassYear->SetText(passport->IsEmpty() ? std::to_string(DBMod->FYear)
                                            : std::to_string(passport->FieldByName("year_of")->AsInteger()));
}

void TOrgForm::btnOkClick(rtl::TObject*) {
    if (SourceIsNew()) {
        if (!CheckRequiredFields()) return;
        if (!SaveGroup([this] { SaveAll(); })) return;
    }
    SetModalResult(ui::mrOk);
}

void TOrgForm::FormCloseQuery(rtl::TObject*, bool& CanClose) {
    // A box ticked with the focus still in its group (closed by Esc or the close box) has not
    // reached doctypes yet: it is taken now, so that the question covers it.
    VUdeVizov* source = DBMod->zSources.get();
    if (!FSourceGone && source->Active() && !source->IsEmpty()) {
        db::TField* docTypes = source->FieldByName("doctypes");
        // Bits past the six boxes show on none: they are no change of the user's.
        if (((docTypes->IsNull() ? 0 : docTypes->AsInteger()) & 63) != DocTypesOfBoxes()) gbDocTypesExit(this);
    }
    if (!HasPendingEdits()) return;
    if (ui::MessageBox(T(u8"Сохранить изменения?"), T(u8"Закрытие карточки"), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
        ui::IDYES) {
        CancelAll();
        return;
    }
    // Edits that cannot be saved stay on the card rather than wait to be posted by surprise.
    if (!CheckRequiredFields()) {
        CanClose = false;
        return;
    }
    if (SaveGroup([this] { SaveAll(); })) return;
    // A source another program deleted leaves nothing to stay for; any other refusal stays on the
    // card, which shows what is stored.
    if (!FSourceGone) CanClose = false;
}

void TOrgForm::SaveOnExit(const std::function<void()>& Save) {
    // Shown already: the focus stays where the refused values are, without another word.
    if (!SaveGroup(Save)) rtl::Abort();
}

bool TOrgForm::SaveGroup(const std::function<void()>& Save) {
    const TSaveOutcome saved = SaveOnCard(Save);
    FSourceGone = saved.Result == srDeleted && saved.Query == DBMod->zSources.get();
    // The source shown is gone: the card has nothing left to show or save.
    if (FSourceGone) {
        CancelAll();
        SetModalResult(ui::mrCancel);
    }
    if (saved.Result == srChanged) ShowStoredElsewhere(saved.Query);
    return saved.Result == srSaved;
}

void TOrgForm::ShowStoredElsewhere(VUdeVizov* Refused) {
    // The other program may have changed any group: every one the user is not editing shows what
    // is stored, the refused one already does.
    try {
        VUdeVizov* source = DBMod->zSources.get();
        if (Refused != source && !DBMod->ReadStored(source)) {
            FSourceGone = true;
            CancelAll();
            SetModalResult(ui::mrCancel);
            return;
        }
        for (VUdeVizov* q : {DBMod->zOrgs.get(), DBMod->zRenames.get(), DBMod->zOpisi.get(), DBMod->zTransfer.get(),
                             DBMod->zLosses.get(), DBMod->zDocsApp.get(), DBMod->zNomenclature.get(),
                             DBMod->zEvents.get(), DBMod->zDocs.get()})
            if (q != Refused) DBMod->ReadStoredLists({q});
        // A passport's refresh reads its lines again: not while one is being typed.
        VUdeVizov* passport = DBMod->zPassport.get();
        if (Refused != passport && !IsEditing(DBMod->zDocs.get())) DBMod->ReadStoredLists({passport});
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
    }
    ShowStoredTexts();
}

void TOrgForm::ShowStoredTexts() {
    // What the editors do not read from their fields themselves.
    edBranch->SetText(RubricText());
    db::TField* docTypes = DBMod->zSources->FieldByName("doctypes");
    ShowDocTypes(docTypes->IsNull() ? 0 : docTypes->AsInteger());
    VUdeVizov* orgs = DBMod->zOrgs.get();
    mmHistRefer->SetText(!orgs->Active() || orgs->IsEmpty() ? AnsiString()
                                                            : orgs->FieldByName("hist_refer")->AsString());
}

int AddOrganisation(int32_t Kind) {
    DBMod->NewSource(Kind);
    return OrgForm->ShowModal();
}

int OpenOrganisation() {
    VUdeVizov* q = DBMod->zSources.get();
    if (!q->Active() || q->IsEmpty()) return ui::mrNone;
    return OrgForm->ShowModal();
}

}  // namespace app
