// What the forms built in code share: their texts written in UTF-8, controls created, named and
// placed on a parent, captions, and whether a dataset holds unposted edits.
#pragma once

#include <string_view>

#include "framework/rtl/Text.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"

namespace db {
class TDataSet;
}
namespace ui {
class TLabel;
}

namespace app {

// A text of the program as the forms hold it (code page 1251).
inline rtl::AnsiString T(const char8_t* Text) { return rtl::UTF8ToAnsi(std::u8string_view(Text)); }

// A control owned by Owner, which finds it by its name, and placed on Parent.
template <class TControlClass>
TControlClass* Make(rtl::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                    int Height) {
    TControlClass* c = rtl::Create<TControlClass>(Owner);
    if (Name) c->SetName(Name);
    c->SetBounds(Left, Top, Width, Height);
    c->SetParent(Parent);
    return c;
}

// A control owned by and placed on Parent.
template <class TControlClass>
TControlClass* Make(ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    return Make<TControlClass>(Parent, Parent, Name, Left, Top, Width, Height);
}

// The form a control placed on Parent belongs to: Parent itself when it is the form.
inline rtl::TComponent* FormOf(ui::TWinControl* Parent) {
    if (dynamic_cast<ui::TCustomForm*>(Parent)) return Parent;
    return Parent->Owner();
}

// How far a caption sits below the top of the editor it names, so that their texts share a line.
inline constexpr int CaptionDrop = 3;

// A caption sized to its text, owned by the form of Parent and placed on Parent; unnamed for nullptr.
ui::TLabel* MakeLabel(ui::TWinControl* Parent, const rtl::AnsiString& Text, int Left, int Top,
                      const char* Name = nullptr);

// The dataset holds a row being edited or inserted (a closed one holds none).
bool IsEditing(const db::TDataSet* DataSet);

// Runs a click's work and shows its error here: an exception out of a click leaves the mouse
// captured by the button, and the user's next click would land on it again. False on an error.
template <class TWork>
bool ShowingErrors(TWork&& Work) {
    try {
        Work();
        return true;
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
        return false;
    }
}

}  // namespace app
