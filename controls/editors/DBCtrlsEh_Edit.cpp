// The edit base: construction, the value flow between the field and the text, keys, focus and
// the window messages that are not about painting, buttons or hosting.
#include <algorithm>

#include "controls/editors/DBCtrlsEh.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Clipbrd.h"

namespace editors {

// Reports a problem only for a bound link that has no data source. A null link and an unbound link
// both count as not missing, so Text() and Value() keep working for unbound editors.
bool EditorDataSourceMissing(const TFieldDataLinkEh* Link) {
    return Link && !Link->Unbound() && Link->LinkedDataSource() == nullptr;
}

// Stays silent for a null or unbound link. A bound link is reported through DatabaseError, first
// for a missing data source and then for a source without a data set, each naming Editor.
void CheckEditorDataSource(const TFieldDataLinkEh* Link, rtl::TComponent* Editor) {
    if (!Link || Link->Unbound()) return;
    db::TDataSource* src = Link->LinkedDataSource();
    if (!src) db::DatabaseError(SMissingDataSource, Editor);
    if (!src->DataSet()) db::DatabaseError(db::msg::SNoDataSet, Editor);
}

namespace {

bool IsMemoField(const db::TField* F) { return F->DataType() == db::ftMemo || F->DataType() == db::ftWideMemo; }

bool IsStringField(const db::TField* F) { return F->DataType() == db::ftString || F->DataType() == db::ftWideString; }

// Right and center map across. Left, and any other value, becomes left justified.
ui::TAlignment ToUiAlignment(db::TAlignment A) {
    switch (A) {
        case db::taRightJustify: return ui::TAlignment::taRightJustify;
        case db::taCenter: return ui::TAlignment::taCenter;
        default: return ui::TAlignment::taLeftJustify;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TCustomDBEditEh::TCustomDBEditEh(rtl::TComponent* Owner) : ui::TCustomMaskEdit(Owner) {
    FControlStyle.Include(ui::csCaptureMouse);
    FControlStyle.Include(ui::csReplicatable);
}

TCustomDBEditEh::~TCustomDBEditEh() = default;

// Creates the parts only after base construction. The link comes first because
// UpdateControlReadOnly at the end reads FDataLink.
void TCustomDBEditEh::AfterConstruction() {
    ui::TCustomMaskEdit::AfterConstruction();
    FDataLink.reset(CreateDataLink());
    FDataLink->SetControl(this);
    // These callbacks capture this, which is why BeforeDestruction clears them before the editor's
    // parts are freed.
    FDataLink->OnDataChange = [this](rtl::TObject* Sender) { LinkDataChange(Sender); };
    FDataLink->OnEditingChange = [this](rtl::TObject* Sender) { LinkEditingChange(Sender); };
    FDataLink->OnUpdateData = [this](rtl::TObject* Sender) { LinkUpdateData(Sender); };
    FDataLink->OnActiveChange = [this](rtl::TObject* Sender) { LinkActiveChange(Sender); };
    FEditButton.reset(CreateEditButton());
    // A change to the single button or to any button in the collection goes to the same
    // EditButtonChanged.
    FEditButton->OnChange = [this](rtl::TObject*) { EditButtonChanged(); };
    FEditButtons.reset(CreateEditButtons());
    FEditButtons->OnChange = [this](rtl::TCollectionItem*) { EditButtonChanged(); };
    FEditImage.reset(CreateEditImage());
    CreateMRUList();
    // Read-only and the image index are first computed here, once the link and image exist.
    UpdateControlReadOnly();
    UpdateImageIndex();
}

void TCustomDBEditEh::BeforeDestruction() {
    // The link must stop calling back before the parts it reaches go.
    if (FDataLink) {
        FDataLink->OnDataChange = nullptr;
        FDataLink->OnEditingChange = nullptr;
        FDataLink->OnUpdateData = nullptr;
        FDataLink->OnActiveChange = nullptr;
        FDataLink->SetControl(nullptr);
        FDataLink->AssignLinkDataSource(nullptr);
    }
    // The MRU list is freed before the base class tears down the window it may belong to.
    FreeMRUList();
    ui::TCustomMaskEdit::BeforeDestruction();
}

TFieldDataLinkEh* TCustomDBEditEh::CreateDataLink() { return rtl::Create<TFieldDataLinkEh>(); }

TEditButtonEh* TCustomDBEditEh::CreateEditButton() { return rtl::Create<TEditButtonEh>(this); }

TEditButtonControlEh* TCustomDBEditEh::CreateEditButtonControl() {
    auto* c = rtl::Create<TEditButtonControlEh>(this);
    // These are only starting bounds; the editor lays its buttons out later.
    c->SetBounds(0, 0, 10, 17);
    // Opaque and replicatable are added to whatever style the control already has.
    c->SetControlStyle(c->ControlStyle() + ui::TControlStyle{ui::csOpaque, ui::csReplicatable});
    c->SetParent(this);
    return c;
}

TEditButtonsEh* TCustomDBEditEh::CreateEditButtons() {
    return rtl::Create<TEditButtonsEh>(this, TVisibleEditButtonEh::StaticClass());
}

TEditImageEh* TCustomDBEditEh::CreateEditImage() { return rtl::Create<TEditImageEh>(this); }

// ---------------------------------------------------------------------------------------------
// Binding

bool TCustomDBEditEh::IsUnbound() const { return FDataLink->Unbound(); }

AnsiString TCustomDBEditEh::GetDataField() const { return FDataLink->FieldName(); }

db::TDataSource* TCustomDBEditEh::GetDataSource() const { return FDataLink->LinkedDataSource(); }

bool TCustomDBEditEh::DataSourceMissing() const { return EditorDataSourceMissing(FDataLink.get()); }

void TCustomDBEditEh::RaiseIfDataSourceMissing() { CheckEditorDataSource(FDataLink.get(), this); }

// Outside design time, a MaxLength that equals the old field's size is cleared first. DataChanged
// only fills a zero MaxLength, so the new field's size can then apply.
void TCustomDBEditEh::SetDataField(const AnsiString& Value) {
    if (!ComponentState().Contains(rtl::csDesigning)) ResetMaxLength();
    FDataLink->BindFieldName(Value);
    UpdateEditButtonControls();
    Invalidate();
}

void TCustomDBEditEh::SetDataSource(db::TDataSource* Value) {
    // During loading, a link whose source is fixed keeps that source. The other steps still run.
    if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(rtl::csLoading)))
        FDataLink->AssignLinkDataSource(Value);
    // Registers for removal, so Notification can clear the source when the source component is
    // freed.
    if (Value) Value->FreeNotification(this);
    DataChanged();
    UpdateEditButtonControls();
    Invalidate();
}

// Clears only a MaxLength that equals the bound string field's Size, the value DataChanged would
// have set. For example, with a field size of 30, a MaxLength of 30 becomes 0 while 10 is kept.
// Nothing happens when MaxLength is 0 or less, or when the source, data set, field name or field
// is missing.
void TCustomDBEditEh::ResetMaxLength() {
    if (MaxLength() <= 0) return;
    db::TDataSource* src = DataSource();
    if (!src || !src->DataSet() || DataField().empty()) return;
    db::TField* f = src->DataSet()->FindField(rtl::AnsiToWide(DataField()));
    if (f && IsStringField(f) && f->Size() == MaxLength()) SetMaxLength(0);
}

ui::TAlignment TCustomDBEditEh::DefaultAlignment() const {
    if (db::TField* f = Field()) return ToUiAlignment(f->Alignment());
    return ui::TAlignment::taLeftJustify;
}

AnsiString TCustomDBEditEh::FieldEditMask() const {
    if (db::TField* f = Field()) return f->EditMaskPtr();
    return {};
}

int TCustomDBEditEh::DefaultImageIndex() { return -1; }

// With no field every character is accepted. Otherwise the field decides.
bool TCustomDBEditEh::IsValidChar(char Key) {
    if (db::TField* f = Field()) return f->IsValidChar(Key);
    return true;
}

// Buttons work only when the control is enabled and the link is active.
bool TCustomDBEditEh::ButtonEnabled() { return Enabled() && FDataLink->IsActive(); }

// ---------------------------------------------------------------------------------------------
// Properties

ui::TAlignment TCustomDBEditEh::Alignment() const { return FAlignmentAssigned ? FUserAlignment : DefaultAlignment(); }

// Once assigned, the user's alignment wins over the field's in Alignment(). The window is rebuilt
// only when it exists and loading is over.
void TCustomDBEditEh::SetAlignment(ui::TAlignment Value) {
    FUserAlignment = Value;
    FAlignmentAssigned = true;
    if (!ComponentState().Contains(rtl::csLoading) && HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool Value) {
    if (Value == FAlwaysShowBorder) return;
    FAlwaysShowBorder = Value;
    UpdateBorderHot();
}

// The early return needs FEditMaskAssigned. The first assignment always goes through, even with an
// unchanged mask, so the flag gets set.
void TCustomDBEditEh::SetEditMask(const AnsiString& Value) {
    if (FEditMaskAssigned && Value == EditMask()) return;
    const bool loading = ComponentState().Contains(rtl::csLoading);
    // The text is captured before the base class applies the new mask, so an unbound editor can
    // get it back while loading.
    const AnsiString keep = EditText();
    ui::TCustomMaskEdit::SetEditMask(Value);
    FEditMaskAssigned = true;
    if (loading) {
        if (IsUnbound()) ui::TCustomMaskEdit::SetEditText(keep);
        return;
    }
    // After loading, an unbound editor pushes its text to the link's unbound value. A bound editor
    // re-reads the field under the new mask.
    if (IsUnbound()) {
        StoreTextToLink();
    } else {
        DataChanged();
        UpdateEditButtonControls();
    }
}

void TCustomDBEditEh::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    if (HandleAllocated()) {
        LayoutEditButtons();
        InvalidateFrame();
    }
    Invalidate();
}

void TCustomDBEditEh::SetHighlightRequired(bool Value) {
    if (Value == FHighlightRequired) return;
    FHighlightRequired = Value;
    Invalidate();
}

// The image is made visible on every call, whatever Value is.
void TCustomDBEditEh::SetImages(ui::TCustomImageList* Value) {
    FEditImage->SetImages(Value);
    FEditImage->SetVisible(true);
}

void TCustomDBEditEh::SetPasswordChar(char Value) {
    if (Value == PasswordChar()) return;
    ui::TCustomMaskEdit::SetPasswordChar(Value);
    if (HandleAllocated()) RecreateWnd();
}

// The user flag and the link both get the value. UpdateControlReadOnly then merges it with the
// editing state.
void TCustomDBEditEh::SetReadOnly(bool Value) {
    FUserReadOnly = Value;
    FDataLink->SetReadOnly(Value);
    UpdateControlReadOnly();
}

void TCustomDBEditEh::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomDBEditEh::SetAutoSize(bool Value) {
    if (Value == AutoSize()) return;
    ui::TCustomMaskEdit::SetAutoSize(Value);
    UpdateFixedHeight();
}

void TCustomDBEditEh::SetOnGetImageIndex(TGetImageIndexEventEh Value) {
    FOnGetImageIndex = std::move(Value);
    UpdateImageIndex();
}

// Fixed height holds only with AutoSize and a single border. Any other combination releases it.
void TCustomDBEditEh::UpdateFixedHeight() {
    if (AutoSize() && BorderStyle() == ui::TBorderStyle::bsSingle) {
        FControlStyle.Include(ui::csFixedHeight);
        AdjustHeight();
    } else {
        FControlStyle.Exclude(ui::csFixedHeight);
    }
}

// ---------------------------------------------------------------------------------------------
// Value flow

void TCustomDBEditEh::LinkDataChange(rtl::TObject*) {
    DataChanged();
    UpdateEditButtonControls();
}

void TCustomDBEditEh::LinkEditingChange(rtl::TObject*) { EditingChanged(); }

void TCustomDBEditEh::LinkUpdateData(rtl::TObject*) { UpdateData(); }

void TCustomDBEditEh::LinkActiveChange(rtl::TObject*) { ActiveChanged(); }

void TCustomDBEditEh::ActiveChanged() {
    ResetMaxLength();
    UpdateEditButtonControls();
}

void TCustomDBEditEh::EditingChanged() { UpdateControlReadOnly(); }

// Fills the window from the field, from the unbound value, or with nothing when bound without a
// field. The choice runs in that order.
void TCustomDBEditEh::DataChanged() {
    if (db::TField* f = Field()) {
        // The comparison is with FUserAlignment even when no alignment was assigned.
        if (ToUiAlignment(f->Alignment()) != FUserAlignment) Invalidate();
        // The field's mask applies only while the user never set one.
        if (!FEditMaskAssigned) ui::TCustomMaskEdit::SetEditMask(FieldEditMask());
        // Outside design time, a zero MaxLength takes a string field's Size. For example, a string
        // field of size 50 gives MaxLength 50.
        if (!ComponentState().Contains(rtl::csDesigning) && IsStringField(f) && MaxLength() == 0)
            SetMaxLength(f->Size());
        // Focused with a modifiable link, the editor shows the field's Text for editing. Otherwise
        // it shows DisplayText. Memo fields use AsString either way.
        if (FEditFocused && FDataLink->CanModify())
            InternalSetText(IsMemoField(f) ? f->AsString() : f->Text());
        else
            ui::TControl::SetText(IsMemoField(f) ? f->AsString() : f->DisplayText());
    } else if (IsUnbound()) {
        if (!FEditMaskAssigned) ui::TCustomMaskEdit::SetEditMask(AnsiString());
        ui::TCustomMaskEdit::SetEditText(VariantToText(FDataLink->UnboundValue()));
    } else {
        if (!FEditMaskAssigned) ui::TCustomMaskEdit::SetEditMask(AnsiString());
        ui::TControl::SetText(AnsiString());
    }
    // The window now mirrors the source, so read-only is recomputed and Modified is cleared.
    UpdateControlReadOnly();
    SetModified(false);
}

// Stores the editor's text into the link. A focused editor validates its mask first, and
// OnUpdateData may set handled to take over the storing.
void TCustomDBEditEh::UpdateData() {
    if (FEditFocused) ValidateEdit();
    bool handled = false;
    if (OnUpdateData) {
        // While the handler runs, FInUpdateData makes AssignAndUpdate skip its own UpdateData, so
        // an assignment from inside the handler does not recurse. TryFinally clears the flag even
        // if the handler throws.
        FInUpdateData = true;
        rtl::TryFinally([&] { OnUpdateData(this, handled); }, [&] { FInUpdateData = false; });
    }
    if (!handled) StoreTextToLink();
    SetModified(false);
    // The text joins the MRU list only after it was stored, so a failing store adds nothing.
    AddTextToMRUList();
}

// An unbound editor stores the edit text. A bound one stores Text(), which is empty while the data
// source is missing.
void TCustomDBEditEh::StoreTextToLink() {
    if (IsUnbound())
        FDataLink->SetText(EditText());
    else
        FDataLink->SetText(Text());
}

void TCustomDBEditEh::InternalSetText(const AnsiString& AText) { ui::TCustomMaskEdit::SetText(AText); }

void TCustomDBEditEh::InternalSetValue(const Variant& AValue) { InternalSetText(VariantToText(AValue)); }

// Empty for a bound editor with no data source, whatever the window holds.
AnsiString TCustomDBEditEh::Text() const {
    if (DataSourceMissing()) return {};
    return ui::TCustomMaskEdit::Text();
}

Variant TCustomDBEditEh::Value() const {
    if (DataSourceMissing()) return Variant::Null();
    return GetValueVariant();
}

// Reads the base Text directly, bypassing the missing-source check in Text().
Variant TCustomDBEditEh::GetValueVariant() const { return Variant(ui::TCustomMaskEdit::Text()); }

// At design time only unbound editors accept an assignment. A bound editor checks its source and
// puts the data set into edit before assigning; the dereference at 335 relies on the check at 334.
void TCustomDBEditEh::AssignAndUpdate(const std::function<void()>& Assign) {
    if (ComponentState().Contains(rtl::csDesigning) && !IsUnbound()) return;
    RaiseIfDataSourceMissing();
    if (!IsUnbound()) DataSource()->DataSet()->Edit();
    Assign();
    // Inside OnUpdateData the assignment is all that happens. The running UpdateData does the
    // storing.
    if (FInUpdateData) return;
    try {
        UpdateData();
    } catch (...) {
        // A failed store puts the field's value back before the error goes on.
        FDataLink->RestoreFieldValue();
        throw;
    }
}

void TCustomDBEditEh::SetText(const AnsiString& Value) {
    AssignAndUpdate([&] { InternalSetText(Value); });
}

void TCustomDBEditEh::SetValueVariant(const Variant& AValue) {
    AssignAndUpdate([&] { InternalSetValue(AValue); });
}

// Example: ReadOnly is off and the link is not editing, so ro is true. If OnUpdateData is set and
// the data set is in dsEdit, ro becomes false, unless the holder refuses CanEditorModify.
void TCustomDBEditEh::UpdateControlReadOnly() {
    bool ro = FUserReadOnly;
    if (!ro) {
        ro = !FDataLink->LinkEditing();
        if (ro && OnUpdateData) {
            db::TDataSource* src = DataSource();
            if (src && src->DataSet() && src->DataSet()->State() == db::dsEdit) ro = false;
        }
        if (!ro && FHolderIntf && !FHolderIntf->CanEditorModify(this)) ro = true;
    }
    // The base setter is called only when the window's state differs.
    if (ro != WindowReadOnly()) ui::TCustomMaskEdit::SetReadOnly(ro);
}

// FEditFocused is set before the link restores the field value. DataChanged chooses edit or
// display text by that flag.
void TCustomDBEditEh::SetFocused(bool Value) {
    if (Value == FEditFocused) return;
    FEditFocused = Value;
    // A non-left alignment on an unmasked editor looks different with and without focus, so it is
    // repainted.
    if (FAlignmentAssigned && FUserAlignment != ui::TAlignment::taLeftJustify && !IsMasked()) Invalidate();
    FDataLink->RestoreFieldValue();
}

// The window may take an edit only if the link can begin editing the field.
bool TCustomDBEditEh::EditCanModify() { return FDataLink->BeginFieldEdit(); }

// Used by Escape: the field's value comes back and the whole text is selected.
void TCustomDBEditEh::Reset() {
    FDataLink->RestoreFieldValue();
    SelectAll();
}

void TCustomDBEditEh::BeginEditUnlessReadOnly() {
    if (!FUserReadOnly) FDataLink->BeginFieldEdit();
}

// The link is flagged modified before the base Change runs its handlers, so they see a modified
// link.
void TCustomDBEditEh::Change() {
    FDataLink->FlagModified();
    SetModified(true);
    ui::TCustomMaskEdit::Change();
    UpdateImageIndex();
}

void TCustomDBEditEh::DefineProperties(rtl::TFiler* Filer) {
    ui::TCustomMaskEdit::DefineProperties(Filer);
    // A mask taken from the field is the field's to give again when the form is read.
    Filer->DefineProperty(
        "EditMask", [this](rtl::TReader& R) { SetEditMask(R.ReadString()); },
        [this](rtl::TWriter& W) { W.WriteString(EditMask()); }, FEditMaskAssigned);
    // The single button's properties are stored under the "EditButton." prefix.
    if (FEditButton) FEditButton->DefineButtonProperties(Filer, "EditButton.");
    // The collection is stored only when it has items.
    if (FEditButtons)
        Filer->DefineProperty(
            "EditButtons", [this](rtl::TReader& R) { R.ReadCollection(FEditButtons.get()); },
            [this](rtl::TWriter& W) { W.WriteCollection(FEditButtons.get()); }, FEditButtons->Count() > 0);
    Filer->DefineProperty(
        "Alignment",
        [this](rtl::TReader& R) {
            // Values outside left to center are rejected with EReadError rather than cast into an
            // enum.
            const int64_t v = R.ReadInteger();
            if (v < static_cast<int64_t>(ui::taLeftJustify) || v > static_cast<int64_t>(ui::taCenter))
                throw rtl::EReadError("Invalid property value");
            SetAlignment(static_cast<ui::TAlignment>(v));
        },
        [this](rtl::TWriter& W) { W.WriteInteger(static_cast<int64_t>(FUserAlignment)); }, FAlignmentAssigned);
    // Value properties are defined before Text.
    DefineValueProperties(Filer);
    // A bound editor's text is its field's.
    Filer->DefineProperty(
        "Text", [this](rtl::TReader& R) { ReadStoredText(R.ReadString()); },
        [this](rtl::TWriter& W) { W.WriteString(StoredText()); }, IsUnbound() && !Text().empty());
}

// Once loading is over, MaxLength is checked against the field. At design time the field's content
// is shown.
void TCustomDBEditEh::Loaded() {
    ui::TCustomMaskEdit::Loaded();
    ResetMaxLength();
    if (ComponentState().Contains(rtl::csDesigning)) DataChanged();
    UpdateBorderHot();
}

void TCustomDBEditEh::InitiateAction() {
    ui::TCustomMaskEdit::InitiateAction();
    // The single button and every collection button refresh their action state.
    FEditButton->RefreshActionState();
    for (int i = 0; i < FEditButtons->Count(); ++i) FEditButtons->Items(i)->RefreshActionState();
}

void TCustomDBEditEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    ui::TCustomMaskEdit::Notification(AComponent, Operation);
    // Only removals matter. Each reference to a freed component is dropped, so no dangling pointer
    // stays.
    if (Operation != rtl::opRemove) return;
    // FDataLink is tested because a notification can arrive before AfterConstruction created the
    // link.
    if (FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
    if (FEditImage && AComponent == FEditImage->Images()) {
        FEditImage->Notification(AComponent, Operation);
        UpdateImageWidth();
        UpdateEditRect();
        Invalidate();
    }
    if (AComponent == FMRUListbox) FMRUListbox = nullptr;
    if (AComponent == FInplaceEditHolder) {
        FInplaceEditHolder = nullptr;
        FHolderIntf = nullptr;
    }
}

// The base class gets the action first; the link only gets it when the base did not handle it.
bool TCustomDBEditEh::ExecuteAction(ui::TBasicAction* Action) {
    return ui::TCustomMaskEdit::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
}

bool TCustomDBEditEh::UpdateAction(ui::TBasicAction* Action) {
    return ui::TCustomMaskEdit::UpdateAction(Action) || FDataLink->UpdateAction(Action);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TCustomDBEditEh::PressButtonControl(int Index) {
    // No range check is made here. KeyDownPastHolder checks the index and the Enabled state before
    // calling.
    TEditButtonControlEh* c = FEditButtonControlList[static_cast<size_t>(Index)].EditButtonControl;
    bool autoRepeat = false;
    c->FireDownEvent(false, autoRepeat);
    c->Click();
}

// The holder sees the key first. If it zeroes Key, the key was consumed.
void TCustomDBEditEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    if (FHolderIntf) {
        FHolderIntf->EditorKeyDown(this, Key, Shift);
        if (Key == 0) return;
    }
    KeyDownPastHolder(Key, Shift);
}

void TCustomDBEditEh::KeyDownPastHolder(uint16_t& Key, ui::TShiftState Shift) {
    // The window is read-only until editing starts, so these keys start it before the edit acts.
    const bool editKey = Key == ui::VK_DELETE || (Key == ui::VK_INSERT && Shift == ui::TShiftState{ui::ssShift}) ||
                         (Key == ui::VK_RETURN && FEditWantReturns) || (Key == ui::VK_TAB && FEditWantTabs);
    if (editKey) BeginEditUnlessReadOnly();
    // After the base KeyDown, a key still non-zero is tried as a button shortcut.
    ui::TCustomMaskEdit::KeyDown(Key, Shift);
    if (Key == 0) return;
    // The main button maps to 0 and collection item i to i + 1. For example, a shortcut of the
    // second collection item gives index 2, which is used directly in FEditButtonControlList.
    const int index = ButtonIndexOfShortCut(ui::ShortCut(Key, Shift));
    if (index >= 0 && index < static_cast<int>(FEditButtonControlList.size()) &&
        FEditButtonControlList[static_cast<size_t>(index)].EditButtonControl->Enabled()) {
        PressButtonControl(index);
        Key = 0;
        return;
    }
    // Select-all fires only for Ctrl+A with no other shift key.
    if (Key == 'A' && Shift == ui::TShiftState{ui::ssCtrl}) SelectAll();
}

// The main button is checked before the collection, and the first match wins. With no match the
// result is -1.
int TCustomDBEditEh::ButtonIndexOfShortCut(TShortCut ShortCut) const {
    if (FEditButton->ShortCut() == ShortCut) return 0;
    for (int i = 0; i < FEditButtons->Count(); ++i)
        if (FEditButtons->Items(i)->ShortCut() == ShortCut) return i + 1;
    return -1;
}

void TCustomDBEditEh::KeyPress(char& Key) {
    if (FHolderIntf) {
        FHolderIntf->EditorKeyPress(this, Key);
        if (Key == 0) return;
    }
    // OnKeyPress sees the key before the editor's own rules; the masked edit then types it.
    if (OnKeyPress) {
        OnKeyPress(this, Key);
        if (Key == 0) return;
    }
    const auto code = static_cast<unsigned char>(Key);
    // The unsigned code treats bytes from 128 up as printable too. A bound editor refuses a
    // character its field rejects, with a beep.
    if (code >= 32 && Field() && !IsValidChar(Key)) {
        ui::MessageBeep();
        Key = 0;
        return;
    }
    // Escape restores the field value and selects all, instead of reaching the mask edit.
    if (Key == '\x1B') {
        Reset();
        Key = 0;
        return;
    }
    if (Key == '\b' || Key == 22 || Key == 24 || code >= 32) BeginEditUnlessReadOnly();
    // OnKeyPress is detached while the base types the key, so the handler does not run a second
    // time. TryFinally restores it even on an error.
    ui::TKeyPressEvent saved = std::move(OnKeyPress);
    OnKeyPress = nullptr;
    rtl::TryFinally([&] { ui::TCustomMaskEdit::KeyPress(Key); }, [&] { OnKeyPress = std::move(saved); });
    // A backspace that survived the base handling may open the MRU list.
    if (Key == '\b') OpenMRUAfterBackspace();
}

void TCustomDBEditEh::KeyUp(uint16_t& Key, ui::TShiftState Shift) {
    if (FHolderIntf) {
        FHolderIntf->EditorKeyUp(this, Key, Shift);
        if (Key == 0) return;
    }
    ui::TCustomMaskEdit::KeyUp(Key, Shift);
}

void TCustomDBEditEh::WMChar(ui::TWMKey& Message) {
    // A character beyond one byte has no place in 1251 text unless 1251 has it: it is refused
    // rather than stored as '?'.
    if (Message.CharCode > 0xFF) {
        const auto wide = static_cast<char16_t>(Message.CharCode);
        if (!rtl::WideCharInAnsi(wide)) {
            ui::MessageBeep();
            Message.Result = 0;
            return;
        }
        Message.CharCode = static_cast<unsigned char>(rtl::WideCharToAnsi(wide));
    }
    // FCharMessageText holds the one character while the base handles it. It is cleared
    // afterwards, even on an error.
    FCharMessageText = AnsiString(1, static_cast<char>(Message.CharCode));
    rtl::TryFinally([&] { ui::TCustomMaskEdit::WMChar(Message); }, [&] { FCharMessageText.clear(); });
}

// ---------------------------------------------------------------------------------------------
// Focus

void TCustomDBEditEh::CMEnter(ui::TCMEnter& Message) {
    SetFocused(true);
    // Read before the base CMEnter, because entry by a click must keep the caret where the mouse
    // put it instead of selecting all.
    const bool byMouse = ControlState().Contains(ui::csLButtonDown);
    ui::TCustomMaskEdit::CMEnter(Message);
    if (AutoSelect() && !byMouse) SelectAll();
    UpdateBorderHot();
}

void TCustomDBEditEh::CMExit(ui::TCMExit&) {
    const bool designing = ComponentState().Contains(rtl::csDesigning);
    auto cursorFix = [this] {
        // With a mask and no selection, the caret steps back two places, never below 0. For
        // example, SelStart 5 gives 3 and SelStart 1 gives 0.
        if (IsMasked() && SelLength() == 0) SetCursor(std::max(0, SelStart() - 2));
    };
    if (IsMasked() && !designing) {
        ValidateEdit();
        cursorFix();
    }
    DoExit();
    try {
        // If the record cannot be written, the editor selects all, takes the focus back and
        // rethrows. SetFocused(false) is then skipped, so it stays in its focused state.
        FDataLink->UpdateRecord();
    } catch (...) {
        SelectAll();
        if (CanFocus()) SetFocus();
        throw;
    }
    SetFocused(false);
    cursorFix();
    UpdateBorderHot();
}

// ---------------------------------------------------------------------------------------------
// Messages

void TCustomDBEditEh::Dispatch(ui::TMessage& Message) {
    switch (Message.Msg) {
        case ui::WM_PASTE: {
            // A read-only editor lets the paste reach the base class without starting an edit.
            if (FUserReadOnly) break;
            // A text with a character 1251 lacks is refused whole, before editing starts.
            if (IsPasteRefused()) {
                ui::MessageBeep();
                return;
            }
            // Editing starts before the base class pastes, so the window is no longer read-only.
            FDataLink->BeginFieldEdit();
            break;
        }
        case ui::WM_UNDO:
        case ui::WM_CUT: BeginEditUnlessReadOnly(); break;
        case ui::WM_DROPDOWNCLOSE:
            // The edit image changed.
            if (Message.WParam == reinterpret_cast<ui::WPARAM>(FEditImage.get())) {
                UpdateImageWidth();
                if (HandleAllocated()) RecreateWnd();
                return;
            }
            break;
        // Answered here with the link pointer; the message never reaches the base class.
        case ui::CM_GETDATALINK: Message.Result = reinterpret_cast<ui::LRESULT>(FDataLink.get()); return;
        case ui::CM_SYSCOLORCHANGE: FlushButtonBitmapCache(); break;
        case ui::CN_COMMAND:
            // A text change is remembered for later work, except while an MRU entry is being
            // accepted.
            if (Message.WParamHi == ui::EN_CHANGE && !FMRUAccepting) FTextChangePending = true;
            break;
        default: break;
    }
    ui::TCustomMaskEdit::Dispatch(Message);
}

// Checks the clipboard text up to the first NUL. Any character outside the ANSI code page refuses
// it, and an empty clipboard is never refused.
bool TCustomDBEditEh::IsPasteRefused() const {
    const rtl::WideString w = ui::Clipboard()->AsWideText();
    for (char16_t c : w) {
        if (c == 0) break;
        if (!rtl::WideCharInAnsi(c)) return true;
    }
    return false;
}

void TCustomDBEditEh::DefaultHandler(ui::TMessage& Message) {
    // The button strip (its separators) and the image are no part of the text: a press there
    // must not place the caret or start a selection, unless the edit holds the mouse already.
    if (Message.Msg >= ui::WM_LBUTTONDOWN && Message.Msg <= ui::WM_MBUTTONDBLCLK && !MouseCapture()) {
        const ui::TPoint p = ui::LParamToPoint(Message.LParam);
        if (ui::PtInRect(ButtonsAreaRect(), p) || (FImageWidth > 0 && ui::PtInRect(ImageAreaRect(), p))) return;
    }
    if (Message.Msg == ui::WM_CHAR) {
        const auto c = static_cast<char>(Message.WParam);
        // Carriage return and tab are dropped unless wanted, and a line feed is always dropped.
        if ((c == '\r' && !FEditWantReturns) || (c == '\t' && !FEditWantTabs) || c == '\n') return;
    }
    ui::TCustomMaskEdit::DefaultHandler(Message);
}

void TCustomDBEditEh::WMLButtonDown(ui::TWMMouse& Message) {
    ui::TCustomMaskEdit::WMLButtonDown(Message);
    // A press on a window that could not take the focus must not keep the mouse.
    if (MouseCapture() && !Focused()) SetMouseCapture(false);
}

// Releases any button holding the mouse and closes the MRU list and the open drop-down. The sender
// is passed so each can tell who asked.
void TCustomDBEditEh::CMCancelMode(ui::TCMCancelMode& Message) {
    ui::TCustomMaskEdit::CMCancelMode(Message);
    CancelButtonCapture();
    CloseMRUOnCancelMode(Message.Sender());
    if (FListVisible && ListWindow()) CloseDropDownOnCancelMode(Message.Sender(), ListWindow());
}

// Only the button control holding the capture gets WM_CANCELMODE.
void TCustomDBEditEh::CancelButtonCapture() {
    ui::TControl* capture = ui::GetCaptureControl();
    for (const auto& e : FEditButtonControlList)
        if (e.EditButtonControl && e.EditButtonControl == capture) e.EditButtonControl->Perform(ui::WM_CANCELMODE);
}

void TCustomDBEditEh::WMKillFocus(ui::TWMKillFocus& Message) {
    // A drop-down is closed without accepting only when the focus leaves for a window that is not
    // part of it.
    if (FListVisible && FocusLeavesDropDown(Message, ListWindow())) CloseUp(false);
    ui::TCustomMaskEdit::WMKillFocus(Message);
    CancelButtonCapture();
    // The window receiving focus is passed so the MRU list can stay open when the focus goes to
    // it.
    CloseMRUOnFocusLoss(static_cast<ui::HWND>(Message.FocusedWnd));
}

void TCustomDBEditEh::CMColorChanged(ui::TMessage& Message) {
    ui::TCustomMaskEdit::CMColorChanged(Message);
    UpdateEditButtonControls();
}

void TCustomDBEditEh::CMEnabledChanged(ui::TMessage& Message) {
    ui::TCustomMaskEdit::CMEnabledChanged(Message);
    UpdateEditButtonControls();
}

void TCustomDBEditEh::CMFontChanged(ui::TMessage& Message) {
    ui::TCustomMaskEdit::CMFontChanged(Message);
    // A fixed-height editor re-fits its height to the new font before the edit rect and buttons
    // are updated.
    if (HandleAllocated() && FControlStyle.Contains(ui::csFixedHeight)) AdjustHeight();
    UpdateEditRect();
    UpdateEditButtonControls();
}

void TCustomDBEditEh::CMMouseEnter(ui::TMessage& Message) {
    ui::TCustomMaskEdit::CMMouseEnter(Message);
    // Mouse presence feeds the hot-border state in UpdateBorderHot.
    FMouseAbove = true;
    UpdateBorderHot();
}

void TCustomDBEditEh::CMMouseLeave(ui::TMessage& Message) {
    ui::TCustomMaskEdit::CMMouseLeave(Message);
    FMouseAbove = false;
    UpdateBorderHot();
}

}  // namespace editors
