/*
 * Converts shortcuts between packed key codes, text and key messages, and implements actions and
 * action lists. An action's Execute and Update run its own handler, or else offer the action to
 * the focused control and then to the active form. TCustomAction puts the list's handlers and the
 * enabled check in front of that. Each setter that changes state calls Change, which runs the
 * callbacks its clients registered. Actions and lists point at each other through FActions and
 * FActionList, and SetActionList, notifications and destructors clear those links. A list owned by
 * a form hooks the form's shortcut handling, so a key press reaches IsShortCut.
 */
#include "framework/ui/ActnList.h"

#include <algorithm>

#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"

namespace ui {

// ---------------------------------------------------------------------------------------------
// Shortcuts

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // Key codes above 0xFF would run into the shift bits, so they give no shortcut. For example,
    // 'S' with Ctrl gives 0x53 | 0x4000 = 0x4053.
    if (Key & 0xFF00) return 0;
    TShortCut r = Key;
    if (Shift.Contains(ssShift)) r |= scShift;
    if (Shift.Contains(ssCtrl)) r |= scCtrl;
    if (Shift.Contains(ssAlt)) r |= scAlt;
    return r;
}

void ShortCutToKey(TShortCut Value, uint16_t& Key, TShiftState& Shift) {
    // Only the low byte is the key; bits between 0x100 and 0x1FFF are dropped.
    Key = Value & 0xFF;
    Shift = {};
    if (Value & scShift) Shift.Include(ssShift);
    if (Value & scCtrl) Shift.Include(ssCtrl);
    if (Value & scAlt) Shift.Include(ssAlt);
}

namespace {
AnsiString KeyName(uint16_t Key) {
    // Digits and letters name themselves, and F1 to F12 become "F1" to "F12". Any key not listed
    // here, F13 and up included, has an empty name.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return AnsiString(1, static_cast<char>(Key));
    if (Key >= VK_F1 && Key <= VK_F12) return "F" + std::to_string(Key - VK_F1 + 1);
    switch (Key) {
        case VK_BACK: return "BkSp";
        case VK_TAB: return "Tab";
        case VK_RETURN: return "Enter";
        case VK_ESCAPE: return "Esc";
        case VK_SPACE: return "Space";
        case VK_PRIOR: return "PgUp";
        case VK_NEXT: return "PgDn";
        case VK_END: return "End";
        case VK_HOME: return "Home";
        case VK_LEFT: return "Left";
        case VK_UP: return "Up";
        case VK_RIGHT: return "Right";
        case VK_DOWN: return "Down";
        case VK_INSERT: return "Ins";
        case VK_DELETE: return "Del";
        default: return {};
    }
}
}  // namespace

AnsiString ShortCutToText(TShortCut Value) {
    const AnsiString name = KeyName(Value & 0xFF);
    // A key without a name gives empty text even with shift bits set.
    if (name.empty()) return {};
    AnsiString r;
    // Modifiers are always written in the order Shift, Ctrl, Alt, so 0xC053 gives "Ctrl+Alt+S".
    if (Value & scShift) r += "Shift+";
    if (Value & scCtrl) r += "Ctrl+";
    if (Value & scAlt) r += "Alt+";
    return r + name;
}

TShortCut TextToShortCut(const AnsiString& Text) {
    TShortCut shift = 0;
    std::string_view t = Text;
    for (;;) {
        // A prefix is taken only when text follows it, so "Ctrl+" alone is left whole and then
        // matches no key. Prefixes may come in any order and may repeat.
        auto take = [&](std::string_view Prefix, TShortCut Bit) {
            if (t.size() > Prefix.size() && rtl::SameText(t.substr(0, Prefix.size()), Prefix)) {
                t.remove_prefix(Prefix.size());
                shift |= Bit;
                return true;
            }
            return false;
        };
        if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
    }
    // The rest is compared with the name of every key code from 1 to 255 in turn. Text that names
    // no key gives 0, shift bits included.
    for (uint16_t k = 1; k < 0x100; ++k) {
        const AnsiString n = KeyName(k);
        if (!n.empty() && rtl::SameText(n, t)) return static_cast<TShortCut>(k | shift);
    }
    return 0;
}

TShortCut ShortCutFromMessage(const TWMKey& Message) {
    TShiftState shift = KeyDataToShiftState(Message.KeyData);
    // Shift and Ctrl come from the keyboard's current state (GetKeyState is negative while the key
    // is held), in addition to the key data; Alt comes only from the key data.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    return ShortCut(Message.CharCode, shift);
}

// ---------------------------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(rtl::TComponent* Owner) : rtl::TComponent(Owner) {}
TBasicAction::~TBasicAction() = default;

void TBasicAction::SetActionComponent(rtl::TComponent* Value) {
    if (Value == FActionComponent) return;
    // The old component's free notification is dropped so that it no longer reports to this
    // action.
    if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
    FActionComponent = Value;
    if (Value) Value->FreeNotification(this);
}

void TBasicAction::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // Clearing the pointer when the component goes keeps ActionComponent from dangling.
    if (Operation == rtl::opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

namespace {

// An action without a handler of its own goes to the focused control, then to its form.
bool RouteToFocus(const std::function<bool(TControl*)>& Take) {
    TScreen* screen = Screen();
    // With no screen there is nowhere to route, so nothing takes the action.
    if (!screen) return false;
    TWinControl* control = screen->ActiveControl();
    if (control && Take(control)) return true;
    TCustomForm* form = screen->ActiveForm();
    // The form is asked only when it is not the control already asked, so no target is asked
    // twice.
    return form && form != control && Take(form);
}

}  // namespace

bool TBasicAction::Execute() {
    // With a handler, the answer is true whatever the handler did.
    if (!OnExecute) return RouteToFocus([this](TControl* C) { return C->ExecuteAction(this); });
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return RouteToFocus([this](TControl* C) { return C->UpdateAction(this); });
    OnUpdate(this);
    return true;
}

bool TBasicAction::HandlesTarget(rtl::TObject*) { return false; }

void TBasicAction::ExecuteTarget(rtl::TObject*) {}

void TBasicAction::UpdateTarget(rtl::TObject*) {}

void TBasicAction::RegisterChanges(const void* Client, std::function<void()> Changed) {
    // Registering a client again replaces its callback, so each client has one entry.
    UnRegisterChanges(Client);
    FClients.emplace_back(Client, std::move(Changed));
}

void TBasicAction::UnRegisterChanges(const void* Client) {
    std::erase_if(FClients, [Client](const auto& c) { return c.first == Client; });
}

void TBasicAction::Change() {
    // Works on a copy because a callback may register or unregister clients, which would break
    // iteration over FClients.
    const auto clients = FClients;
    for (const auto& c : clients) c.second();
}

// ---------------------------------------------------------------------------------------------
// TCustomAction

TCustomAction::TCustomAction(rtl::TComponent* Owner) : TBasicAction(Owner) {}

// Leaving the list removes this action from its FActions, so the list keeps no pointer to a
// destroyed action.
TCustomAction::~TCustomAction() { SetActionList(nullptr); }

void TCustomAction::UpdateState() {
    bool handled = false;
    // The list's OnUpdate may set the flag to claim the update and skip the action's own.
    if (FActionList && FActionList->OnUpdate) FActionList->OnUpdate(this, handled);
    if (!handled) handled = Update();
    // The action is only ever disabled here, never re-enabled. That happens when nothing updated
    // it and neither the action nor its list has an OnExecute.
    if (!handled && FDisableIfNoHandler && !OnExecute && !(FActionList && FActionList->OnExecute)) SetEnabled(false);
}

bool TCustomAction::Execute() {
    // State is refreshed first, so a stale Enabled is not relied on.
    UpdateState();
    if (!FEnabled) return false;
    // AutoCheck toggles before any handler runs, so handlers see the new Checked.
    if (FAutoCheck) SetChecked(!FChecked);
    if (FActionList && FActionList->OnExecute) {
        bool done = false;
        // The list's OnExecute may claim the action; otherwise it goes on to the action's own
        // handler or to the focus route.
        FActionList->OnExecute(this, done);
        if (done) return true;
    }
    return TBasicAction::Execute();
}

void TCustomAction::SetCaption(const AnsiString& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // Checking one action of a group unchecks the others of its list.
    if (Value && FGroupIndex > 0 && FActionList) {
        // Siblings that are already unchecked return at once, and group 0 is never grouped. Each
        // sibling that changes fires its own Change before this action's.
        for (auto* a : FActionList->FActions)
            if (a != this && a->FGroupIndex == FGroupIndex) a->SetChecked(false);
    }
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Change();
}

void TCustomAction::SetHint(const AnsiString& Value) {
    if (FHint == Value) return;
    FHint = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    Change();
}

void TCustomAction::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetActionList(TCustomActionList* Value) {
    if (FActionList == Value) return;
    // The action leaves the old list before joining the new one, so it sits in one list at a time.
    if (FActionList) {
        std::erase(FActionList->FActions, this);
        FActionList->RemoveFreeNotification(this);
    }
    FActionList = Value;
    if (Value) {
        Value->FActions.push_back(this);
        Value->FreeNotification(this);
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(rtl::TComponent* Owner) : rtl::TComponent(Owner) {}

void TCustomActionList::AfterConstruction() {
    rtl::TComponent::AfterConstruction();
    // Only a list owned by a form hooks shortcuts. The handler turns the key message into a
    // shortcut and reports whether an action ran.
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) {
        form->AddShortCutHandler(this, [this](TWMKey& Message) { return IsShortCut(ShortCutFromMessage(Message)); });
    }
}

TCustomActionList::~TCustomActionList() {
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->RemoveShortCutHandler(this);
    // Pointers are cleared directly, not through SetActionList, because FActions is being
    // destroyed with the list.
    for (auto* a : FActions) a->FActionList = nullptr;
}

void TCustomActionList::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::TOperation::opRemove) {
        // Only an action that still names this list is dropped, and its back pointer is cleared
        // too.
        if (auto* a = dynamic_cast<TCustomAction*>(AComponent); a && a->FActionList == this) {
            std::erase(FActions, a);
            a->FActionList = nullptr;
        }
    }
}

bool TCustomActionList::IsShortCut(TShortCut Value) {
    if (Value == 0 || !FEnabled) return false;
    // Iterates a copy because update and execute handlers may add or remove actions. The first
    // action with the shortcut decides: if it is hidden or disabled the answer is false, and later
    // actions with the same shortcut are not tried.
    for (auto* a : std::vector<TCustomAction*>(FActions)) {
        if (a->ShortCut() != Value) continue;
        bool handled = false;
        if (OnUpdate) OnUpdate(a, handled);
        if (!handled) a->Update();
        if (!a->Visible() || !a->Enabled()) return false;
        a->Execute();
        return true;
    }
    return false;
}

void TCustomActionList::UpdateActions() {
    if (!FEnabled) return;
    // A copy for the same reason as in IsShortCut.
    for (auto* a : std::vector<TCustomAction*>(FActions)) a->UpdateState();
}

}  // namespace ui
