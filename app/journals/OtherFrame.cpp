/*
 * Sets up the journal of other kinds of work, whose kinds are not fixed: the constructor leaves a
 * lone "Все" tab and a kind column without texts, and SetKinds later fills both, mapping tabs to
 * ids for the kind filter.
 */
#include "app/journals/OtherFrame.h"

#include "app/cards/OtherFormUnit.h"
#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"
#include "controls/grid/DBGridEh.h"

namespace app {

TOtherFrame::TOtherFrame(rtl::TComponent* Owner) : TJournalFrame(Owner, {}, 2000, HelpOtherFrame) {
    SetName("OtherFrame1");
    // The kinds come from the vocabulary each time the journal is chosen.
    MakeTabs({});
    MakeGrid("grOther", DBMod->srcOther.get(),
             {{"num", u8"№ п/п", true, true},
              {"reg_date", u8"Дата рег.", true, true},
              {"source_name", u8"Источник вельмората", true, true},
              {"kind_id", u8"Вид", true, true}},
             true, ui::clNone);
    grOther = Grid;
}

void TOtherFrame::SetKinds(const std::vector<AnsiString>& Names, const std::vector<int32_t>& Ids) {
    // Index 3 is the kind_id column, the fourth one the constructor adds.
    grid::TColumnEh* kind = grOther->Columns()->Items(3);
    kind->PickList()->Clear();
    kind->KeyList()->Clear();
    kind->SetAlignment(db::taLeftJustify);
    // Pairs stop at the shorter list, but every name still gets a tab; tcKindsChange sends kind 0
    // for a tab with no id.
    for (size_t i = 0; i < Names.size() && i < Ids.size(); ++i) {
        kind->PickList()->Add(Names[i]);
        kind->KeyList()->Add(std::to_string(Ids[i]));
    }
    tcKinds->Tabs()->Clear();
    tcKinds->Tabs()->Add(T(u8"Все"));
    for (const AnsiString& name : Names) tcKinds->Tabs()->Add(name);
    FKindIds = Ids;
    // New kind texts change the kind column's starting width.
    SizeColumns();
}

void TOtherFrame::tcKindsChange(rtl::TObject*) {
    const int tab = tcKinds->TabIndex();
    DBMod->SetKind(tab > 0 && tab <= static_cast<int>(FKindIds.size()) ? FKindIds[tab - 1] : 0);
    UpdateCount();
}

void TOtherFrame::NewRow() { DBMod->NewDocOther(0); }

ui::TForm* TOtherFrame::Card() const { return OtherForm; }

}  // namespace app
