// The tree view.
#include <algorithm>

#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"

namespace ui {

// ---------------------------------------------------------------------------------------------
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* Owner, TTreeNode* Parent, const AnsiString& Text, void* Data)
    : FOwner(Owner), FParent(Parent), FText(Text), FData(Data) {}

// Children are held by unique_ptr in FChildren, so destroying a node destroys its whole subtree.
TTreeNode::~TTreeNode() = default;

void TTreeNode::SetText(const AnsiString& Value) {
    FText = Value;
    // The tree view is reached through the node collection's owner.
    FOwner->FOwner->Invalidate();
}

// Roots are level 0; each ancestor adds one.
int TTreeNode::Level() const noexcept {
    int l = 0;
    for (const TTreeNode* p = FParent; p; p = p->FParent) ++l;
    return l;
}

TTreeNode* TTreeNode::Item(int Index) const {
    if (Index < 0 || Index >= Count()) throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return FChildren[static_cast<size_t>(Index)].get();
}

int TTreeNode::Index() const {
    // Roots have no parent and are kept in the collection's FRoots list.
    const auto& list = FParent ? FParent->FChildren : FOwner->FRoots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void TTreeNode::SetHasChildren(bool Value) {
    FHasChildren = Value;
    FOwner->FOwner->Invalidate();
}

void TTreeNode::Expand(bool Recurse) {
    TTreeView* tv = FOwner->FOwner;
    // OnExpanding can veto; a veto also skips the recursion into children. Nodes already expanded
    // still pass Recurse down.
    if (!FExpanded && HasChildren()) {
        bool allow = true;
        if (tv->OnExpanding) tv->OnExpanding(tv, this, allow);
        if (!allow) return;
        FExpanded = true;
        tv->Invalidate();
        if (tv->OnExpanded) tv->OnExpanded(tv, this);
    }
    if (Recurse)
        for (auto& c : FChildren) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
    TTreeView* tv = FOwner->FOwner;
    if (FExpanded) {
        bool allow = true;
        if (tv->OnCollapsing) tv->OnCollapsing(tv, this, allow);
        // A veto also skips the recursion.
        if (!allow) return;
        FExpanded = false;
        // A selection inside goes to the collapsed node.
        for (TTreeNode* s = tv->FSelected; s; s = s->FParent)
            if (s->FParent == this) {
                tv->SetSelected(this);
                break;
            }
        tv->Invalidate();
    }
    if (Recurse)
        for (auto& c : FChildren) c->Collapse(true);
}

bool TTreeNode::Selected() const noexcept { return FOwner->FOwner->FSelected == this; }

void TTreeNode::SetSelected(bool Value) {
    TTreeView* tv = FOwner->FOwner;
    if (Value)
        tv->SetSelected(this);
    else if (tv->FSelected == this)
        tv->SetSelected(nullptr);
}

void TTreeNode::DeleteChildren() {
    while (!FChildren.empty()) FOwner->Delete(FChildren.back().get());
    FOwner->FOwner->Invalidate();
}

void TTreeNode::Delete() { FOwner->Delete(this); }

// True when every ancestor is expanded; scrolling is not considered.
bool TTreeNode::IsVisible() const noexcept {
    for (const TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::~TTreeNodes() { FRoots.clear(); }


// Counts every node depth-first, collapsed or not.
int TTreeNodes::Count() const {
    int n = 0;
    std::function<void(const TTreeNode*)> count = [&](const TTreeNode* Node) {
        ++n;
        for (int i = 0; i < Node->Count(); ++i) count(Node->Item(i));
    };
    for (const auto& r : FRoots) count(r.get());
    return n;
}

// Walks in pre-order, the order Count uses. For roots A (children B, C) and D, index 2 is C. A
// negative or too large index throws.
TTreeNode* TTreeNodes::Item(int Index) const {
    int i = 0;
    TTreeNode* found = nullptr;
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* Node) {
        if (found) return;
        if (i++ == Index) {
            found = Node;
            return;
        }
        for (int k = 0; k < Node->Count(); ++k) walk(Node->Item(k));
    };
    for (const auto& r : FRoots) walk(r.get());
    if (!found) throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return found;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const AnsiString& Text, void* Data) {
    auto node = std::make_unique<TTreeNode>(this, Parent, Text, Data);
    TTreeNode* raw = node.get();
    (Parent ? Parent->FChildren : FRoots).push_back(std::move(node));
    // Inside BeginUpdate/EndUpdate the repaint waits for EndUpdate.
    if (FUpdate == 0) FOwner->Invalidate();
    return raw;
}

void TTreeNodes::Delete(TTreeNode* Node) {
    if (!Node) return;
    // NodeGoing runs while the node is still linked, so the selection's parent chain can still be
    // walked; the erase then destroys the node and its subtree.
    FOwner->NodeGoing(Node);
    auto& list = Node->FParent ? Node->FParent->FChildren : FRoots;
    const auto it = std::find_if(list.begin(), list.end(), [Node](const auto& p) { return p.get() == Node; });
    if (it != list.end()) list.erase(it);
    if (FUpdate == 0) FOwner->Invalidate();
}

void TTreeNodes::Clear() {
    // Selection and scroll row are reset before the nodes are freed; no OnChange fires and FUpdate
    // is ignored.
    FOwner->FSelected = nullptr;
    FRoots.clear();
    FOwner->FTopRow = 0;
    FOwner->Invalidate();
}

void TTreeNodes::EndUpdate() {
    // Extra calls at 0 are ignored; the call that brings the count to 0 repaints.
    if (FUpdate > 0 && --FUpdate == 0) FOwner->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TTreeView

TTreeView::TTreeView(TComponent* Owner) : TCustomControl(Owner), FItems(std::make_unique<TTreeNodes>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FColor = clWindow;
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() {
    // The selection is cleared before the nodes it points into are freed.
    FSelected = nullptr;
    FItems.reset();
}

int TTreeView::ItemHeight() const { return MeasureTextMetrics().tmHeight + 2; }

void TTreeView::SetIndent(int Value) {
    // Negative indents become 0.
    FIndent = std::max(0, Value);
    Invalidate();
}

// Lists nodes in pre-order, entering children only of expanded nodes. Row numbers throughout the
// view index this list, which is rebuilt on every call.
std::vector<TTreeNode*> TTreeView::VisibleNodes() const {
    std::vector<TTreeNode*> out;
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* Node) {
        out.push_back(Node);
        if (Node->Expanded())
            for (int i = 0; i < Node->Count(); ++i) walk(Node->Item(i));
    };
    for (const auto& r : FItems->FRoots) walk(r.get());
    return out;
}

TRect TTreeView::NodeRect(const TTreeNode* Node) const {
    const auto v = VisibleNodes();
    const auto it = std::find(v.begin(), v.end(), Node);
    if (it == v.end()) return TRect{};
    // The row is relative to FTopRow, so the rect can lie above or below the client area. A node
    // hidden under a collapsed parent gets an empty rect.
    const int row = static_cast<int>(it - v.begin()) - FTopRow;
    return Rect(0, row * ItemHeight(), ClientWidth(), (row + 1) * ItemHeight());
}

TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= ClientWidth()) return nullptr;
    const auto v = VisibleNodes();
    // Rows past the last node give nullptr.
    const int row = FTopRow + Y / ItemHeight();
    return row < static_cast<int>(v.size()) ? v[static_cast<size_t>(row)] : nullptr;
}

void TTreeView::MakeVisible(TTreeNode* Node) {
    const auto v = VisibleNodes();
    const auto it = std::find(v.begin(), v.end(), Node);
    if (it == v.end()) return;
    const int row = static_cast<int>(it - v.begin());
    const int rows = std::max(1, ClientHeight() / ItemHeight());
    // Scrolls by the least amount: with 5 rows showing and FTopRow 0, row 7 gives FTopRow 3. No
    // repaint happens here; SetSelected invalidates.
    if (row < FTopRow)
        FTopRow = row;
    else if (row >= FTopRow + rows)
        FTopRow = row - rows + 1;
}

void TTreeView::SetSelected(TTreeNode* Node) {
    if (Node == FSelected) return;
    // Selecting a hidden node opens its parents.
    for (TTreeNode* p = Node ? Node->Parent() : nullptr; p; p = p->Parent()) p->Expand();
    FSelected = Node;
    if (Node) MakeVisible(Node);
    Invalidate();
    // Fires with the new node, which may be nullptr.
    if (OnChange) OnChange(this, Node);
}

void TTreeView::NodeGoing(TTreeNode* Node) {
    // Clears the selection when the node going away is the selected node or one of its ancestors;
    // no OnChange fires.
    for (TTreeNode* s = FSelected; s; s = s->Parent())
        if (s == Node) {
            FSelected = nullptr;
            break;
        }
}

void TTreeView::DblClick() {
    TCustomControl::DblClick();
    if (FSelected && FSelected->HasChildren()) FSelected->SetExpanded(!FSelected->Expanded());
}

void TTreeView::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: {
            if (CanFocus() && !Focused()) SetFocus();
            const TPoint p = LParamToPoint(Message.LParam);
            if (TTreeNode* n = GetNodeAt(p.X, p.Y)) {
                // The button left of the text opens or closes; the rest selects.
                const int buttonRight = (n->Level() + 1) * FIndent;
                if (n->HasChildren() && p.X < buttonRight && p.X >= buttonRight - FIndent)
                    n->SetExpanded(!n->Expanded());
                else
                    SetSelected(n);
            }
            return;
        }
        case WM_KEYDOWN: {
            const auto v = VisibleNodes();
            if (v.empty()) return;
            auto it = std::find(v.begin(), v.end(), FSelected);
            // With no selection cur is -1, so Up and Down both land on the first visible node.
            const int cur = it == v.end() ? -1 : static_cast<int>(it - v.begin());
            const int n = static_cast<int>(v.size());
            // A page moves one row fewer than fit, and at least one.
            const int page = std::max(1, ClientHeight() / ItemHeight() - 1);
            switch (Message.WParamLo) {
                case VK_UP: SetSelected(v[static_cast<size_t>(std::max(0, cur - 1))]); return;
                case VK_DOWN: SetSelected(v[static_cast<size_t>(std::min(n - 1, cur + 1))]); return;
                case VK_PRIOR: SetSelected(v[static_cast<size_t>(std::max(0, cur - page))]); return;
                case VK_NEXT: SetSelected(v[static_cast<size_t>(std::min(n - 1, cur + page))]); return;
                case VK_HOME: SetSelected(v.front()); return;
                case VK_END: SetSelected(v.back()); return;
                // Right or + expands a closed node. Right on an open node, or on one with no
                // children to open, moves to the first child if there is one; + never moves.
                case VK_RIGHT:
                case VK_ADD:
                    if (FSelected) {
                        if (!FSelected->Expanded() && FSelected->HasChildren())
                            FSelected->Expand();
                        else if (Message.WParamLo == VK_RIGHT && FSelected->Count() > 0)
                            SetSelected(FSelected->GetFirstChild());
                    }
                    return;
                // Left or − collapses an open node; Left on a closed node moves to its parent.
                case VK_LEFT:
                case VK_SUBTRACT:
                    if (FSelected) {
                        if (FSelected->Expanded())
                            FSelected->Collapse();
                        else if (Message.WParamLo == VK_LEFT && FSelected->Parent())
                            SetSelected(FSelected->Parent());
                    }
                    return;
            }
            break;
        }
        // Also asks for character keys, so the dialog does not take them.
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        default: break;
    }
    TCustomControl::DefaultHandler(Message);
}

// Draws from FTopRow down: a box for nodes with children, then the text on a filled background
// sized to the text.
void TTreeView::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    const auto v = VisibleNodes();
    const int h = ItemHeight();
    for (int i = FTopRow; i < static_cast<int>(v.size()); ++i) {
        const int y = (i - FTopRow) * h;
        // Stops at the first row below the client area.
        if (y >= ClientHeight()) break;
        TTreeNode* n = v[static_cast<size_t>(i)];
        const int x = n->Level() * FIndent;
        if (n->HasChildren()) {
            // A 9×9 box centred in the node's indent column. The horizontal bar is always drawn,
            // and the vertical bar is added only when collapsed, which turns the minus into a
            // plus.
            const TRect b = Bounds(x + FIndent / 2 - 4, y + h / 2 - 4, 9, 9);
            // Framed in the shadow colour: in the window's own colour the box vanished, leaving a bare cross.
            c->Brush()->SetColor(clBtnShadow);
            c->FrameRect(b);
            c->Pen()->SetColor(clWindowText);
            c->Pen()->SetStyle(psSolid);
            c->MoveTo(b.Left + 2, b.Top + 4);
            c->LineTo(b.Right - 2, b.Top + 4);
            if (!n->Expanded()) {
                c->MoveTo(b.Left + 4, b.Top + 2);
                c->LineTo(b.Left + 4, b.Bottom - 2);
            }
        }
        const int tx = x + FIndent + 2;
        const TSize ts = c->TextExtent(n->Text());
        // The fill extends 1 pixel past the text on each side.
        const TRect tr = Rect(tx - 1, y, tx + ts.cx + 1, y + h);
        const bool sel = n == FSelected;
        // A selected node keeps a button-face background when the view is not focused.
        c->Brush()->SetColor(sel ? (Focused() ? clHighlight : clBtnFace) : Color());
        c->Font()->SetColor(sel && Focused() ? clHighlightText : Font()->Color());
        c->FillRect(tr);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(tx, y + 1, n->Text());
        c->Brush()->SetStyle(bsSolid);
        if (sel && Focused()) c->DrawFocusRect(tr);
    }
}

}  // namespace ui
