/*
 * Describes edit buttons for form streams, follows an action through a link, and builds the
 * speed-button control an editor shows. A button item writes only the properties that differ from
 * its kind's defaults or that it keeps against its action, and reads them back through its
 * setters. Each setter reports a real change through ButtonChanged to the owning editor's OnChange
 * or to the collection, whose Update passes it on. The control tracks which half is pressed and
 * repeats down events on a timer while an up-down button is held.
 */
#include "controls/editors/ToolCtrlsEh_Buttons.h"

#include <algorithm>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"

namespace editors {

int EditButtonDrawStyle(TEditButtonStyleEh Style) noexcept {
    switch (Style) {
        // Glyph and up-down buttons share one drawing style; a value outside the enumeration draws
        // as a drop-down.
        case ebsDropDownEh: return bfsDropDown;
        case ebsEllipsisEh: return bfsEllipsis;
        case ebsGlyphEh:
        case ebsUpDownEh: return bfsUpDown;
        case ebsPlusEh: return bfsPlus;
        case ebsMinusEh: return bfsMinus;
    }
    return bfsDropDown;
}

TEditButtonEh::TEditButtonEh(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection) { Init(); }

TEditButtonEh::TEditButtonEh(ui::TWinControl* EditControl) : rtl::TCollectionItem(nullptr), FEditControl(EditControl) {
    Init();
}

TEditButtonEh::~TEditButtonEh() = default;

void TEditButtonEh::AfterConstruction() {
    // Runs after the derived constructors, so the shortcut and visibility a kind set there become
    // its defaults; a visible button, for example, records true and Alt+Down. Until now
    // ButtonChanged stayed silent.
    FConstructing = false;
    FDefaultVisible = FVisible;
    FDefaultShortCut = FShortCut;
    rtl::TCollectionItem::AfterConstruction();
}

// A property is stored unless an action link holds a custom action whose value the button still
// shares.
bool TEditButtonEh::IsEnabledStored() const { return !FActionLink || !FActionLink->IsEnabledLinked(); }
bool TEditButtonEh::IsHintStored() const { return !FActionLink || !FActionLink->IsHintLinked(); }
bool TEditButtonEh::IsShortCutStored() const { return !FActionLink || !FActionLink->IsShortCutLinked(); }
bool TEditButtonEh::IsVisibleStored() const { return !FActionLink || !FActionLink->IsVisibleLinked(); }

void TEditButtonEh::DefineProperties(rtl::TFiler* Filer) {
    rtl::TCollectionItem::DefineProperties(Filer);
    DefineButtonProperties(Filer, "");
}

void TEditButtonEh::DefineButtonProperties(rtl::TFiler* Filer, const AnsiString& Prefix) {
    // Wraps one integer property as reader and writer lambdas under the prefixed name; defineBool
    // does the same for a flag.
    const auto defineInt = [Filer, &Prefix](const char* Name, std::function<int64_t()> Get,
                                            std::function<void(int64_t)> Set, bool Stored) {
        Filer->DefineProperty(
            Prefix + Name, [Set](rtl::TReader& R) { Set(R.ReadInteger()); },
            [Get](rtl::TWriter& W) { W.WriteInteger(Get()); }, Stored);
    };
    const auto defineBool = [Filer, &Prefix](const char* Name, std::function<bool()> Get, std::function<void(bool)> Set,
                                             bool Stored) {
        Filer->DefineProperty(
            Prefix + Name, [Set](rtl::TReader& R) { Set(R.ReadBoolean()); },
            [Get](rtl::TWriter& W) { W.WriteBoolean(Get()); }, Stored);
    };
    // The action comes first: what the button keeps of its own is read after it and stays. A value
    // kept against the action is written even when it is the default, or the action would give its
    // own again.
    const bool hasAction = Action() != nullptr;
    rtl::TComponent* form = StreamRoot();
    rtl::DefineReference<ui::TBasicAction>(Filer, Prefix + "Action", form, Action(),
                                           [this](ui::TBasicAction* V) { SetAction(V); });
    rtl::DefineReference<ui::TPopupMenu>(Filer, Prefix + "DropdownMenu", form, DropdownMenu(),
                                         [this](ui::TPopupMenu* V) { SetDropdownMenu(V); });
    defineBool(
        "Enabled", [this] { return FEnabled; }, [this](bool V) { SetEnabled(V); },
        IsEnabledStored() && (!FEnabled || hasAction));
    Filer->DefineProperty(
        Prefix + "Glyph",
        [this](rtl::TReader& R) {
            const AnsiString bytes = R.ReadString();
            rtl::TMemoryStream s;
            s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            s.SetPosition(0);
            // A damaged image leaves the glyph as it was.
            try {
                FGlyph->LoadFromStream(s);
            } catch (const ui::EInvalidGraphic&) {
                // A load that fails as an invalid graphic surfaces as a stream read error and
                // skips ButtonChanged.
                throw rtl::EReadError("Invalid property value");
            }
            ButtonChanged();
        },
        [this](rtl::TWriter& W) {
            rtl::TMemoryStream s;
            FGlyph->SaveToStream(s);
            // The glyph travels as one string holding the bitmap's stream bytes; an empty glyph is
            // not written.
            W.WriteString(AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())));
        },
        !FGlyph->Empty());
    Filer->DefineProperty(
        Prefix + "Hint", [this](rtl::TReader& R) { SetHint(R.ReadString()); },
        [this](rtl::TWriter& W) { W.WriteString(FHint); }, IsHintStored() && (!FHint.empty() || hasAction));
    defineInt(
        "NumGlyphs", [this] { return FNumGlyphs; }, [this](int64_t V) { SetNumGlyphs(static_cast<int>(V)); },
        FNumGlyphs != 1);
    defineInt(
        "ShortCut", [this] { return FShortCut; },
        [this](int64_t V) {
            // A stored shortcut outside 0..0xFFFF stops the read.
            if (V < 0 || V > 0xFFFF) throw rtl::EReadError("Invalid property value");
            SetShortCut(static_cast<TShortCut>(V));
        },
        IsShortCutStored() && (FShortCut != FDefaultShortCut || hasAction));
    defineInt(
        "Style", [this] { return static_cast<int64_t>(FStyle); },
        [this](int64_t V) {
            // Only values inside the style enumeration are accepted.
            if (V < ebsDropDownEh || V > ebsMinusEh) throw rtl::EReadError("Invalid property value");
            SetStyle(static_cast<TEditButtonStyleEh>(V));
        },
        FStyle != ebsDropDownEh);
    defineBool(
        "Visible", [this] { return FVisible; }, [this](bool V) { SetVisible(V); },
        IsVisibleStored() && (FVisible != FDefaultVisible || hasAction));
    defineInt(
        "Width", [this] { return FWidth; }, [this](int64_t V) { SetWidth(static_cast<int>(V)); }, FWidth != 0);
}

rtl::TComponent* TEditButtonEh::StreamRoot() {
    // An editor's own button has its editor; an item reaches the component its collection belongs
    // to, maybe through a grid column and the column list.
    rtl::TComponent* owner = FEditControl;
    // Walks up from the collection to its first component owner and returns that component's
    // Owner; with no component on the way, or one without an owner, the result is null.
    for (rtl::TPersistent* p = Collection(); !owner && p; p = p->GetOwner()) owner = dynamic_cast<rtl::TComponent*>(p);
    return owner ? owner->Owner() : nullptr;
}

void TEditButtonMenuLinkEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // Forgets the menu as it is destroyed, so DropdownMenu never answers a freed one.
    if (Operation == rtl::opRemove && AComponent == FMenu) FMenu = nullptr;
}

void TEditButtonEh::Init() {
    // Shared by both constructors; the glyph is drawn transparent.
    FDropdownMenu.reset(rtl::Create<TEditButtonMenuLinkEh>());
    FGlyph.reset(rtl::Create<ui::TBitmap>());
    FGlyph->SetTransparent(true);
}

void TEditButtonEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TEditButtonEh*>(Source);
    if (!src) {
        rtl::TCollectionItem::Assign(Source);
        return;
    }
    // The action goes first, so the values copied after it override those the action just gave;
    // each setter reports its own change.
    SetAction(src->Action());
    SetDropdownMenu(src->DropdownMenu());
    SetEnabled(src->Enabled());
    SetGlyph(src->Glyph());
    SetHint(src->Hint());
    SetNumGlyphs(src->NumGlyphs());
    SetShortCut(src->ShortCut());
    SetStyle(src->Style());
    SetVisible(src->Visible());
    SetWidth(src->Width());
    OnClick = src->OnClick;
    OnDown = src->OnDown;
}

void TEditButtonEh::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    ButtonChanged();
}

void TEditButtonEh::SetGlyph(ui::TBitmap* Value) {
    // Reports a change even when the new image equals the old one.
    FGlyph->Assign(Value);
    ButtonChanged();
}

void TEditButtonEh::SetHint(const AnsiString& Value) {
    if (Value == FHint) return;
    FHint = Value;
    ButtonChanged();
}

void TEditButtonEh::SetNumGlyphs(int Value) {
    // Out-of-range counts are pulled in: 0 becomes 1, 7 becomes 4.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    ButtonChanged();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    ButtonChanged();
}

void TEditButtonEh::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    ButtonChanged();
}

void TEditButtonEh::SetWidth(int Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    ButtonChanged();
}

void TEditButtonEh::Click(rtl::TObject* Sender, bool& Handled) {
    if (OnClick) {
        OnClick(Sender, Handled);
        return;
    }
    if (!FActionLink || !FActionLink->Action()) return;
    rtl::TComponent* target = FEditControl;
    // A collection item with no editor passes its collection's owner, when that is a component, as
    // the action's target.
    if (!target && Collection()) target = dynamic_cast<rtl::TComponent*>(Collection()->GetOwner());
    FActionLink->Execute(target);
    // Handled is set once the action has run, whatever Execute returned.
    Handled = true;
}

TEditButtonControlEh* TEditButtonEh::CreateEditButtonControl() {
    auto* c = rtl::Create<TEditButtonControlEh>(FEditControl);
    // The control starts at 10 by 17 pixels, owned and parented by the editor, and opaque.
    c->SetBounds(0, 0, 10, 17);
    c->SetControlStyle(c->ControlStyle() + ui::TControlStyle{ui::csOpaque, ui::csReplicatable});
    c->SetVisible(true);
    c->SetParent(FEditControl);
    return c;
}

void TEditButtonEh::RefreshActionState() {
    if (FActionLink) FActionLink->Update();
}

TEditButtonEh::TActionLinkClass TEditButtonEh::ActionLinkClassOf() const {
    return
        [](TEditButtonEh* Client) -> TEditButtonActionLinkEh* { return rtl::Create<TEditButtonActionLinkEh>(Client); };
}

void TEditButtonEh::SetAction(ui::TBasicAction* Value) {
    if (!Value) {
        // A null action destroys the link, whose destructor unregisters it from the old action.
        FActionLink.reset();
        return;
    }
    // Only the first action creates a link; a later one reuses it.
    if (!FActionLink) FActionLink.reset(ActionLinkClassOf()(this));
    FActionLink->SetAction(Value);
    FActionLink->OnChange = [this](ui::TBasicAction* A) {
        // Updates from an action that is no longer the button's are ignored.
        if (A == Action()) ActionChange(A, false);
    };
    // While the action is still loading, values the button read for itself are kept; otherwise the
    // action's values replace them.
    ActionChange(Value, Value->ComponentState().Contains(rtl::csLoading));
}

void TEditButtonEh::ActionChange(rtl::TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<ui::TCustomAction*>(Sender);
    // Only custom actions carry the state copied here; a basic action changes nothing.
    if (!a) return;
    // Under CheckDefaults the action's Enabled is taken only while the button is still enabled,
    // and its hint only while the button has none.
    if (!CheckDefaults || Enabled()) SetEnabled(a->Enabled());
    if (!CheckDefaults || Hint().empty()) SetHint(a->Hint());
    // Left at the kind's own default, a property is one the form did not store because it followed
    // the action: the action gives it again. (A number editor's invisible button shown by its action
    // would otherwise come back hidden.)
    if (!CheckDefaults || ShortCut() == FDefaultShortCut) SetShortCut(a->ShortCut());
    if (!CheckDefaults || Visible() == FDefaultVisible) SetVisible(a->Visible());
}

TEditButtonActionLinkEh::TEditButtonActionLinkEh(TEditButtonEh* Client) : rtl::TComponent(nullptr), FClient(Client) {}

// Unregisters from the action, so it no longer calls back into this link.
TEditButtonActionLinkEh::~TEditButtonActionLinkEh() { SetAction(nullptr); }

void TEditButtonActionLinkEh::SetAction(ui::TBasicAction* Value) {
    // The old action is released before the new one registers, and a free notification lets
    // Notification clear the pointer if the action is destroyed.
    if (Value == FAction) return;
    if (FAction) {
        FAction->UnRegisterChanges(this);
        FAction->RemoveFreeNotification(this);
    }
    FAction = Value;
    if (FAction) {
        FAction->RegisterChanges(this, [this] {
            if (OnChange) OnChange(FAction);
        });
        FAction->FreeNotification(this);
    }
}

void TEditButtonActionLinkEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FAction) FAction = nullptr;
}

bool TEditButtonActionLinkEh::Execute(rtl::TComponent* Target) {
    // The handler of an action shared by several editors learns from ActionComponent which one
    // asked; the action may go while it runs.
    if (!FAction) return false;
    FAction->SetActionComponent(Target);
    return rtl::TryFinally([&] { return FAction->Execute(); },
                           [&] {
                               // FAction is checked again because a destroyed action clears it
                               // while Execute runs.
                               if (FAction) FAction->SetActionComponent(nullptr);
                           });
}

void TEditButtonActionLinkEh::Update() {
    // A listed action is asked the way the form's idle pass asks it: its list first.
    if (ui::TCustomAction* a = Custom())
        a->UpdateState();
    else if (FAction)
        FAction->Update();
}

bool TEditButtonActionLinkEh::IsEnabledLinked() const {
    auto* a = Custom();
    // False with no custom action; otherwise true while the button's value equals the action's.
    return a && a->Enabled() == FClient->Enabled();
}
bool TEditButtonActionLinkEh::IsHintLinked() const {
    auto* a = Custom();
    return a && a->Hint() == FClient->Hint();
}
bool TEditButtonActionLinkEh::IsShortCutLinked() const {
    auto* a = Custom();
    return a && a->ShortCut() == FClient->ShortCut();
}
bool TEditButtonActionLinkEh::IsVisibleLinked() const {
    auto* a = Custom();
    return a && a->Visible() == FClient->Visible();
}
void TEditButtonActionLinkEh::SetEnabled(bool Value) {
    // The change reaches the button only while that property is linked.
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TEditButtonActionLinkEh::SetHint(const AnsiString& Value) {
    if (IsHintLinked()) FClient->SetHint(Value);
}
void TEditButtonActionLinkEh::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) FClient->SetShortCut(Value);
}
void TEditButtonActionLinkEh::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

void TEditButtonEh::ButtonChanged() {
    // Silent until AfterConstruction; then the editor's OnChange wins over the collection.
    if (FConstructing) return;
    if (OnChange)
        OnChange(this);
    else if (Collection())
        Changed(false);
}

TDropDownEditButtonEh::TDropDownEditButtonEh(rtl::TCollection* Collection) : TEditButtonEh(Collection) {
    // Alt+Down, but invisible like the base default.
    SetShortCut(AltDownShortCut);
}

TDropDownEditButtonEh::TDropDownEditButtonEh(ui::TWinControl* EditControl) : TEditButtonEh(EditControl) {
    SetShortCut(AltDownShortCut);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(rtl::TCollection* Collection) : TEditButtonEh(Collection) {
    SetShortCut(AltDownShortCut);
    // Visible too, so AfterConstruction records true as this kind's default.
    SetVisible(true);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(ui::TWinControl* EditControl) : TEditButtonEh(EditControl) {
    SetShortCut(AltDownShortCut);
    SetVisible(true);
}

TEditButtonsEh::TEditButtonsEh(rtl::TPersistent* Owner, const rtl::TCollectionItemClass& ItemClass)
    : rtl::TCollection(ItemClass), FOwner(Owner) {}

void TEditButtonsEh::Update(rtl::TCollectionItem* Item) {
    // The base collection work comes first, then the owner's handler; a null item stands for the
    // whole collection.
    rtl::TCollection::Update(Item);
    if (OnChange) OnChange(Item);
}

}  // namespace editors

namespace editors {

namespace {
// The timer's first wait after a press, then the wait between repeats.
constexpr uint32_t FirstRepeatDelay = 400;
constexpr uint32_t RepeatInterval = 100;
}  // namespace

TEditButtonControlEh::TEditButtonControlEh(rtl::TComponent* Owner) : ui::TSpeedButton(Owner) {}

TEditButtonControlEh::~TEditButtonControlEh() = default;

void TEditButtonControlEh::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    Invalidate();
}

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Invalidate();
}

bool TEditButtonControlEh::IsPressed() const noexcept {
    // Both down states count as pressed for painting and part tracking.
    return State() == ui::TButtonState::bsDown || State() == ui::TButtonState::bsExclusive;
}

void TEditButtonControlEh::UpdatePressedPart(int Y) {
    // With Height 17 the half is 8: Y below 8 presses part 1, Y above 9 part 2, and Y of 8 or 9
    // presses neither. Any other style pressed anywhere gives part 1; not pressed gives 0.
    int part = 0;
    if (IsPressed()) {
        if (FStyle != ebsUpDownEh)
            part = 1;
        else if (Y < Height() / 2)
            part = 1;
        else if (Y > Height() - Height() / 2)
            part = 2;
    }
    if (part == FPressedPart) return;
    FPressedPart = part;
    Invalidate();
}

void TEditButtonControlEh::SetHeldDown(bool Value) {
    if (Value == FHeldDown) return;
    FHeldDown = Value;
    if (Value) {
        // Kept down as a one-button group with AllowAllUp off; releasing undoes these steps in
        // reverse order.
        SetGroupIndex(1);
        SetDown(true);
        SetAllowAllUp(false);
        FPressedPart = 1;
    } else {
        SetAllowAllUp(true);
        SetDown(false);
        SetGroupIndex(0);
        FPressedPart = 0;
    }
    Invalidate();
}

void TEditButtonControlEh::FireDownEvent(bool TopButton, bool& AutoRepeat) {
    bool handled = false;
    // The handler may clear or set AutoRepeat; its Handled flag is not used afterwards.
    if (FOnDown) FOnDown(this, TopButton, AutoRepeat, handled);
}

void TEditButtonControlEh::Click() {
    // Set by MouseUp for an up-down button that was raised before the release.
    if (FNoClick) return;
    ui::TSpeedButton::Click();
}

void TEditButtonControlEh::StartTimer(uint32_t Interval) {
    if (!FTimer) {
        FTimer = rtl::Create<ui::TTimer>(this);
        FTimer->SetOnTimer([this](rtl::TObject*) { TimerTick(); });
    }
    // Disabling before setting the interval restarts the count from the new value.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(Interval);
    FTimer->SetEnabled(true);
}

void TEditButtonControlEh::StopTimer() {
    if (FTimer) FTimer->SetEnabled(false);
}

void TEditButtonControlEh::TimerTick() {
    bool autoRepeat = FStyle == ebsUpDownEh;
    // A press that slid off its half leaves the timer running but idle until the release.
    if (State() != ui::TButtonState::bsDown) return;
    // The first tick shortens the wait from 400 to 100 for every later repeat.
    if (FTimer->Interval() == FirstRepeatDelay) FTimer->SetInterval(RepeatInterval);
    FireDownEvent(FPressedPart == 1, autoRepeat);
    // A handler that clears AutoRepeat ends the repeating.
    if (!autoRepeat) StopTimer();
}

void TEditButtonControlEh::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    bool autoRepeat = FStyle == ebsUpDownEh;
    // The base press runs first so IsPressed sees the new state.
    ui::TSpeedButton::MouseDown(Button, Shift, X, Y);
    if (Button != ui::mbLeft) return;
    UpdatePressedPart(Y);
    if (FPressedPart != 1 && FPressedPart != 2) return;
    FireDownEvent(FPressedPart == 1, autoRepeat);
    // The down event fires at once; the timer starts only if AutoRepeat is still true after the
    // handler.
    if (autoRepeat) StartTimer(FirstRepeatDelay);
}

void TEditButtonControlEh::MouseMove(ui::TShiftState Shift, int X, int Y) {
    ui::TSpeedButton::MouseMove(Shift, X, Y);
    if (!MouseCapture() || FStyle != ebsUpDownEh || State() != ui::TButtonState::bsDown) return;
    const int half = Height() / 2;
    // Sliding from one half across the middle band into the other raises the button, which makes
    // the timer idle and the release produce no click.
    if ((FPressedPart == 2 && Y < half) || (FPressedPart == 1 && Y > Height() - half)) SetState(ui::TButtonState::bsUp);
}

void TEditButtonControlEh::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    // Decided before the base release, which would otherwise click; the finally step clears the
    // flag even if the release throws.
    FNoClick = FStyle == ebsUpDownEh && State() != ui::TButtonState::bsDown;
    rtl::TryFinally([&] { ui::TSpeedButton::MouseUp(Button, Shift, X, Y); }, [&] { FNoClick = false; });
    UpdatePressedPart(Y);
    // The part is recomputed from the released state and repeating stops.
    StopTimer();
}

void TEditButtonControlEh::WMCancelMode(ui::TWMCancelMode& Message) {
    ui::TSpeedButton::WMCancelMode(Message);
    StopTimer();
    // Cancel mode also ends repeating and recomputes the part.
    UpdatePressedPart(0);
}

void TEditButtonControlEh::Paint() {
    ui::TColor back = Parent() ? Parent()->Color() : ui::clBtnFace;
    if (FStyle != ebsGlyphEh) {
        // Every non-glyph style is drawn whole by the face painter over the parent's color; a
        // pressed part shows only while the button is down.
        DrawEditButtonFace(Canvas()->Handle(), ui::Rect(0, 0, Width(), Height()), back, EditButtonDrawStyle(FStyle),
                           IsPressed() ? FPressedPart : 0, Flat(), FActive, Enabled(), cbUnchecked);
        return;
    }
    if (ThemesActive() || !Flat()) {
        // Themed or raised glyph buttons use the plain speed-button painting.
        ui::TSpeedButton::Paint();
        return;
    }
    ui::TRect r = ui::Rect(0, 0, Width(), Height());
    {
        // The face stays off the ring, which shows the hot look alone.
        ui::TSavedDC saved(*Canvas());
        Canvas()->IntersectClipRect(ui::Rect(1, 1, Width() - 1, Height() - 1));
        ui::TSpeedButton::Paint();
    }
    if (FActive) {
        // The one-pixel ring is a raised or sunken edge while active and otherwise a frame in the
        // background color, which hides it.
        ui::DrawEdge(Canvas()->Handle(), r, IsPressed() ? ui::BDR_SUNKENOUTER : ui::BDR_RAISEDINNER, ui::BF_RECT);
    } else {
        Canvas()->Brush()->SetColor(back);
        Canvas()->FrameRect(r);
    }
}

}  // namespace editors
