/*
 * Implements a speed button that Paint draws from FState, with a caption and an optional glyph
 * strip of up to four images. With a nonzero GroupIndex the button latches down. UpdateExclusive
 * releases the other buttons of the same parent with the same GroupIndex, and AllowAllUp decides
 * whether the down button may be released. A press is tracked in FDragging. While the mouse is
 * held, the pushed look shows only with the pointer inside. A release inside first settles the
 * group and then calls Click.
 */
#include "framework/ui/Buttons.h"

#include <algorithm>

namespace ui {

TSpeedButton::TSpeedButton(TComponent* Owner) : TGraphicControl(Owner), FGlyph(std::make_unique<TBitmap>()) {
    // The click comes from MouseUp, where grouping is settled first.
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
    // The default size is 23 by 22 pixels.
    SetBounds(0, 0, 23, 22);
    FParentFont = true;
    FColor = clBtnFace;
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGroupIndex(int Value) {
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
    // Outside a group a button can never stay down.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // The last button of a group that may not be all up stays down.
    if (FDown && !Value && !FAllowAllUp) return;
    FDown = Value;
    FState = Value ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
    // Only going down has to release the siblings.
    if (Value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    // The image count is guessed only when the width is an exact multiple of the height. A 64×16
    // strip gives 4, a 96×16 strip gives 6 clamped to 4, and a 50×16 glyph leaves FNumGlyphs as it
    // was.
    if (!FGlyph->Empty() && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
        const int n = FGlyph->Width() / FGlyph->Height();
        FNumGlyphs = std::clamp(n, 1, 4);
    }
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value) {
    FNumGlyphs = std::clamp(Value, 1, 4);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::UpdateExclusive() {
    // A button with no group or no parent has no siblings to adjust.
    if (FGroupIndex == 0 || !FParent) return;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(FParent->Controls(i));
        if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
        // Siblings are released directly rather than through SetDown, which would refuse to
        // release them while AllowAllUp is false.
        if (FDown && other->FDown) {
            other->FDown = false;
            other->FState = TButtonState::bsUp;
            other->Invalidate();
        }
        // Copying AllowAllUp to every sibling keeps the setting the same across the group.
        other->FAllowAllUp = FAllowAllUp;
    }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::SetState(TButtonState Value) {
    if (Value == FState) return;
    FState = Value;
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    // A latched button keeps its exclusive look while pressed again.
    if (!FDown) {
        FState = TButtonState::bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    const bool in = PtInRect(ClientRect(), Point(X, Y));
    TButtonState s = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    // While the mouse is held, leaving the button shows it up (or latched) and coming back shows
    // it pushed.
    if (in) s = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
    if (s != FState) {
        FState = s;
        Invalidate();
    }
}

void TSpeedButton::WMCancelMode(TWMCancelMode& Message) {
    TGraphicControl::WMCancelMode(Message);
    // Cancel mode drops the capture and any press in progress without a click.
    if (MouseCapture()) SetMouseCapture(false);
    if (!FDragging) return;
    FDragging = false;
    SetState(FDown ? TButtonState::bsExclusive : TButtonState::bsUp);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Only a left press that started on this button completes here.
    if (!FDragging || Button != mbLeft) return;
    FDragging = false;
    const bool in = PtInRect(ClientRect(), Point(X, Y));
    // An ungrouped button pops up and clicks only when released inside.
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        Invalidate();
        if (in) Click();
        return;
    }
    // A release inside latches a button that was up, or releases a down one when AllowAllUp allows
    // it. Click fires even when the release was refused. A release outside changes nothing.
    if (in) {
        if (!FDown)
            SetDown(true);
        else if (FAllowAllUp)
            SetDown(false);
        Click();
    }
    FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
}

void TSpeedButton::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    FMouseInControl = true;
    if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    FMouseInControl = false;
    if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& Message) {
    TGraphicControl::CMEnabledChanged(Message);
    // Disabled takes precedence over the down state.
    FState = !Enabled() ? TButtonState::bsDisabled : FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
}

void TSpeedButton::Paint() {
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    const bool pushed = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
    if (!FFlat) {
        // A framed button always draws the push frame. A flat one draws an edge only while pushed
        // or while an enabled button is hovered.
        DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    } else if (pushed || (FMouseInControl && Enabled())) {
        TRect e = r;
        DrawEdge(c, e, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    const int offset = pushed ? 1 : 0;
    int gw = 0, gh = 0;
    if (!FGlyph->Empty()) {
        // gw is the width of one image, so a 64-wide strip of 4 gives 16.
        gw = FGlyph->Width() / FNumGlyphs;
        gh = FGlyph->Height();
    }
    c->Font()->Assign(Font());
    const TSize ts = Caption().empty() ? TSize{0, 0} : c->TextExtent(Caption());
    // The 4-pixel gap appears only when there are both a glyph and a caption.
    const int spacing = gw > 0 && ts.cx > 0 ? 4 : 0;
    const bool horizontal = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    const int totalW = horizontal ? gw + spacing + ts.cx : std::max(gw, ts.cx);
    const int totalH = horizontal ? std::max(gh, ts.cy) : gh + spacing + ts.cy;
    // Content is centred and shifted by 1 while pushed. For example, a 16×16 glyph with no caption
    // on a 23×22 button starts at (3,3), or at (4,4) while pushed.
    int x = (r.Width() - totalW) / 2 + offset, y = (r.Height() - totalH) / 2 + offset;
    TPoint glyphAt, textAt;
    switch (FLayout) {
        case TButtonLayout::blGlyphLeft:
            glyphAt = Point(x, y + (totalH - gh) / 2);
            textAt = Point(x + gw + spacing, y + (totalH - ts.cy) / 2);
            break;
        case TButtonLayout::blGlyphRight:
            textAt = Point(x, y + (totalH - ts.cy) / 2);
            glyphAt = Point(x + ts.cx + spacing, y + (totalH - gh) / 2);
            break;
        case TButtonLayout::blGlyphTop:
            glyphAt = Point(x + (totalW - gw) / 2, y);
            textAt = Point(x + (totalW - ts.cx) / 2, y + gh + spacing);
            break;
        case TButtonLayout::blGlyphBottom:
            textAt = Point(x + (totalW - ts.cx) / 2, y);
            glyphAt = Point(x + (totalW - gw) / 2, y + ts.cy + spacing);
            break;
    }
    if (gw > 0) {
        // The image for the state, when the glyph holds one.
        int index = 0;
        // Image 0 is up, 1 disabled, 2 down and 3 exclusive; a state whose image the strip lacks
        // uses image 0.
        if (FState == TButtonState::bsDisabled && FNumGlyphs > 1)
            index = 1;
        else if (FState == TButtonState::bsDown && FNumGlyphs > 2)
            index = 2;
        else if (FState == TButtonState::bsExclusive && FNumGlyphs > 3)
            index = 3;
        c->CopyRect(Bounds(glyphAt.X, glyphAt.Y, gw, gh), FGlyph->Canvas(), Bounds(index * gw, 0, gw, gh));
    }
    if (ts.cx > 0) {
        // A clear brush leaves the background behind the text; the brush is reset to solid
        // afterwards.
        c->Brush()->SetStyle(bsClear);
        if (!Enabled()) c->Font()->SetColor(clGrayText);
        c->TextOut(textAt.X, textAt.Y, Caption());
        c->Brush()->SetStyle(bsSolid);
    }
}

}  // namespace ui
