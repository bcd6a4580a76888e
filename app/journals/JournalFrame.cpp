#include "app/journals/JournalFrame.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/common/FormBuild.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "data/access/CRAccess_RecordSet.h"
#include "framework/ui/Dialogs.h"

namespace app {

namespace {

// Tells the frame when its query opens or closes.
class TReadLink : public db::TDataLink {
public:
    explicit TReadLink(std::function<void()> Changed) : FChanged(std::move(Changed)) {}

protected:
    void ActiveChanged() override { FChanged(); }

private:
    std::function<void()> FChanged;
};

// The most rows read into one block of the record set: blocks of one steady size come back from
// the memory the last read gave up, where a block of a whole idle's rows would be a fresh mapping
// of the system's each time, its pages faulted in again.
constexpr int MaxRowsPerFetch = 1024;

// Whether rows added after the last one read leave every shown row as it is: the window of records
// the controls show is full and no index places the new rows among the old.
bool ShownRowsStay(VUdeVizov* Query) {
    return Query->BufferCount() > 0 && Query->BufferedRecordCount() >= Query->BufferCount() &&
           Query->IndexFieldNames().empty();
}

// At most Rows more rows of a query opened without FetchAll, its current record staying where it
// is. A failed read keeps the rows before it and ends the statement. Grid repaints only what the
// added rows change: a full window shows the same rows, so only its scroll bar follows.
void FetchRows(VUdeVizov* Query, grid::TDBGridEh* Grid, int Rows) {
    daccess::TCRRecordSet* rs = Query->ICRRecordSet();
    if (!rs) return;
    const bool rowsStay = ShownRowsStay(Query);
    const int indicator = Grid ? Grid->CalcIndicatorWidth() : 0;
    rtl::TryFinally(
        [&] {
            for (int left = Rows; left > 0;) {
                const int n = std::min(left, MaxRowsPerFetch);
                rs->SetProp(daccess::pidFetchRows, n);
                if (!rs->FetchNext(0)) break;
                left -= n;
            }
        },
        [&] {
            rs->SetProp(daccess::pidFetchRows, Query->FetchRows());
            if (!Query->Active()) return;
            Query->UpdateCursorPos();
            // A scroll bar shown or hidden, or a wider record number, re-lays the grid out: the
            // controls then learn of the rows added as of any change, the user's row staying current.
            if (rowsStay && Grid && Grid->CalcIndicatorWidth() == indicator && !Grid->UpdateVertScrollBar()) return;
            Query->Resync({});
        });
}

}  // namespace

TColumnContent ColumnContent(const char* FieldName) {
    const std::string_view f(FieldName);
    const auto ends = [&](std::string_view Tail) {
        return f.size() >= Tail.size() && f.substr(f.size() - Tail.size()) == Tail;
    };
    if (ends("_date") || f.starts_with("date_")) return TColumnContent::Date;
    if (f == "id" || f == "num" || ends("_num") || ends("_count") || ends("_total") || f.starts_with("year_"))
        return TColumnContent::Code;
    if (ends("_name") || f == "source_fullname" || f == "subject") return TColumnContent::Name;
    return TColumnContent::Text;
}

void SizeColumnsToContent(grid::TDBGridEh* Grid) {
    // Each column starts from what it shows: a date or a code a few characters, a name many, a
    // coded column its longest text; never narrower than its title (a multi-level title's own
    // line) with room for the sort marker. The width the grid has to spare goes to the columns of
    // long texts (names, notes), else to the coded texts, else to all; the others keep what they
    // need. A text cut short ends with an ellipsis.
    const auto width = [Grid](const AnsiString& Text) { return Grid->MeasureTextExtent(Text).cx; };
    const int margin = 8;
    const int marker = 16;
    enum TRank { LongText, CodedText, Short };
    struct TPlan {
        grid::TColumnEh* Column;
        int Width;
        TRank Rank;
    };
    std::vector<TPlan> plans;
    TRank spare = Short;
    for (int i = 0; i < Grid->Columns()->Count(); ++i) {
        grid::TColumnEh* column = Grid->Columns()->Items(i);
        int content = 0;
        TRank rank = Short;
        switch (ColumnContent(rtl::WideToAnsi(column->FieldName()).c_str())) {
            case TColumnContent::Date: content = width("00.00.0000"); break;
            case TColumnContent::Code: content = width("000000"); break;
            case TColumnContent::Name:
                content = width(T(u8"Наименование источника комплектования"));
                rank = LongText;
                break;
            case TColumnContent::Text:
                for (int k = 0; k < column->PickList()->Count(); ++k)
                    content = std::max(content, width(column->PickList()->Strings(k)));
                rank = column->PickList()->Count() > 0 ? CodedText : LongText;
                break;
        }
        const AnsiString caption = column->Title()->Caption();
        const size_t bar = caption.rfind('|');
        const AnsiString own = bar == AnsiString::npos ? caption : caption.substr(bar + 1);
        const int title = width(own) + (column->Title()->TitleButton() ? marker : 0);
        plans.push_back({column, std::max(content, title) + margin, rank});
        if (column->Visible()) spare = std::min(spare, rank);
    }
    for (const TPlan& p : plans) {
        p.Column->SetEndEllipsis(true);
        p.Column->SetWidth(p.Width);
        p.Column->SetFitWidth(p.Column->Width());
        p.Column->SetMaxWidth(p.Rank > spare ? p.Width : 0);
    }
}

TJournalFrame::TJournalFrame(rtl::TComponent* Owner, const std::vector<const char8_t*>& Kinds, int MinYear,
                             int HelpTopic, bool DeleteButton)
    : ui::TFrame(Owner) {
    SetHelpContext(HelpTopic);
    SetBounds(0, 0, 640, 400);
    Panel1 = rtl::Create<ui::TPanel>(this);
    Panel1->SetName("Panel1");
    Panel1->SetAlign(ui::alTop);
    Panel1->SetHeight(35);
    Panel1->SetCaption("");
    Panel1->SetParent(this);
    btnAdd = rtl::Create<ui::TButton>(this);
    btnAdd->SetName("btnAdd");
    btnAdd->SetCaption(T(u8"Добавить"));
    btnAdd->SetBounds(6, 5, 90, 25);
    btnAdd->SetParent(Panel1);
    btnAdd->OnClick = [this](rtl::TObject* Sender) { btnAddClick(Sender); };
    int left = 104;
    if (MinYear > 0) {
        edYear = rtl::Create<editors::TDBNumberEditEh>(this);
        edYear->SetName("edYear");
        edYear->SetBounds(left, 7, 70, 21);
        edYear->SetDecimalPlaces(0);
        edYear->SetDisplayFormat("0");
        // The current year is always a choice: the range ends at the year the program started in.
        edYear->SetMinValue(MinYear);
        edYear->SetMaxValue(ThisYear);
        edYear->EditButton()->SetStyle(editors::ebsUpDownEh);
        edYear->EditButton()->SetVisible(true);
        edYear->SetParent(Panel1);
        edYear->OnChange = [this](rtl::TObject* Sender) { edYearChange(Sender); };
        left += 78;
    }
    if (DeleteButton) {
        btnDelete = rtl::Create<ui::TButton>(this);
        btnDelete->SetName("btnDelete");
        btnDelete->SetCaption(T(u8"Удалить"));
        btnDelete->SetBounds(left, 5, 90, 25);
        btnDelete->SetParent(Panel1);
        btnDelete->OnClick = [this](rtl::TObject* Sender) { btnDeleteClick(Sender); };
    }
    if (!Kinds.empty()) {
        std::vector<AnsiString> texts;
        for (const char8_t* kind : Kinds) texts.push_back(T(kind));
        MakeTabs(texts);
    }
}

void TJournalFrame::MakeTabs(const std::vector<AnsiString>& Texts) {
    tcKinds = rtl::Create<ui::TTabControl>(this);
    tcKinds->SetName("tcKinds");
    tcKinds->SetAlign(ui::alClient);
    tcKinds->SetParent(this);
    tcKinds->Tabs()->Add(T(u8"Все"));
    for (const AnsiString& text : Texts) tcKinds->Tabs()->Add(text);
    tcKinds->SetTabIndex(0);
    tcKinds->OnChange = [this](rtl::TObject* Sender) { tcKindsChange(Sender); };
}

void TJournalFrame::MakeGrid(const char* Name, db::TDataSource* Source, const std::vector<TJournalColumn>& Columns,
                             bool SortByTitle, ui::TColor RowColour) {
    using namespace grid;
    Grid = rtl::Create<TDBGridEh>(this);
    Grid->SetName(Name);
    Grid->SetAlign(ui::alClient);
    Grid->SetFlat(true);
    Grid->SetAutoFitColWidths(true);
    Grid->SetReadOnly(true);
    // Read-only, but a place users copy from: Ctrl+C takes the selection or the current row.
    Grid->SetCopyCurrentRecord(true);
    Grid->SetOptions(
        {dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit});
    TDBGridEhOptions eh = Grid->OptionsEh();
    eh.Include(dghDialogFind);
    if (SortByTitle) eh.Include(dghAutoSortMarking);
    Grid->SetOptionsEh(eh);
    for (const TJournalColumn& c : Columns) {
        TColumnEh* column = Grid->Columns()->Add();
        column->SetFieldName(rtl::AnsiToWide(c.FieldName));
        column->Title()->SetCaption(T(c.Title));
        column->SetVisible(c.Visible);
        column->Title()->SetTitleButton(c.TitleButton);
        column->SetEndEllipsis(c.EndEllipsis);
        // A coded column reads as text, from the left.
        if (!c.Picks.empty()) column->SetAlignment(db::taLeftJustify);
        for (size_t i = 0; i < c.Picks.size(); ++i) {
            column->PickList()->Add(T(c.Picks[i]));
            column->KeyList()->Add(std::to_string(i + 1));
        }
    }
    Grid->SetDataSource(Source);
    FReadLink = std::make_unique<TReadLink>([this] { ReadRestarted(); });
    FReadLink->SetDataSource(Source);
    Grid->OnKeyDown = [this](rtl::TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
        GridKeyDown(Sender, Key, Shift);
    };
    Grid->OnDblClick = [this](rtl::TObject* Sender) {
        if (DoubleClickOnRow()) GridDblClick(Sender);
    };
    Grid->SetParent(tcKinds ? static_cast<ui::TWinControl*>(tcKinds) : this);
    if (SortByTitle) Grid->OnSortMarkingChanged = [this](rtl::TObject* Sender) { GridSortMarkingChanged(Sender); };
    FRowColour = RowColour;
    if (RowColour != ui::clNone)
        Grid->OnGetCellParams = [this](rtl::TObject* Sender, grid::TColumnEh* Column, ui::TFont* AFont,
                                       ui::TColor& Background, grid::TGridDrawState State) {
            GridGetCellParams(Sender, Column, AFont, Background, State);
        };
    SizeColumns();
}

void TJournalFrame::SizeColumns() { SizeColumnsToContent(Grid); }

void TJournalFrame::GridSortMarkingChanged(rtl::TObject*) {
    grid::TColumnsEhList* marked = Grid->SortMarkedColumnList();
    // A Ctrl+click can take the only marker away: the rows keep the order they have.
    if (marked->Count() == 0) return;
    grid::TColumnEh* column = marked->Items(0);
    const AnsiString index =
        rtl::WideToAnsi(column->FieldName()) + (column->Title()->SortMarker() == grid::smUpEh ? " ASC" : " DESC");
    // A sort needs every row: it is made when the last is read, the window meanwhile answering.
    if (Reading()) {
        FPendingIndex = index;
        return;
    }
    Query()->SetIndexFieldNames(index);
}

void TJournalFrame::GridGetCellParams(rtl::TObject*, grid::TColumnEh*, ui::TFont*, ui::TColor& Background,
                                      grid::TGridDrawState) {
    db::TField* result = Query()->FindField(u"result_id");
    if (result && !result->IsNull() && result->AsInteger() == 2) Background = FRowColour;
}

void TJournalFrame::Reset(int Year) {
    FResetting = true;
    rtl::TryFinally(
        [&] {
            if (tcKinds) tcKinds->SetTabIndex(0);
            if (edYear) edYear->SetValue(Year);
        },
        [&] { FResetting = false; });
}

void TJournalFrame::FocusGrid() {
    if (!Grid || !Grid->CanFocus()) return;
    if (ui::TCustomForm* form = ui::GetParentForm(this)) form->SetActiveControl(Grid);
}

void TJournalFrame::SetCuratorRestrictions(bool Curator) {
    if (btnDelete) btnDelete->SetEnabled(!Curator);
}

void TJournalFrame::btnAddClick(rtl::TObject*) {
    if (!Query()->Active()) return;
    FinishRead();
    if (!Query()->Active()) return;
    DBMod->OpenSourceNames();
    if (AddRow()) UpdateCount();
}

bool TJournalFrame::AddRow() {
    NewRow();
    ui::TForm* card = Card();
    if (!card) {
        // No card to fill it in: the half-made row goes, nothing is saved.
        Query()->Cancel();
        return false;
    }
    return card->ShowModal() == ui::mrOk;
}

bool TJournalFrame::EditRow() {
    ui::TForm* card = Card();
    return card && card->ShowModal() == ui::mrOk;
}

void TJournalFrame::btnDeleteClick(rtl::TObject*) {
    if (!Query()->Active() || Query()->IsEmpty()) return;
    if (ui::MessageBox(T(u8"Действительно удалить запись?"), T(u8"Внимание! Удаление записи"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    FinishRead();
    if (!Query()->Active() || Query()->IsEmpty()) return;
    DeleteRow();
    // The count shown is the journal's, not the one before the delete.
    UpdateCount();
}

void TJournalFrame::GridDblClick(rtl::TObject*) {
    // An empty journal has no row to show.
    if (!Query()->Active() || Query()->IsEmpty()) return;
    FinishRead();
    if (!Query()->Active() || Query()->IsEmpty()) return;
    DBMod->OpenSourceNames();
    EditRow();
}

bool TJournalFrame::DoubleClickOnRow() const {
    const ui::TPoint p = Grid->ScreenToClient(ui::GetMessagePos());
    const int row = Grid->MouseCoord(p.X, p.Y).Y - Grid->TitleRowCount();
    return row >= 0 && row < Grid->DataLink()->RecordCount();
}

void TJournalFrame::edYearChange(rtl::TObject*) {
    if (FResetting) return;
    const rtl::Variant v = edYear->Value();
    DBMod->SetYear(v.IsNull() ? 0 : v.AsInteger());
    UpdateCount();
}

void TJournalFrame::tcKindsChange(rtl::TObject*) {
    DBMod->SetKind(tcKinds->TabIndex());
    UpdateCount();
}

void TJournalFrame::UpdateCount() {
    if (FHost && Query()->Active()) FHost->ShowRecordCount(Query());
}

void TJournalFrame::OpenJournal() {
    VUdeVizov* q = Query();
    if (q->Active()) q->Close();
    q->SpecificOptions()->SetValues("SQLite.FetchAll", "False");
    q->SetFetchRows(FirstRows);
    // A read waits out another program's writing as its saves do.
    DBMod->ReadWaiting([&] { q->Open(); });
}

bool TJournalFrame::Reading() const {
    VUdeVizov* q = Query();
    return q->Active() && !q->GetFetchAll() && !q->FetchFinished();
}

void TJournalFrame::ReadRestarted() {
    FPendingIndex.clear();
    FPendingLast = false;
    FRowsInJournal = -1;
}

void TJournalFrame::ReadBlock() {
    VUdeVizov* q = Query();
    // A row being edited keeps the read waiting.
    if (!Reading() || q->State() != db::dsBrowse) return;
    try {
        // Counted once per read, after the first screen, for the progress shown.
        if (FRowsInJournal < 0)
            DBMod->ReadWaiting([&] {
                FRowsInJournal = q->CountServerRows("SELECT count(*) FROM (\r\n" + q->GetFinalSQL() + "\r\n)");
            });
        // Tried again only while the statement goes on: one that failed half-way has ended.
        DBMod->ReadWaiting([&] { FetchRows(q, Grid, BlockRows); }, [this] { return Reading(); });
    } catch (const rtl::Exception& e) {
        // A journal short of rows would pass for the whole one: none stay.
        q->Close();
        if (FHost) FHost->ShowRecordCount(q);
        // Told as every error of the program is, in its own words where it has them.
        ui::Application()->HandleException(e);
        return;
    }
    if (!Reading()) {
        const AnsiString index = FPendingIndex;
        const bool last = FPendingLast;
        FPendingIndex.clear();
        FPendingLast = false;
        if (!index.empty()) q->SetIndexFieldNames(index);
        if (last) q->Last();
    }
    UpdateCount();
}

void TJournalFrame::FinishRead() {
    if (!Reading()) return;
    // The rest read in one go shows no progress: the rows are not counted first (0 stands for
    // "not known" to the status bar).
    if (FRowsInJournal < 0) FRowsInJournal = 0;
    while (Reading() && Query()->State() == db::dsBrowse) {
        ReadBlock();
    }
}

void TJournalFrame::GridKeyDown(rtl::TObject*, uint16_t& Key, ui::TShiftState Shift) {
    if (Key == ui::VK_END && Shift.Contains(ui::ssCtrl) && !Shift.Contains(ui::ssShift) && Reading()) {
        FPendingLast = true;
        Key = 0;
    }
}

}  // namespace app
