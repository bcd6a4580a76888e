/*
 * Shows the branch classifier as a tree that loads lazily. The roots are read each time the form
 * shows, each with an empty placeholder child, and a root's children are read the first time it
 * expands. Every node keeps its branch id in its Data pointer, so BranchIdOf can tell real nodes
 * from placeholders (id 0); UpdateOk and btnOkClick both rely on that. ReadBranches borrows
 * DBMod->zBranches, setting its filter and leaving it closed and unfiltered afterwards.
 */
#include "app/pickers/BranchSelectionFormUnit.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/common/FormBuild.h"
#include "framework/rtl/Ownership.h"
#include "data/components/Uni.h"

namespace app {

TBranchSelectionForm* BranchSelectionForm = nullptr;

namespace {

// The id is carried in the pointer value itself, not pointed at; BranchIdOf casts it back.
void* DataOf(int32_t Id) { return reinterpret_cast<void*>(static_cast<intptr_t>(Id)); }

// The branches whose parent is ParentId, as "code. name" and id, in the order of their ids; the
// query is closed and its condition cleared again whatever happens.
std::vector<std::pair<AnsiString, int32_t>> ReadBranches(int32_t ParentId) {
    std::vector<std::pair<AnsiString, int32_t>> rows;
    VUdeVizov* q = DBMod->zBranches.get();
    // The query is closed before the filter changes, so the open below reads with the new
    // condition.
    q->Close();
    q->SetFilterSQL("parent_id = " + std::to_string(ParentId));
    rtl::TryFinally(
        [&] {
            DBMod->OpenWaiting(q);
            for (q->First(); !q->Eof(); q->Next())
                rows.emplace_back(q->Fields()[3]->AsString() + ". " + q->Fields()[1]->AsString(),
                                  q->Fields()[0]->AsInteger());
        },
        [&] {
            q->Close();
            q->SetFilterSQL("");
        });
    return rows;
}

}  // namespace

int32_t BranchIdOf(const ui::TTreeNode* Node) {
    // A null node, such as no selection, gives 0 just as a placeholder does.
    return Node ? static_cast<int32_t>(reinterpret_cast<intptr_t>(Node->Data())) : 0;
}

void LoadRootBranches(ui::TTreeView* Tree) {
    Tree->Items()->Clear();
    for (const auto& [text, id] : ReadBranches(0))
        Tree->Items()->AddChild(Tree->Items()->AddChildObject(nullptr, text, DataOf(id)), "");
}

void LoadChildBranches(ui::TTreeView* Tree, ui::TTreeNode* Node) {
    const AnsiString& text = Node->Text();
    const size_t stop = text.find(". ");
    // The prefix is the parent's text up to the dot before ". ": "05. Education" gives "05.", so a
    // child "3. Schools" shows as "05.3. Schools". Text without ". " gives no prefix.
    const AnsiString prefix = stop == AnsiString::npos ? AnsiString() : text.substr(0, stop + 1);
    // A first child with a real id means this level was already read; a node with no children at
    // all is read again.
    if (BranchIdOf(Node->GetFirstChild()) != 0) return;
    // Read before the placeholder goes: a failed read leaves the node to be opened again.
    const auto rows = ReadBranches(BranchIdOf(Node));
    Node->DeleteChildren();
    // Children get no placeholder, so they cannot be expanded and the tree stays at two levels.
    for (const auto& [text, id] : rows) Tree->Items()->AddChildObject(Node, prefix + text, DataOf(id));
}

TBranchSelectionForm::TBranchSelectionForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpRubricPicker);
    SetName("BranchSelectionForm");
    SetCaption(T(u8"Выберите рубрику по классификатору"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(520);
    SetClientHeight(420);

    tvBranches = Make<ui::TTreeView>(this, "tvBranches", 8, 8, 504, 366);
    tvBranches->SetReadOnly(true);
    tvBranches->SetIndent(19);
    tvBranches->OnExpanding = [this](rtl::TObject* Sender, ui::TTreeNode* Node, bool& Allow) {
        tvBranchesExpanding(Sender, Node, Allow);
    };
    tvBranches->OnChange = [this](rtl::TObject*, ui::TTreeNode*) { UpdateOk(); };

    btnOk = Make<ui::TButton>(this, "btnOk", 326, 386, 90, 25);
    btnOk->SetCaption(T(u8"Выбрать"));
    // Enter on a node chooses it, as the button does.
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    btnCancel = Make<ui::TButton>(this, "btnCancel", 422, 386, 90, 25);
    btnCancel->SetCaption(T(u8"Отмена"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);

    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
}

void TBranchSelectionForm::FormShow(rtl::TObject*) {
    // Each showing clears the tree and reads the roots again, dropping the levels expanded before.
    LoadRootBranches(tvBranches);
    UpdateOk();
}

void TBranchSelectionForm::tvBranchesExpanding(rtl::TObject*, ui::TTreeNode* Node, bool&) {
    LoadChildBranches(tvBranches, Node);
    // A selected placeholder went with the reload.
    UpdateOk();
}

void TBranchSelectionForm::UpdateOk() { btnOk->SetEnabled(BranchIdOf(tvBranches->Selected()) != 0); }

void TBranchSelectionForm::btnOkClick(rtl::TObject*) {
    ui::TTreeNode* node = tvBranches->Selected();
    // Guards Enter on the default button while a placeholder, or nothing, is selected.
    if (BranchIdOf(node) == 0) return;
    // The text kept includes the parent's prefix that LoadChildBranches added.
    FBranchText = node->Text();
    FBranchId = BranchIdOf(node);
    SetModalResult(ui::mrOk);
}

}  // namespace app
