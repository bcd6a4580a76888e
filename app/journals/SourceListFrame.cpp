/*
 * Builds the sources journal frame on the shared journal base. It adds five kind tabs, a curator
 * combo, a name search with placeholder text and an ownership combo, all above a grid of the data
 * module's sources, plus a popup menu on that grid. Each filter handler passes its choice to the
 * data module and then calls UpdateCount, so the count follows every filter change. FillCurators
 * must run before the curator combo is used, because cbCuratorChange maps the combo's index
 * through the FCuratorIds it fills. The menu's exclude and include items record a change for the
 * current row and reopen the query; delete asks first.
 */
#include "app/journals/SourceListFrame.h"

#include <algorithm>

#include "app/common/FormBuild.h"
#include "app/cards/FundCardForm.h"
#include "app/cards/OrgFormUnit.h"
#include "app/shell/FormServices.h"
#include "app/cards/ListChangesFormUnit.h"
#include "framework/ui/Dialogs.h"
#include "controls/grid/DBGridEh.h"

namespace app {

AnsiString TSourceListFrame::SearchPlaceholder() { return T(u8"Поиск по названию ..."); }

TSourceListFrame::TSourceListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner, {u8"Организации", u8"Коллекции", u8"Личные фонды", u8"Исключенные", u8"Вне списка"}, 0,
                    HelpSourcesFrame, false) {
    SetName("SourceListFrame1");
    tcKinds->SetName("tcSources");
    lblCurator = Make<ui::TLabel>(Panel1, "lblCurator", 104, 10, 50, 13);
    lblCurator->SetCaption(T(u8"Куратор"));
    cbCurator = Make<ui::TComboBox>(Panel1, "cbCurator", 156, 7, 150, 21);
    cbCurator->SetStyle(ui::csDropDownList);
    cbCurator->OnChange = [this](rtl::TObject* Sender) { cbCuratorChange(Sender); };
    edSearch = Make<ui::TEdit>(Panel1, "edSearch", 314, 7, 200, 21);
    // The placeholder is set before OnChange is attached, so building the frame runs no name
    // filter.
    edSearch->SetText(SearchPlaceholder());
    edSearch->OnChange = [this](rtl::TObject* Sender) { edSearchChange(Sender); };
    edSearch->OnEnter = [this](rtl::TObject* Sender) { edSearchEnter(Sender); };
    edSearch->OnExit = [this](rtl::TObject* Sender) { edSearchExit(Sender); };
    cbOwnershipFilter = Make<ui::TComboBox>(Panel1, "cbOwnershipFilter", 522, 7, 170, 21);
    cbOwnershipFilter->SetStyle(ui::csDropDownList);
    for (const char8_t* item :
         {u8"Форма собственности", u8"Гос. федеральная", u8"Гос. субъекта федерации", u8"Муниципальная", u8"Частная"})
        cbOwnershipFilter->Items()->Add(T(item));
    cbOwnershipFilter->SetItemIndex(0);
    cbOwnershipFilter->OnChange = [this](rtl::TObject* Sender) { cbOwnershipFilterChange(Sender); };

    MakeGrid("grSources", DBMod->srcSources.get(),
             {{"num", u8"№ п/п", false, true},
              {"fund_num", u8"№ фонда"},
              {"source_fullname", u8"Наименование", true, true, {}, true}},
             true, ui::clNone);
    grSources = Grid;
    // Items(1) is "fund_num", the second column in the list above; its width is held between 60
    // and 80.
    grid::TColumnEh* fund = grSources->Columns()->Items(1);
    fund->SetMinWidth(60);
    fund->SetMaxWidth(80);

    pmSourceMenu = rtl::Create<ui::TPopupMenu>(this);
    pmSourceMenu->SetName("pmSourceMenu");
    pmSourceMenu->OnPopup = [this](rtl::TObject* Sender) { pmSourceMenuPopup(Sender); };
    // Each call creates an item owned by the frame and appends it, so the menu shows the items in
    // the order of the calls below.
    const auto item = [this](const char* Name, const char8_t* Caption) {
        auto* mi = rtl::Create<ui::TMenuItem>(this);
        mi->SetName(Name);
        mi->SetCaption(T(Caption));
        pmSourceMenu->Items()->Add(mi);
        return mi;
    };
    miCard = item("miCard", u8"Карточка");
    miCard->SetDefault(true);
    // The default item does what a double click on the row does.
    miCard->OnClick = [this](rtl::TObject* Sender) { GridDblClick(Sender); };
    miExclude = item("miExclude", u8"Исключить из списка");
    miExclude->OnClick = [this](rtl::TObject* Sender) { miExcludeClick(Sender); };
    miInclude = item("miInclude", u8"Включить в список");
    miInclude->OnClick = [this](rtl::TObject* Sender) { miIncludeClick(Sender); };
    miDelete = item("miDelete", u8"Удалить");
    miDelete->OnClick = [this](rtl::TObject* Sender) { miDeleteClick(Sender); };
    grSources->SetPopupMenu(pmSourceMenu);
}

void TSourceListFrame::FillCurators() {
    // FCuratorIds runs parallel to the combo's items: slot 0 holds "0" for "Все", and each user
    // read adds an id and a name at the same index.
    FCuratorIds.assign(1, "0");
    cbCurator->Items()->Clear();
    cbCurator->Items()->Add(T(u8"Все"));
    // Stays 0 when the current user is not among those read, so a curator who is not found falls
    // back to "Все".
    int own = 0;
    VUdeVizov* users = DBMod->zUsers.get();
    // A start that another program's lock kept from reading left the list closed: it is read now.
    DBMod->OpenWaiting(users);
    for (users->First(); !users->Eof(); users->Next()) {
        const int32_t id = users->Fields()[0]->AsInteger();
        FCuratorIds.push_back(std::to_string(id));
        cbCurator->Items()->Add(users->Fields()[1]->AsString());
        // With users 7 and 12 and the current user 12, FCuratorIds becomes {"0", "7", "12"} and
        // own becomes 2.
        if (id == CurrentUser.Id) own = static_cast<int>(FCuratorIds.size()) - 1;
    }
    cbCurator->SetItemIndex(CurrentUser.Access == alCurator ? own : 0);
}

void TSourceListFrame::SetCuratorRestrictions(bool Curator) {
    // The base restrictions are applied first; disabling the combo then keeps a curator on the own
    // name FillCurators chose.
    TJournalFrame::SetCuratorRestrictions(Curator);
    cbCurator->SetEnabled(!Curator);
    miDelete->SetEnabled(!Curator);
}

void TSourceListFrame::tcKindsChange(rtl::TObject*) {
    DBMod->SetSourceKind(tcKinds->TabIndex());
    UpdateCount();
}

void TSourceListFrame::cbCuratorChange(rtl::TObject*) {
    const int index = cbCurator->ItemIndex();
    int32_t id = 0;
    // No selection (-1), an index past the stored ids, or an id that does not parse all give 0.
    if (index >= 0 && index < static_cast<int>(FCuratorIds.size())) id = rtl::StrToIntDef(FCuratorIds[index], 0);
    DBMod->SetCurator(id);
    UpdateCount();
}

void TSourceListFrame::cbOwnershipFilterChange(rtl::TObject*) {
    // An index of -1, meaning nothing is chosen, is clamped to 0, the heading item "Форма
    // собственности".
    DBMod->SetOwnership(std::max(cbOwnershipFilter->ItemIndex(), 0));
    UpdateCount();
}

void TSourceListFrame::edSearchChange(rtl::TObject*) {
    const AnsiString text = edSearch->Text();
    // Two letters find too much to be of use: the whole journal shows until the third.
    TDBMod::FilterByName(Query(), text.size() < 3 || text == SearchPlaceholder() ? AnsiString() : text);
    UpdateCount();
}

void TSourceListFrame::edSearchEnter(rtl::TObject*) {
    // Clearing the text fires edSearchChange with an empty text, which still means no filter.
    if (edSearch->Text() == SearchPlaceholder()) edSearch->SetText("");
}

void TSourceListFrame::edSearchExit(rtl::TObject*) {
    // Putting the placeholder back also fires edSearchChange, which treats the placeholder as no
    // search.
    if (edSearch->Text().empty()) edSearch->SetText(SearchPlaceholder());
}

void TSourceListFrame::pmSourceMenuPopup(rtl::TObject*) {
    // Visibility is worked out again at each popup from the current tab; any other tab hides both
    // items, while Card and Delete always show.
    const int tab = tcKinds->TabIndex();
    miExclude->SetVisible(tab == 1);
    miInclude->SetVisible(tab == 4 || tab == 5);
}

void TSourceListFrame::NewChangeOfCurrent(int Decision) {
    // Nothing happens without an open, non-empty query; a false result from ChangeSourceInList
    // leaves the query as it is.
    if (!Query()->Active() || Query()->IsEmpty()) return;
    if (!ChangeSourceInList(Decision, Query()->FieldByName("id")->AsInteger())) return;
    // The change's post moved and renumbered the source. Opened again rather than refreshed: a
    // refresh would keep the delete statement prepared for the rows read before.
    Query()->Close();
    DBMod->ReadWaiting([&] { Query()->Open(); });
    UpdateCount();
}

void TSourceListFrame::miExcludeClick(rtl::TObject*) { NewChangeOfCurrent(DecisionExclude); }

void TSourceListFrame::miIncludeClick(rtl::TObject*) { NewChangeOfCurrent(DecisionInclude); }

void TSourceListFrame::miDeleteClick(rtl::TObject*) {
    if (!Query()->Active() || Query()->IsEmpty()) return;
    // Only Yes goes on; No, or closing the box, keeps the row.
    if (ui::MessageBox(T(u8"Действительно удалить запись? Данное действие отменить невозможно!"), T(u8"Удаление"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    DBMod->DeleteSource();
    UpdateCount();
}

// The current tab index is passed to NewSource as it stands.
void TSourceListFrame::NewRow() { DBMod->NewSource(tcKinds->TabIndex()); }

ui::TForm* TSourceListFrame::Card() const {
    // An empty query still gives a card while a row is being inserted, so a new row can be opened
    // in its card.
    if (!Query()->Active() || (Query()->IsEmpty() && Query()->State() != db::dsInsert)) return nullptr;
    db::TField* kind = Query()->FindField(u"sourcekind_id");
    // A missing or null sourcekind_id goes on as kind 0, which the organisation test in SourceCard
    // never matches.
    return SourceCard(kind && !kind->IsNull() ? kind->AsInteger() : 0);
}

// Collections and personal funds have cards of their own; organisations in the list, excluded and
// outside it share one; a kind beyond those has no card.
ui::TForm* TSourceListFrame::SourceCard(int Kind) const {
    // The fund cards are asked first; only a kind for which FundCardOf gives no card falls through
    // to the test below.
    if (TFundCardForm* fund = FundCardOf(Kind)) return fund;
    if (Kind == 1 || Kind == 4 || Kind == 5) return OrgForm;
    return nullptr;
}

}  // namespace app
