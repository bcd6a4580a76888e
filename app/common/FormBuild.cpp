#include "app/common/FormBuild.h"

#include "framework/db/DB.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/StdCtrls.h"

namespace app {

ui::TLabel* MakeLabel(ui::TWinControl* Parent, const rtl::AnsiString& Text, int Left, int Top, const char* Name) {
    auto* l = rtl::Create<ui::TLabel>(FormOf(Parent));
    if (Name) l->SetName(Name);
    l->SetCaption(Text);
    l->SetLeft(Left);
    l->SetTop(Top);
    // A page is painted in the theme's pane colour, not the face colour a label fills with.
    if (dynamic_cast<ui::TTabSheet*>(Parent)) l->SetTransparent(true);
    l->SetParent(Parent);
    return l;
}

bool IsEditing(const db::TDataSet* DataSet) {
    return DataSet->State() == db::dsEdit || DataSet->State() == db::dsInsert;
}

}  // namespace app
