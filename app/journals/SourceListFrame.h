// The sources journal: the organisations, collections and personal fonds the archive acquires
// from, by kind, curator and form of ownership, with a search by name and a context menu for the
// changes to list No. 1 and the deletion.
#pragma once

#include "app/journals/JournalFrame.h"
#include "framework/ui/Menus.h"

namespace app {

class TSourceListFrame : public TJournalFrame {
    RTL_CLASS(TSourceListFrame, TJournalFrame)
public:
    explicit TSourceListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zSources.get(); }

    ui::TLabel* lblCurator;
    ui::TComboBox* cbCurator;
    ui::TEdit* edSearch;
    ui::TComboBox* cbOwnershipFilter;
    grid::TDBGridEh* grSources;
    ui::TPopupMenu* pmSourceMenu;
    ui::TMenuItem *miCard, *miExclude, *miInclude, *miDelete;

    // What the search edit shows while no name is searched.
    static AnsiString SearchPlaceholder();

    // The curators' combo after login: "Все" and every user; a curator's own name chosen.
    void FillCurators();
    const std::vector<AnsiString>& CuratorIds() const noexcept { return FCuratorIds; }
    // A curator's combo is fixed to the own name and the menu's delete is shut.
    void SetCuratorRestrictions(bool Curator) override;

    void tcKindsChange(rtl::TObject* Sender) override;
    void cbCuratorChange(rtl::TObject* Sender);
    void cbOwnershipFilterChange(rtl::TObject* Sender);
    void edSearchChange(rtl::TObject* Sender);
    void edSearchEnter(rtl::TObject* Sender);
    void edSearchExit(rtl::TObject* Sender);
    void pmSourceMenuPopup(rtl::TObject* Sender);
    // A change to list No. 1 for the current source: excluded (decision 2) or included (1).
    void miExcludeClick(rtl::TObject* Sender);
    void miIncludeClick(rtl::TObject* Sender);
    // The current source with its documents, once the user confirms.
    void miDeleteClick(rtl::TObject* Sender);

protected:
    // A new source of the tab's kind (the first tab: organisations).
    void NewRow() override;
    // The card of the current source by its kind.
    ui::TForm* Card() const override;
    // The card of a source kind: 1, 4 and 5 the organisation's, 2 the collection's, 3 the personal
    // fund's (none until the cards exist).
    virtual ui::TForm* SourceCard(int Kind) const;

private:
    void NewChangeOfCurrent(int Decision);
    std::vector<AnsiString> FCuratorIds;
};

}  // namespace app
