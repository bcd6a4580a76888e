// The edit base's buttons, image and painting: the strip's layout and the text area it leaves,
// the main button's drop-down, shortcuts, the owner-drawn text and the required-value line.
#include <gtest/gtest.h>

#include "controls/editors/CalculatorEh.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "dbedit_fixture.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Menus.h"

using namespace editorstest;
using namespace editors;

namespace {

// An editor with a drop-down of its own, as the date-time and combo editors have.
class TDropEdit : public TDBEditEh {
    RTL_CLASS(TDropEdit, TDBEditEh)
public:
    using TDBEditEh::TDBEditEh;
    std::vector<std::string> Log;
    TPopupCalculatorEh* Popup = nullptr;
    void DropDown() override {
        TDBEditEh::DropDown();
        Log.push_back("drop");
        if (!Popup) Popup = rtl::Create<TPopupCalculatorEh>(this);
        SetDroppedDown(true);
    }
    void CloseUp(bool Accept) override {
        Log.push_back(Accept ? "close:accept" : "close:cancel");
        SetDroppedDown(false);
        TDBEditEh::CloseUp(Accept);
    }
};

class DBEditButtons : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Drop = rtl::Create<TDropEdit>(Form);
        Drop->SetName("Drop");
        Drop->SetAutoSize(false);
        Drop->SetBorderStyle(ui::TBorderStyle::bsNone);
        Drop->SetBounds(10, 90, 160, 21);
        Drop->SetParent(Form);
        Pump();
    }
    ui::TRect EditRect(TCustomDBEditEh* E) {
        ui::TRect r;
        E->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
        return r;
    }
    ui::TShape* Line(TCustomDBEditEh* E, int I) { return E->ButtonControls()[static_cast<size_t>(I)].ButtonLine; }
    ui::TRecordingSurface& Rec() { return *static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Paints the editor now; the records are in surface coordinates, Origin is its client origin.
    void PaintNow(TCustomDBEditEh* E) {
        Rec().Clear();
        E->Invalidate();
        E->Update();
        ui::TRegion clip;
        E->PaintSurface(Origin, clip);
    }
    TDropEdit* Drop = nullptr;
    ui::TPoint Origin;
};

// The common height of the strip: the area's height while it is no more than 1.5 widths,
// otherwise the height for the width.
TEST_F(DBEditButtons, ButtonHeightFollowsTheAreaOrTheWidth) {
    struct TCase {
        int Area;
        bool Flat;
        int Height;
    };
    const TCase cases[] = {{21, false, 21}, {26, false, 26}, {27, false, 17}, {30, false, 17}, {30, true, 26}};
    Drop->EditButtons()->Add()->SetWidth(17);
    for (const TCase& c : cases) {
        Drop->SetFlat(c.Flat);
        Drop->SetHeight(c.Area);
        Pump();
        EXPECT_EQ(Drop->ButtonHeight(), c.Height) << "area " << c.Area << (c.Flat ? " flat" : "");
        EXPECT_EQ(Control(Drop, 1)->Height(), c.Height);
    }
}

TEST_F(DBEditButtons, WithoutAVisibleButtonTheStripIsEmptyAndAsHighAsTheArea) {
    EXPECT_FALSE(Drop->EditButton()->Visible());
    EXPECT_EQ(Drop->ButtonsWidth(), 0);
    EXPECT_EQ(Drop->ButtonHeight(), 21);
    EXPECT_EQ(EditRect(Drop).Right, Drop->ClientWidth()) << "the text takes the whole width";
    Drop->EditButtons()->Add()->SetVisible(false);
    EXPECT_EQ(Drop->ButtonHeight(), 21);
    EXPECT_EQ(Control(Drop, 1)->Width(), 0);
}

// Main button nearest the text, the last collection item at the outer edge; a Flat editor puts a
// one-pixel line left of each visible button; a hidden button takes no room.
TEST_F(DBEditButtons, StripLayoutAndTheTextAreaItLeaves) {
    Drop->SetFlat(true);
    Drop->EditButton()->SetVisible(true);
    Drop->EditButtons()->Add()->SetWidth(15);
    Drop->EditButtons()->Add()->SetVisible(false);
    const int w = Drop->ClientWidth();
    const int fw = FlatButtonWidth();
    EXPECT_EQ(Control(Drop, 2)->Width(), 0);
    EXPECT_FALSE(Line(Drop, 2)->Visible());
    EXPECT_EQ(Control(Drop, 1)->BoundsRect(), ui::Rect(w - 15, 0, w, Drop->ButtonHeight()));
    EXPECT_TRUE(Line(Drop, 1)->Visible());
    EXPECT_EQ(Line(Drop, 1)->BoundsRect(), ui::Rect(w - 16, 0, w - 15, Drop->ButtonHeight()));
    EXPECT_EQ(Control(Drop, 0)->BoundsRect(), ui::Rect(w - 16 - fw, 0, w - 16, Drop->ButtonHeight()));
    EXPECT_EQ(Line(Drop, 0)->BoundsRect(), ui::Rect(w - 17 - fw, 0, w - 16 - fw, Drop->ButtonHeight()));
    EXPECT_EQ(Drop->ButtonsWidth(), 17 + fw);
    EXPECT_EQ(EditRect(Drop), ui::Rect(0, 0, w - 17 - fw, Drop->ClientHeight()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Control(Drop, i)->Tag(), i);

    // Not flat: no lines, the scroll-bar width for a button without its own.
    Drop->SetFlat(false);
    EXPECT_FALSE(Line(Drop, 0)->Visible());
    EXPECT_EQ(Control(Drop, 0)->Width(), ui::GetSystemMetrics(ui::SM_CXVSCROLL));
    EXPECT_EQ(Drop->ButtonsWidth(), 15 + ui::GetSystemMetrics(ui::SM_CXVSCROLL));

    // Removing a collection item frees its control.
    Drop->EditButtons()->Delete(1);
    EXPECT_EQ(Drop->ButtonControls().size(), 2u);
}

// The image and the strip (the separator lines of a Flat editor among it) are no part of the text:
// a press there leaves the caret where it was; a drag begun in the text still ends over them.
TEST_F(DBEditButtons, PressesOverTheImageAndTheStripDoNotReachTheText) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    images->Add(&bmp, nullptr);
    Drop->SetImages(images.get());
    Drop->SetFlat(true);
    Drop->EditButtons()->Add()->SetWidth(15);
    Drop->SetText("abcdef");
    Drop->SetFocus();
    Pump();
    const int textX = EditRect(Drop).Left + 1;
    const ui::TPoint line = Line(Drop, 1)->BoundsRect().TopLeft();
    const struct TCase {
        const char* Where;
        ui::TPoint At;
    } cases[] = {{"image", {5, 5}}, {"separator", {line.X, line.Y + 5}}};
    for (const auto& c : cases) {
        for (ui::UINT msg : {ui::WM_LBUTTONDOWN, ui::WM_RBUTTONDOWN, ui::WM_MBUTTONDOWN}) {
            Drop->SetSel(2, 4);
            ui::MouseInput(msg, At(Drop, c.At.X, c.At.Y));
            Pump();
            ui::MouseInput(msg + 1, At(Drop, c.At.X, c.At.Y));
            Pump();
            ui::ResetDoubleClick();
            EXPECT_EQ(Drop->SelStart(), 2) << c.Where << " " << msg;
            EXPECT_EQ(Drop->SelLength(), 2) << c.Where << " " << msg;
        }
    }
    // A press in the text places the caret; dragged over the image, its release still ends the
    // selection there, so moving back afterwards selects nothing more.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Drop, textX, 5));
    Pump();
    EXPECT_EQ(Drop->SelStart(), 0);
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Drop, 5, 5));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Drop, 5, 5));
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Drop, EditRect(Drop).Right - 2, 5));
    Pump();
    EXPECT_EQ(Drop->SelLength(), 0);
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
}

// Without the three-dimensional look a single border is a plain line: the strip keeps a pixel off
// it at the top, right and bottom, the owner-drawn text frames the client area and keeps off its
// edge, and the height allows for the thinner border.
TEST_F(DBEditButtons, WithoutTheThreeDimensionalLookTheBorderIsAPlainLine) {
    Drop->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Drop->EditButton()->SetVisible(true);
    Drop->SetCtl3D(false);
    Pump();
    EXPECT_NE(Drop->WindowStyle() & ui::WS_BORDER, 0u);
    EXPECT_EQ(Drop->WindowExStyle() & ui::WS_EX_CLIENTEDGE, 0u);
    const int w = Drop->ClientWidth(), h = Drop->ClientHeight();
    EXPECT_EQ(Drop->ButtonsAreaRect(), ui::Rect(w - 1 - Drop->ButtonsWidth(), 1, w - 1, h - 1));
    EXPECT_EQ(Control(Drop, 0)->BoundsRect(), Drop->ButtonsAreaRect());
    EXPECT_EQ(EditRect(Drop).Right, Drop->ButtonsAreaRect().Left);
    EXPECT_EQ(Drop->OwnerDrawTextRect(), ui::Rect(1, 1, w - Drop->ButtonsWidth() - 2, h - 1));

    Drop->SetText("10");
    Drop->SetAlignment(ui::TAlignment::taRightJustify);
    PaintNow(Drop);
    bool framed = false;
    const ui::TRect top = ui::Rect(Origin.X, Origin.Y, Origin.X + w, Origin.Y + 1);
    for (const ui::TDrawRecord* r : Rec().OfKind(ui::TDrawOp::FillRect))
        framed = framed || (r->Rect == top && r->Color == ui::TColor(ui::ColorToRGB(ui::clWindowFrame)));
    EXPECT_TRUE(framed) << "the client area framed in the window-frame colour";
    const auto texts = Rec().OfKind(ui::TDrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    const int tw = Drop->MeasureTextExtent("10").cx;
    const int marginX = 2 + static_cast<int>(Drop->Perform(ui::EM_GETMARGINS) & 0xFFFF);
    EXPECT_EQ(texts[0]->Rect.Left - Origin.X, Drop->OwnerDrawTextRect().Right - tw - marginX);

    // The height: the text and 8 border pixels with the look, 6 without, 2 fewer when flat.
    Drop->SetAutoSize(true);
    const int text = Drop->MeasureTextMetrics().tmHeight;
    const struct TCase {
        bool Ctl3D, Flat;
        int Allowance;
    } cases[] = {{true, false, 8}, {true, true, 6}, {false, false, 6}, {false, true, 4}};
    for (const auto& c : cases) {
        Drop->SetCtl3D(c.Ctl3D);
        Drop->SetFlat(c.Flat);
        Drop->AdjustHeight();
        EXPECT_EQ(Drop->Height(), text + c.Allowance) << c.Ctl3D << c.Flat;
    }
    // With the look back the strip reaches the client area's edges again.
    Drop->SetCtl3D(true);
    EXPECT_EQ(Drop->ButtonsAreaRect().Top, 0);
    EXPECT_EQ(Drop->ButtonsAreaRect().Right, Drop->ClientWidth());
}

TEST_F(DBEditButtons, ANewFontResizesAnAutoSizedEditorAndItsTextArea) {
    Edit->EditButton()->SetVisible(true);
    Pump();
    const int before = Edit->Height();
    Edit->Font()->SetHeight(-20);
    Pump();
    EXPECT_GT(Edit->Height(), before);
    EXPECT_EQ(Edit->Height(), Edit->MeasureTextMetrics().tmHeight + 8);
    EXPECT_EQ(EditRect(Edit), ui::Rect(0, 0, Edit->ButtonsAreaRect().Left, Edit->ClientHeight()));
}

TEST_F(DBEditButtons, PressingTheMainButtonTwiceOpensThenClosesWithoutAccepting) {
    Drop->EditButton()->SetVisible(true);
    TEditButtonControlEh* main = Control(Drop, 0);
    Click(main);
    EXPECT_EQ(Drop->Log, std::vector<std::string>{"drop"});
    EXPECT_TRUE(Drop->DroppedDown());
    EXPECT_TRUE(main->HeldDown()) << "the button stays down while the drop-down is open";
    EXPECT_EQ(ui::GetFocus(), Drop->Handle()) << "the press focuses the editor";
    Click(main);
    EXPECT_EQ(Drop->Log, (std::vector<std::string>{"drop", "close:cancel"}));
    EXPECT_FALSE(Drop->DroppedDown());
    EXPECT_FALSE(main->HeldDown());
}

TEST_F(DBEditButtons, OnButtonClickMayHandleTheClickAndOnButtonDownTheDropDown) {
    Drop->EditButton()->SetVisible(true);
    bool handleDown = true;
    int clicks = 0;
    Drop->OnButtonDown = [&](rtl::TObject* Sender, bool, bool&, bool& Handled) {
        EXPECT_EQ(Sender, Drop);
        Handled = handleDown;
    };
    Drop->OnButtonClick = [&](rtl::TObject*, bool& Handled) {
        ++clicks;
        Handled = true;
    };
    Click(Control(Drop, 0));
    EXPECT_TRUE(Drop->Log.empty()) << "a handled press opens nothing";
    EXPECT_EQ(clicks, 1);
    handleDown = false;
    Click(Control(Drop, 0));
    Click(Control(Drop, 0));
    EXPECT_EQ(Drop->Log, std::vector<std::string>{"drop"}) << "a handled click does not close";
}

// The drop-down closes through the host interface the editor offers its drop-downs.
TEST_F(DBEditButtons, ShortcutsPressButtonsAndTheDropDownClosesThroughTheEditor) {
    Drop->EditButton()->SetVisible(true);
    Drop->EditButton()->SetShortCut(AltDownShortCut);
    int itemClicks = 0;
    TEditButtonEh* item = Drop->EditButtons()->Add();
    item->SetShortCut(ui::VK_F4);
    item->OnClick = [&](rtl::TObject*, bool& Handled) {
        ++itemClicks;
        Handled = true;
    };
    Drop->SetFocus();
    Pump();
    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DOWN);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    EXPECT_EQ(Drop->Log, std::vector<std::string>{"drop"});
    ASSERT_NE(Drop->Popup, nullptr);
    Drop->Popup->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE);
    EXPECT_EQ(Drop->Log.back(), "close:cancel");
    EXPECT_FALSE(Control(Drop, 0)->HeldDown());

    Key(ui::VK_F4);
    EXPECT_EQ(itemClicks, 1);
    EXPECT_EQ(Drop->Log.size(), 2u) << "the item's shortcut does not open the drop-down";

    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DOWN);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    Drop->Popup->ProcessKey('=');
    Drop->Popup->ProcessKey('\r');
    EXPECT_EQ(Drop->Log.back(), "close:accept");
}

// A button's menu pops up at the button's bottom-left corner, or at its bottom-right one when
// the menu is right-aligned; the main button's press then opens no drop-down.
TEST_F(DBEditButtons, AButtonsMenuPopsUpUnderItAndARightAlignedOneAgainstItsRightEdge) {
    Drop->EditButton()->SetVisible(true);
    TEditButtonEh* item = Drop->EditButtons()->Add();
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    auto* entry = rtl::Create<ui::TMenuItem>(menu);
    entry->SetCaption("Entry");
    menu->Items()->Add(entry);
    std::vector<ui::TPoint> shown;
    menu->OnPopup = [&](rtl::TObject*) { shown.push_back(menu->PopupPoint()); };
    struct TCase {
        int Button;
        ui::TPopupAlignment Align;
    } cases[] = {{0, ui::TPopupAlignment::paLeft},
                 {0, ui::TPopupAlignment::paRight},
                 {1, ui::TPopupAlignment::paLeft},
                 {1, ui::TPopupAlignment::paRight}};
    for (const auto& c : cases) {
        TEditButtonEh* button = c.Button == 0 ? Drop->EditButton() : item;
        TEditButtonControlEh* control = Control(Drop, c.Button);
        menu->SetAlignment(c.Align);
        button->SetDropdownMenu(menu);
        shown.clear();
        Click(control);
        button->SetDropdownMenu(nullptr);
        const int x = c.Align == ui::TPopupAlignment::paRight ? control->Width() : 0;
        ASSERT_EQ(shown.size(), 1u) << c.Button;
        EXPECT_EQ(shown[0], control->ClientToScreen(ui::Point(x, control->Height()))) << c.Button;
    }
    EXPECT_TRUE(Drop->Log.empty()) << "the menu takes the main button's press";
}

TEST_F(DBEditButtons, ImageTakesTheLeftOfTheTextAndPaintsItsIndex) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 24));
    ui::TBitmap bmp;
    bmp.SetSize(16, 24);
    for (int i = 0; i < 3; ++i) images->Add(&bmp, nullptr);
    Drop->SetAutoSize(true);
    Drop->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Drop->SetImages(images.get());
    Drop->HandleNeeded();
    EXPECT_EQ(Drop->ImageWidth(), 20);
    EXPECT_EQ(EditRect(Drop).Left, 20);
    EXPECT_EQ(Drop->Height(), 24 + 8) << "the taller image sets the height";
    Drop->SetOnGetImageIndex([](rtl::TObject*, int& Index) { Index = 2; });
    EXPECT_EQ(Drop->EditImage()->ImageIndex(), 2);
    PaintNow(Drop);
    const auto blits = Rec().OfKind(ui::TDrawOp::Blit);
    ASSERT_FALSE(blits.empty());
    const ui::TRect r = blits.back()->Rect;
    EXPECT_EQ(r.Left - Origin.X, 2) << "centred in the image area inset by 2";
    EXPECT_EQ(r.Width(), 16);

    images.reset();
    EXPECT_EQ(Drop->Images(), nullptr) << "a freed list is forgotten";
    EXPECT_EQ(Drop->ImageWidth(), 0);
}

// Right or centred text is drawn by the control while it is not focused; focused, the edit
// shows it from the left.
TEST_F(DBEditButtons, AlignedTextIsOwnerDrawnUntilFocused) {
    F("id")->SetAlignment(db::taRightJustify);
    Drop->SetDataSource(Src);
    Drop->SetDataField("id");
    Drop->EditButton()->SetVisible(true);
    PaintNow(Drop);
    auto texts = Rec().OfKind(ui::TDrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    const int tw = Drop->MeasureTextExtent("10").cx;
    const int right = Drop->ClientWidth() - Drop->ButtonsWidth() - 1;
    EXPECT_EQ(texts[0]->Rect.Left - Origin.X, right - tw - 1) << "right edge less the margin";

    Drop->SetAlignment(ui::TAlignment::taCenter);
    PaintNow(Drop);
    texts = Rec().OfKind(ui::TDrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Rect.Left - Origin.X, (right - tw) / 2);

    Drop->SetFocus();
    Pump();
    PaintNow(Drop);
    texts = Rec().OfKind(ui::TDrawOp::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0]->Rect.Left - Origin.X, EditRect(Drop).Left) << "the edit shows it from the left";
}

// With WordWrap the edit itself aligns the text by the editor's alignment, focused or not.
TEST_F(DBEditButtons, WrappedTextIsAlignedByTheEditItself) {
    Drop->SetWordWrap(true);
    Drop->SetText("10");
    const int tw = Drop->MeasureTextExtent("10").cx;
    const struct TCase {
        ui::TAlignment Align;
        uint32_t Style;
    } cases[] = {{ui::TAlignment::taLeftJustify, 0},
                 {ui::TAlignment::taRightJustify, ui::ES_RIGHT},
                 {ui::TAlignment::taCenter, ui::ES_CENTER}};
    for (const auto& c : cases) {
        Drop->SetAlignment(c.Align);
        Drop->HandleNeeded();
        EXPECT_EQ(Drop->WindowStyle() & (ui::ES_RIGHT | ui::ES_CENTER), c.Style);
        const ui::TRect r = EditRect(Drop);
        const int x = c.Align == ui::TAlignment::taLeftJustify    ? r.Left
                      : c.Align == ui::TAlignment::taRightJustify ? r.Right - tw - 1
                                                                  : r.Left + (r.Width() - tw) / 2;
        for (bool focused : {false, true}) {
            if (focused) {
                Drop->SetFocus();
                Pump();
            }
            PaintNow(Drop);
            const auto texts = Rec().OfKind(ui::TDrawOp::Text);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0]->Rect.Left - Origin.X, x) << int(c.Align) << (focused ? " focused" : "");
        }
        Other->SetFocus();
        Pump();
    }
    Drop->SetWordWrap(false);
    Drop->HandleNeeded();
    EXPECT_EQ(Drop->WindowStyle() & (ui::ES_RIGHT | ui::ES_CENTER), 0u) << "unwrapped, the window is left-aligned";
}

TEST_F(DBEditButtons, ARequiredNullFieldOfAnInsertedRecordShowsTheRedLine) {
    F("note")->SetRequired(true);
    Drop->SetDataSource(Src);
    Drop->SetDataField("note");
    Drop->SetHighlightRequired(true);
    auto redLines = [&] {
        std::vector<const ui::TDrawRecord*> out;
        for (const ui::TDrawRecord* r : Rec().OfKind(ui::TDrawOp::PolyPolyline))
            if (r->Pen.Color == ui::clRed && r->Pen.Style == ui::psDot) out.push_back(r);
        return out;
    };
    PaintNow(Drop);
    EXPECT_TRUE(redLines().empty()) << "a browsing dataset shows none";

    Data.DS->Insert();
    PaintNow(Drop);
    auto lines = redLines();
    ASSERT_EQ(lines.size(), 1u) << "shown without the focus";
    const int y = Drop->ClientHeight() - 1 + Origin.Y;
    EXPECT_EQ(lines[0]->Points.front(), ui::Point(Origin.X + 2, y));
    EXPECT_EQ(lines[0]->Points.back(), ui::Point(Origin.X + Drop->ClientWidth() - Drop->ButtonsWidth() - 3, y));

    bool veto = false;
    Drop->OnCheckDrawRequiredState = [&](rtl::TObject*, bool& Draw) {
        if (veto) Draw = false;
    };
    veto = true;
    PaintNow(Drop);
    EXPECT_TRUE(redLines().empty());
    veto = false;
    F("note")->SetAsString("v");
    PaintNow(Drop);
    EXPECT_TRUE(redLines().empty()) << "a value ends it";
}

}  // namespace
