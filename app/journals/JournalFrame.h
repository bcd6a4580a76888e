// What the journal frames share: the top panel (add, year, delete), the kinds tabs, the journal
// query and the record count shown by the window that hosts the frame.
#pragma once

#include <memory>
#include <vector>

#include "app/data/DBModUnit.h"
#include "app/shell/JournalHost.h"
#include "controls/grid/DBGridEh_Options.h"
#include "controls/grid/GridsEh.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "data/components/Uni.h"

namespace editors {
class TDBNumberEditEh;
}

namespace app {

// A column of a journal grid: the field, its title, whether it shows, whether its title sorts, the
// texts shown for the codes 1, 2, ... of a coded field, and whether cut text ends in an ellipsis.
struct TJournalColumn {
    const char* FieldName;
    const char8_t* Title;
    bool Visible = true;
    bool TitleButton = false;
    std::vector<const char8_t*> Picks = {};
    bool EndEllipsis = false;
};

// What a column shows, for the width it starts from before the grid fits the columns to its width:
// dates and codes need a few characters, names many.
enum class TColumnContent { Date, Code, Name, Text };
TColumnContent ColumnContent(const char* FieldName);
// Each column of a grid given the width its content needs by ColumnContent, the width the grid's
// fit then shares out in proportion.
void SizeColumnsToContent(grid::TDBGridEh* Grid);

class TJournalFrame : public ui::TFrame {
    RTL_CLASS(TJournalFrame, ui::TFrame)
public:
    // Rows read when the journal opens (more than a screen holds) and then per block.
    static constexpr int FirstRows = 100;
    static constexpr int BlockRows = 5000;

    // Kinds: the tab texts after "Все"; none gives the frame no tabs. MinYear 0: no year edit.
    // DeleteButton false: the frame deletes in its own way (the sources' menu).
    TJournalFrame(rtl::TComponent* Owner, const std::vector<const char8_t*>& Kinds, int MinYear, int HelpTopic,
                  bool DeleteButton = true);

    ui::TPanel* Panel1;
    ui::TButton* btnAdd;
    editors::TDBNumberEditEh* edYear = nullptr;
    ui::TButton* btnDelete = nullptr;
    ui::TTabControl* tcKinds = nullptr;
    grid::TDBGridEh* Grid = nullptr;

    // The journal's query in the data module.
    virtual VUdeVizov* Query() const = 0;
    IJournalHost* Host() const noexcept { return FHost; }
    void SetHost(IJournalHost* Value) noexcept { FHost = Value; }

    // Set by the journal command: the first tab, the year in force; neither counts as the user's
    // choice, so no filter changes.
    void Reset(int Year);
    // The grid takes the keyboard: at once in an active window, else when the window becomes
    // active (the journal shown at start-up, behind the login).
    void FocusGrid();
    // A curator deletes nothing from a journal list.
    virtual void SetCuratorRestrictions(bool Curator);

    // A new row of the journal in its card; the count follows when the card saved it.
    void btnAddClick(rtl::TObject* Sender);
    // The current row deleted once the user confirms.
    void btnDeleteClick(rtl::TObject* Sender);
    // The grid's column widths from what each column shows (see ColumnContent), then fitted.
    void SizeColumns();
    // The current row's card.
    void GridDblClick(rtl::TObject* Sender);
    void edYearChange(rtl::TObject* Sender);
    virtual void tcKindsChange(rtl::TObject* Sender);
    void UpdateCount();

    // The journal's query opened with its first rows only; the rest come block by block from
    // ReadBlock, between the user's input. It stays so for every later open (a filter's too).
    void OpenJournal();
    // Rows of the open journal are still to be read.
    bool Reading() const;
    // The next block; once the last is in, the sort and the move to the last row asked for meanwhile
    // are made. A failed read closes the journal, every row read so far going with it, and shows
    // the engine's message.
    void ReadBlock();
    // The rest read now: a card or a delete does not meet a read half done (a row written while
    // the statement is still stepping could come back to it a second time).
    void FinishRead();
    // The rows of the open journal as counted when its read began; -1 before, 0 when its rest was
    // read at once, uncounted.
    int RowsInJournal() const noexcept { return FRowsInJournal; }
    // The query ordered by the first sort-marked column; with no marker left the order stays.
    void GridSortMarkingChanged(rtl::TObject* Sender);
    // A row whose result is 2 (sent back for rework) is drawn on the frame's row colour.
    void GridGetCellParams(rtl::TObject* Sender, grid::TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background,
                           grid::TGridDrawState State);

protected:
    // The journal's new-row operation and the card that edits the current row. Without a card, add
    // and double click do nothing.
    virtual void NewRow() {}
    virtual ui::TForm* Card() const { return nullptr; }
    // Deletes the current row (asked and confirmed already).
    virtual void DeleteRow() { Query()->Delete(); }
    // A new row of the journal in its card (without a card it is dropped again); true when saved.
    virtual bool AddRow();
    // The current row in its card; true when saved.
    virtual bool EditRow();
    // The tabs: "Все" and Texts; the grid made afterwards stands on them.
    void MakeTabs(const std::vector<AnsiString>& Texts);
    // The read-only journal grid on the tabs (or the frame) bound to Source. SortByTitle: title
    // buttons re-sort the query; RowColour clNone: rows keep the grid's colour.
    void MakeGrid(const char* Name, db::TDataSource* Source, const std::vector<TJournalColumn>& Columns,
                  bool SortByTitle, ui::TColor RowColour);
    // The open or close of the query, seen by the read: a new read starts from nothing asked.
    void ReadRestarted();
    // Whether the grid's double click being handled landed on a row: one on a title (two quick
    // clicks turning the order round) or below the last row opens no card.
    bool DoubleClickOnRow() const;
    // Keys before the grid's: Ctrl+End while rows are still read waits for the last of them.
    void GridKeyDown(rtl::TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
    ui::TColor FRowColour = ui::clNone;
    std::unique_ptr<db::TDataLink> FReadLink;
    // What the user asked for while rows were still read: the order and the move to the last row.
    AnsiString FPendingIndex;
    bool FPendingLast = false;
    int FRowsInJournal = -1;
    IJournalHost* FHost = nullptr;
    bool FResetting = false;
};

}  // namespace app
