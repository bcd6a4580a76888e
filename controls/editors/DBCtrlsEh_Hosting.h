// The first look the holder of a hosted editor takes at each of the editor's messages. An editor
// whose own window procedure acts on some messages before the edit base's (a drop-down taking keys,
// a pick list taking the mouse) opens it with this, so the holder still sees them first.
#pragma once

#include "controls/editors/DBCtrlsEh.h"

namespace editors {

// While Editor is hosted, shows Message to its holder, once however many of the editor's window
// procedures the message then passes through; Answered() tells that the holder ended its
// processing (a non-zero Result).
class THolderFirstLookEh {
public:
    THolderFirstLookEh(TCustomDBEditEh* Editor, ui::TMessage& Message);
    ~THolderFirstLookEh();
    THolderFirstLookEh(const THolderFirstLookEh&) = delete;
    THolderFirstLookEh& operator=(const THolderFirstLookEh&) = delete;

    bool Answered() const noexcept { return FAnswered; }

private:
    const ui::TMessage* FOuter;
    bool FAnswered = false;
};

}  // namespace editors
