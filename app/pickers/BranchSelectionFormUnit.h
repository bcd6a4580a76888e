// The rubric picker: the classifier of branches of activity (table branches) as a tree of two
// levels, loaded a level at a time as the user opens it, from which a source card takes one rubric.
#pragma once

#include <cstdint>

#include "app/data/DBModUnit.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

// The rubric picker's help topic.
inline constexpr int HelpRubricPicker = 113;

class TBranchSelectionForm : public ui::TForm {
    RTL_CLASS(TBranchSelectionForm, ui::TForm)
public:
    explicit TBranchSelectionForm(rtl::TComponent* Owner);

    ui::TTreeView* tvBranches;
    ui::TButton *btnOk, *btnCancel;

    // The result on OK: the chosen node's text and its branch's id.
    AnsiString FBranchText;
    int32_t FBranchId = 0;

    void FormShow(rtl::TObject* Sender);
    void tvBranchesExpanding(rtl::TObject* Sender, ui::TTreeNode* Node, bool& AllowExpansion);
    // "Выбрать": only a node with a branch behind it can be chosen.
    void btnOkClick(rtl::TObject* Sender);

private:
    // "Выбрать" is enabled while a node with a branch behind it is selected.
    void UpdateOk();
};

extern TBranchSelectionForm* BranchSelectionForm;

// The branch id a node stands for; 0 for a placeholder.
int32_t BranchIdOf(const ui::TTreeNode* Node);
// The roots, "code. name" each, with a placeholder child so that each can be opened.
void LoadRootBranches(ui::TTreeView* Tree);
// The children of Node, each with the parent's code in front, read once; a root without any loses
// its placeholder.
void LoadChildBranches(ui::TTreeView* Tree, ui::TTreeNode* Node);

}  // namespace app
