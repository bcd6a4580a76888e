// The "Find text" dialog: its controls, the search direction and options it reads from them, and
// the one shared instance that follows the grid it searches.
#include "controls/grid/DBGridEhFindDlgs.h"

#include "framework/rtl/Text.h"

namespace grid {

TLocateTextDirectionEh FindDialogDirection(int Index, bool Ctrl, bool FirstSearch) {
    TLocateTextDirectionEh d = Index == 0 ? ltdUpEh : Index == 1 ? ltdDownEh : ltdAllEh;
    if (Ctrl) d = d == ltdUpEh ? ltdDownEh : ltdUpEh;
    if (!FirstSearch && d == ltdAllEh) d = ltdDownEh;
    return d;
}

TLocateTextOptionsEh FindDialogOptions(bool MatchCase, bool MatchFormat, bool AllColumns) {
    return (MatchCase ? 0 : ltoCaseInsensitiveEh) | (MatchFormat ? ltoMatchFormatEh : 0) |
           (AllColumns ? ltoAllFieldsEh : 0);
}

namespace {

template <class T>
T* Place(ui::TForm* Form, int L, int T_, int W, int H) {
    T* c = rtl::Create<T>(Form);
    c->SetParent(Form);
    c->SetBounds(L, T_, W, H);
    return c;
}

ui::TLabel* Label(ui::TForm* Form, const char* Caption, int L, int T_, int W, int H) {
    auto* l = Place<ui::TLabel>(Form, L, T_, W, H);
    l->SetCaption(Caption);
    return l;
}

editors::TDBComboBoxEh* Combo(ui::TForm* Form, std::initializer_list<const char*> Items, int L, int T_, int W, int H) {
    auto* c = Place<editors::TDBComboBoxEh>(Form, L, T_, W, H);
    for (const char* i : Items) c->Items()->Add(i);
    c->SetKeyItems(c->Items());
    return c;
}

}  // namespace

// Builds the dialog's controls in their fixed places and wires their events; the dialog searches
// no grid until Execute names one.
TDBGridEhFindDlg::TDBGridEhFindDlg(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetCaption("Find text");
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetKeyPreview(true);
    SetBounds(273, 305, 0, 0);
    SetClientWidth(505);
    SetClientHeight(150);
    Label1 = Label(this, "Fi&nd What:", 10, 12, 52, 13);
    cbText = Combo(this, {}, 88, 9, 316, 21);
    cbText->DropDownBox()->Rows = 17;
    cbText->DropDownBox()->Sizable = true;
    bFind = Place<ui::TButton>(this, 413, 9, 82, 23);
    bFind->SetCaption("&Find next");
    bFind->OnClick = [this](rtl::TObject* s) { bFindClick(s); };
    bCancel = Place<ui::TButton>(this, 413, 37, 82, 22);
    bCancel->SetCaption("Close");
    bCancel->SetCancel(true);
    bCancel->SetModalResult(ui::mrCancel);
    bCancel->OnClick = [this](rtl::TObject* s) { bCancelClick(s); };
    Label2 = Label(this, "Find &in:", 10, 35, 34, 13);
    cbFindIn = Combo(this, {}, 88, 32, 192, 21);
    cbFindIn->DropDownBox()->Rows = 17;
    cbFindIn->DropDownBox()->Sizable = true;
    cbMatchType = Label(this, "Matc&h:", 10, 58, 33, 13);
    cbMatchinType = Combo(this, {"From any part of field", "Whole field", "From beging of field"}, 88, 55, 144, 21);
    cbMatchinType->SetItemIndex(0);
    Label3 = Label(this, "Sea&rch:", 10, 82, 37, 13);
    cbFindDirection = Combo(this, {"Up", "Down", "All"}, 88, 79, 144, 21);
    cbFindDirection->SetItemIndex(2);
    cbCharCase = Place<editors::TDBCheckBoxEh>(this, 88, 105, 144, 14);
    cbCharCase->SetCaption("Match &Case");
    cbUseFormat = Place<editors::TDBCheckBoxEh>(this, 260, 105, 144, 14);
    cbUseFormat->SetCaption("Match F&ormat");
    cbUseFormat->SetChecked(true);
    Label4 = Label(this, "Find in Tree:", 10, 128, 59, 13);
    dbcTreeFindRange =
        Combo(this, {"In all nodes", "In expanded nodes", "In current level", "In current node"}, 88, 124, 145, 21);
    dbcTreeFindRange->SetItemIndex(0);
    int order = 0;
    for (ui::TWinControl* c :
         std::initializer_list<ui::TWinControl*>{cbText, cbFindIn, cbMatchinType, cbFindDirection, cbCharCase,
                                                 cbUseFormat, bFind, bCancel, dbcTreeFindRange})
        c->SetTabOrder(order++);
    FFullHeight = Height();
    // A new text, direction or range starts again from the first record.
    cbText->OnChange = [this](rtl::TObject* s) { cbTextChange(s); };
    cbFindDirection->OnChange = [this](rtl::TObject* s) { cbTextChange(s); };
    dbcTreeFindRange->OnChange = [this](rtl::TObject* s) { cbTextChange(s); };
    cbFindIn->OnChange = [this](rtl::TObject* s) { cbFindInChange(s); };
    OnKeyDown = [this](rtl::TObject* s, uint16_t& Key, ui::TShiftState Shift) { FormKeyDown(s, Key, Shift); };
}

void TDBGridEhFindDlg::bCancelClick(rtl::TObject* /*Sender*/) { Close(); }

void TDBGridEhFindDlg::cbTextChange(rtl::TObject* /*Sender*/) { FFirstSearch = true; }

void TDBGridEhFindDlg::cbFindInChange(rtl::TObject* /*Sender*/) {
    if (cbFindIn->ItemIndex() < 0 && cbFindIn->Items()->Count() > 0)
        cbFindIn->SetItemIndex(cbFindIn->Items()->Count() - 1);
    FFirstSearch = true;
}

// Enter finds the next match and Escape closes a modeless dialog, unless the focused control
// takes the key itself (an open drop-down list).
void TDBGridEhFindDlg::FormKeyDown(rtl::TObject* /*Sender*/, uint16_t& Key, ui::TShiftState /*Shift*/) {
    if (Key != ui::VK_RETURN && Key != ui::VK_ESCAPE) return;
    if (ui::TWinControl* active = ActiveControl(); active && active->Perform(ui::CM_WANTSPECIALKEY, Key, 0) != 0)
        return;
    if (Key == ui::VK_ESCAPE) {
        // The modal dialog leaves Escape to its Close button.
        if (FModal) {
            cbText->SetModified(false);
            return;
        }
        Close();
    } else {
        bFindClick(this);
    }
    cbText->SetModified(false);
    Key = 0;
}

void TDBGridEhFindDlg::Execute(TCustomDBGridEh* Grid, const AnsiString& Text, bool Modal) {
    // The tree range is offered only over a tree view; otherwise the dialog ends above it.
    const bool tree = Grid && Grid->DataSet() && Grid->DataSet()->Active() && Grid->TreeViewMode();
    if (tree)
        SetHeight(FFullHeight);
    else
        SetClientHeight(dbcTreeFindRange->Top());
    Label4->SetVisible(tree);
    dbcTreeFindRange->SetVisible(tree);
    cbText->SetText(Text);
    if (FGrid != Grid) {
        if (FGrid) FGrid->RemoveFreeNotification(this);
        if (Grid) Grid->FreeNotification(this);
    }
    FGrid = Grid;
    FModal = Modal;
    FillFindIn(Grid->CurrentColumn());
    FFirstSearch = true;
    if (Visible()) Close();
    SetActiveControl(cbText);
    if (Modal) {
        SetFormStyle(ui::fsNormal);
        ShowModal();
    } else {
        // Left open beside the grid, it must not sink behind the form it searches.
        SetFormStyle(ui::fsStayOnTop);
        Show();
        SetFocus();
    }
}

std::vector<TColumnEh*> TDBGridEhFindDlg::OfferedColumns() const {
    std::vector<TColumnEh*> shown;
    for (int i = 0; FGrid && i < FGrid->Columns()->Count(); ++i)
        if (TColumnEh* c = FGrid->Columns()->Items(i); c->Visible()) shown.push_back(c);
    return shown;
}

// "Find in" offers the grid's visible columns in display order, then "<All>"; Select is chosen
// when offered, "<All>" otherwise.
void TDBGridEhFindDlg::FillFindIn(TColumnEh* Select) {
    const rtl::TNotifyEvent findInChange = std::move(cbFindIn->OnChange);
    cbFindIn->OnChange = nullptr;
    cbFindIn->Items()->Clear();
    FFindInColumns = OfferedColumns();
    int select = -1;
    for (size_t i = 0; i < FFindInColumns.size(); ++i) {
        if (FFindInColumns[i] == Select) select = static_cast<int>(i);
        cbFindIn->Items()->Add(FFindInColumns[i]->Title()->Caption());
    }
    cbFindIn->Items()->Add("<All>");
    FFindInColumns.push_back(nullptr);
    cbFindIn->SetKeyItems(cbFindIn->Items());
    cbFindIn->SetItemIndex(select >= 0 ? select : cbFindIn->Items()->Count() - 1);
    cbFindIn->OnChange = findInChange;
}

void TDBGridEhFindDlg::bFindClick(rtl::TObject* /*Sender*/) {
    const bool ctrl = ui::GetKeyState(ui::VK_CONTROL) < 0;
    const AnsiString text = cbText->Text();
    if (cbText->Items()->IndexOf(text) < 0) cbText->Items()->Add(text);
    if (!FGrid || !FGrid->DataSet() || !FGrid->DataSet()->Active()) return;
    // Columns shown or hidden while the dialog stayed open: the list follows before the search,
    // so a column no longer shown is never searched by name.
    std::vector<TColumnEh*> offered = OfferedColumns();
    offered.push_back(nullptr);
    if (offered != FFindInColumns) {
        const int was = cbFindIn->ItemIndex();
        FillFindIn(was >= 0 && was < static_cast<int>(FFindInColumns.size()) ? FFindInColumns[was] : nullptr);
        FFirstSearch = true;
    }
    const TLocateTextDirectionEh direction = FindDialogDirection(cbFindDirection->ItemIndex(), ctrl, FFirstSearch);
    const int m = cbMatchinType->ItemIndex();
    const TLocateTextMatchTypeEh match = m == 1 ? lmtWholeEh : m == 2 ? lmtFromBeginEh : lmtAnyPartEh;
    const int sel = cbFindIn->ItemIndex();
    TColumnEh* column = sel >= 0 && sel < static_cast<int>(FFindInColumns.size()) ? FFindInColumns[sel] : nullptr;
    const bool all = sel == cbFindIn->Items()->Count() - 1;
    const TLocateTextOptionsEh options = FindDialogOptions(cbCharCase->Checked(), cbUseFormat->Checked(), all);
    const int r = dbcTreeFindRange->ItemIndex();
    const TLocateTextTreeFindRangeEh range =
        r >= 0 && r <= lttInCurrentNodeEh ? static_cast<TLocateTextTreeFindRangeEh>(r) : lttInAllNodesEh;
    if (FGrid->LocateText(column ? column->FieldName() : WideString(), text, match, direction, options, range))
        FFirstSearch = false;
}

namespace {
// The one dialog, cleared when the application that owns it frees it.
TDBGridEhFindDlg* Dialog = nullptr;
}  // namespace

TDBGridEhFindDlg::~TDBGridEhFindDlg() {
    if (Dialog == this) Dialog = nullptr;
}

void TDBGridEhFindDlg::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    ui::TForm::Notification(AComponent, Operation);
    if (Operation == rtl::TOperation::opRemove && AComponent == FGrid) {
        FGrid = nullptr;
        FFindInColumns.clear();
    }
}

TDBGridEhFindDlg* DBGridEhFindDlg() {
    if (!Dialog) Dialog = rtl::Create<TDBGridEhFindDlg>(ui::Application());
    return Dialog;
}

void InstallFindDialogHook() {
    FindDialogHook = [](TCustomDBGridEh* Grid, const AnsiString& Text, const AnsiString&, bool Modal) {
        DBGridEhFindDlg()->Execute(Grid, Text, Modal);
    };
}

void RemoveFindDialogHook() { FindDialogHook = nullptr; }

}  // namespace grid
