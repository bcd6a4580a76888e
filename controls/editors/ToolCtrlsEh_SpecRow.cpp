/*
 * Holds one special row's settings (cell texts, colour, font, shortcut, key value and visibility)
 * and reports each effective change through OnChanged while no update count is held. Colour and
 * font fall back to the owner's when unset: a control owner lends its own, and any other owner
 * gets a shared process-wide font and the window colour. The row owns its font object. The font's
 * change handler marks it as the user's choice, and until then Font() refreshes it from the
 * fallback with that handler muted. Assign copies every setting inside an update lock.
 */
#include "controls/editors/ToolCtrlsEh.h"

#include "framework/rtl/Ownership.h"
#include "framework/ui/Controls.h"

namespace editors {

namespace {
// A function-local static, so it is built on first use and shared by every row whose owner is not
// a control.
ui::TFont* ProcessDefaultFont() {
    static ui::TFont font;
    return &font;
}
}  // namespace

TSpecRowEh::TSpecRowEh(rtl::TPersistent* Owner)
    : FOwner(Owner), FCells(rtl::Create<rtl::TStringList>()), FFont(rtl::Create<ui::TFont>()) {
    // Any later edit to this font, through SetFont or directly on the returned object, counts as
    // an explicit choice.
    FFont->OnChange = [this](rtl::TObject*) { FontChanged(); };
}

// Unhooked first, so no change notice from the font reaches this row while it is being destroyed.
TSpecRowEh::~TSpecRowEh() { FFont->OnChange = nullptr; }

void TSpecRowEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TSpecRowEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    rtl::TUpdateLock<TSpecRowEh> lock(this);
    SetCellsText(src->CellsText());
    SetColor(src->Color());
    // An unassigned source font is skipped: copying it would mark this row's font as chosen and
    // stop it following its own owner.
    if (src->FontAssigned()) SetFont(src->Font());
    SetShortCut(src->ShortCut());
    SetShowIfNotInKeyList(src->ShowIfNotInKeyList());
    SetValue(src->Value());
    SetVisible(src->Visible());
}

void TSpecRowEh::SetCellsText(const AnsiString& Value) {
    if (Value == FCellsText) return;
    FCellsText = Value;
    // The parsed cells in FCells are kept in step with FCellsText, which TextOfCell reads.
    SetCellsStrings(FCells.get(), Value);
    Changed();
}

ui::TColor TSpecRowEh::Color() const { return FColorAssigned ? FColor : DefaultColor(); }

void TSpecRowEh::SetColor(ui::TColor Value) {
    // The first call always counts, even with the default colour, because it pins the colour
    // against later owner changes.
    if (FColorAssigned && Value == FColor) return;
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

ui::TFont* TSpecRowEh::Font() {
    if (!FFontAssigned) {
        ui::TFont* fallback = FallbackFont();
        // The fallback is copied only when its face or colour differs from the current font.
        if (fallback && (!FFont->SameFace(*fallback) || FFont->Color() != fallback->Color())) {
            // A copy of the owner's font is not the user's choice.
            rtl::TNotifyEvent saved = std::move(FFont->OnChange);
            FFont->OnChange = nullptr;
            FFont->Assign(fallback);
            FFont->OnChange = std::move(saved);
        }
    }
    return FFont.get();
}

void TSpecRowEh::FontChanged() {
    Changed();
    FFontAssigned = true;
}

void TSpecRowEh::SetShowIfNotInKeyList(bool Value) {
    if (Value == FShowIfNotInKeyList) return;
    FShowIfNotInKeyList = Value;
    Changed();
}

void TSpecRowEh::SetValue(const Variant& Value) {
    // Null-ness is compared too, so a change between Null and a value that VariantValuesEqual
    // calls equal still counts.
    if (VariantValuesEqual(Value, FValue) && Value.IsNull() == FValue.IsNull()) return;
    FValue = Value;
    Changed();
}

void TSpecRowEh::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

AnsiString TSpecRowEh::TextOfCell(int Index) const {
    // An out-of-range index yields an empty string instead of reaching the list.
    if (Index < 0 || Index >= FCells->Count()) return AnsiString();
    return FCells->Strings(Index);
}

bool TSpecRowEh::MatchesKey(const Variant& KeyValue) const { return FVisible && VariantValuesEqual(FValue, KeyValue); }

void TSpecRowEh::EndUpdate() {
    // The count never drops below zero; Changed fires here only once it is back at zero.
    if (FUpdateCount > 0) --FUpdateCount;
    Changed();
}

// A control owner lends its own font and colour; any other owner has none to lend.
ui::TFont* TSpecRowEh::FallbackFont() {
    if (auto* control = dynamic_cast<ui::TControl*>(FOwner)) return control->Font();
    return ProcessDefaultFont();
}

ui::TColor TSpecRowEh::DefaultColor() const {
    if (auto* control = dynamic_cast<const ui::TControl*>(FOwner)) return control->Color();
    return ui::clWindow;
}

void TSpecRowEh::Changed() {
    if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

}  // namespace editors
