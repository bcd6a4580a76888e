// Native windows follow the model's top-level windows; drop-downs take no activation; screens,
// cursors and the clipboard come from Qt.
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>

#include "qtbackend_fixture.h"
#include "framework/ui/Menus.h"
#include "framework/qt/QtClipboard.h"
#include "framework/qt/QtSurface.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/StdCtrls.h"

namespace qttest {
namespace {

// The fixture's form starts at 100,100 with a size of 300 by 200, and an ordinary form's window
// accepts focus.
TEST_F(BackendTest, NativeWindowsFollowTheModel) {
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(100, 100, 300, 200));
    EXPECT_FALSE(w->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The caption passes through the model as ANSI text, and the native title must come back as
    // the same Unicode text.
    Form->SetCaption(rtl::UTF8ToAnsi(u8"Опись"));
    Form->SetBounds(150, 120, 320, 210);
    // Model changes reach the native window only after Pump, so the geometry and title are read
    // after it.
    Pump();
    EXPECT_EQ(w->geometry(), QRect(150, 120, 320, 210));
    EXPECT_EQ(w->title(), QString::fromUtf8(u8"Опись"));
    // A resize by the window system reaches the model.
    w->resize(330, 220);
    Pump();
    EXPECT_EQ(Form->Width(), 330);
    EXPECT_EQ(Form->Height(), 220);
    // Hiding the form removes its native window, so Native returns nullptr, and showing the form
    // again creates a new window.
    Form->Hide();
    Pump();
    EXPECT_EQ(Native(Form), nullptr);
    Form->Show();
    Pump();
    EXPECT_NE(Native(Form), nullptr);
}

// The window manager draws a resize handle and a maximise button on whatever it may resize: a
// dialog's frame must tell it the size is fixed, and keep that as the program resizes it.
TEST_F(BackendTest, ADialogsWindowHasAFixedSizeAndNoMaximiseButton) {
    rtl::TOwnedPtr<TForm> dialog(rtl::Create<TForm>(nullptr));
    dialog->SetBorderStyle(TFormBorderStyle::bsDialog);
    dialog->SetBounds(200, 150, 240, 120);
    dialog->Show();
    Pump();
    QWindow* w = Native(dialog.get());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->flags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(w->flags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->flags().testFlag(Qt::WindowCloseButtonHint));
    // The first rectangle is the shown one, then a larger one, then a smaller one. After each
    // SetBounds the minimum and maximum sizes both equal the new size, so the fixed size follows
    // program resizes in both directions.
    for (const QRect& r : {QRect(200, 150, 240, 120), QRect(210, 150, 300, 180), QRect(210, 160, 200, 90)}) {
        dialog->SetBounds(r.x(), r.y(), r.width(), r.height());
        Pump();
        EXPECT_EQ(w->geometry(), r);
        EXPECT_EQ(w->minimumSize(), r.size());
        EXPECT_EQ(w->maximumSize(), r.size());
    }
    // A sizeable form keeps the whole range and the window manager's usual frame.
    EXPECT_EQ(Native(Form)->minimumSize(), QSize(0, 0));
    // The maximum width of a sizeable form only has to be larger than 10000, not a particular
    // value.
    EXPECT_GT(Native(Form)->maximumSize().width(), 10000);
    EXPECT_FALSE(Native(Form)->flags().testFlag(Qt::CustomizeWindowHint));
}

// Painting happens in two stages. The control paints into the form's raster surface during message
// processing, which marks the surface dirty, and SyncWindows hands it to the native window and
// clears the mark.
TEST_F(BackendTest, PaintingReachesTheWindowAndLeavesNothingPending) {
    qtback::TQtSurface* s = qtback::WindowSurface(Form);
    ASSERT_NE(s, nullptr);
    // Invalidate only queues the painting; ProcessMessages runs it.
    Input->Invalidate();
    Application()->ProcessMessages();
    EXPECT_TRUE(s->Dirty()) << "the control painted into the form's raster";
    qtback::SyncWindows();
    EXPECT_FALSE(s->Dirty()) << "handed on to the native window";
}

TEST_F(BackendTest, CursorShapeIsShownOnTheWindows) {
    // Each model cursor constant maps to a Qt shape: crIBeam to IBeamCursor and crHourGlass to
    // WaitCursor. The windows show the new shape only after Pump.
    SetCursorShape(crIBeam);
    Pump();
    EXPECT_EQ(Native(Form)->cursor().shape(), Qt::IBeamCursor);
    SetCursorShape(crHourGlass);
    Pump();
    EXPECT_EQ(Native(Form)->cursor().shape(), Qt::WaitCursor);
}

TEST_F(BackendTest, ScreensAndWorkAreasComeFromQt) {
    // UpdateScreens refreshes the model's monitor list from Qt before it is read. The first
    // monitor must be the primary one, and Bounds takes x, y, width and height, as QRect gives
    // them.
    qtback::UpdateScreens();
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const TMonitor& m = Screen()->Monitors().front();
    const QRect g = primary->geometry(), a = primary->availableGeometry();
    EXPECT_TRUE(m.Primary);
    EXPECT_EQ(m.BoundsRect, Bounds(g.x(), g.y(), g.width(), g.height()));
    EXPECT_EQ(m.WorkareaRect, Bounds(a.x(), a.y(), a.width(), a.height()));
}

// A list that opens under the input control, holds the mouse, and closes on a click elsewhere.
class TDropDown : public TCustomControl {
    RTL_CLASS(TDropDown, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    // Each mouse-down is recorded as "x,y" in client coordinates.
    std::vector<std::string> Clicks;
    // Open gives the list a size of 120 by 80 at the given screen point and creates the handle
    // before showing it. SW_SHOWNA shows it without activating it, and the capture sends later
    // mouse input to the list, clicks outside it included.
    void Open(TPoint At) {
        SetBounds(At.X, At.Y, 120, 80);
        HandleNeeded();
        ShowWindow(SW_SHOWNA);
        SetCapture(Handle());
    }

protected:
    // The popup, tool-window and topmost styles are what the tests expect to turn into a frameless
    // ToolTip window that takes no focus.
    void CreateParams(TCreateParams& P) override {
        TCustomControl::CreateParams(P);
        P.Style = WS_POPUP | WS_BORDER;
        P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    }
    // WM_MOUSEACTIVATE is answered with MA_NOACTIVATE and is not passed on, so a click on the list
    // leaves the form active. WM_CANCELMODE closes a visible list and is then still passed on.
    void Dispatch(TMessage& M) override {
        if (M.Msg == WM_MOUSEACTIVATE) {
            M.Result = MA_NOACTIVATE;
            return;
        }
        if (M.Msg == WM_CANCELMODE && IsWindowVisible()) Close();
        TCustomControl::Dispatch(M);
    }
    // While the list holds the capture, clicks outside it also arrive here, with coordinates
    // outside the client rectangle, and any such click closes the list.
    void MouseDown(TMouseButton, TShiftState, int X, int Y) override {
        Clicks.push_back(std::to_string(X) + "," + std::to_string(Y));
        if (!GetClientRect().Contains(Point(X, Y))) Close();
    }
    // The capture is released only if this window still holds it. The list is then hidden, which
    // removes its native window.
    void Close() {
        if (GetCapture() == Handle()) ReleaseCapture();
        ShowWindow(SW_HIDE);
    }
};

class DropDownTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Drop = rtl::Create<TDropDown>(Form);
        Drop->SetParentWindow(Form->Handle());
        // Under is the screen point just below the input control's lower-left corner.
        Under = Input->ClientToScreen(Point(0, Input->Height()));
    }
    // Sends the press and the release straight to the native window, at local coordinates mapped
    // from the screen point, then pumps so the model handles them.
    void Click(QWindow* W, TPoint Screen) {
        const QPointF global(Screen.X, Screen.Y), local = W->mapFromGlobal(global);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W, &up);
        Pump();
    }
    TDropDown* Drop = nullptr;
    TPoint Under;
};

TEST_F(DropDownTest, OpensWhereTheModelPutsItWithoutTakingActivation) {
    Drop->Open(Under);
    Pump();
    QWindow* w = Native(Drop);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(Under.X, Under.Y, 120, 80));
    EXPECT_TRUE(w->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(w->flags().testFlag(Qt::FramelessWindowHint));
    // A ToolTip type puts the window where the program says, without a window manager placing it.
    EXPECT_EQ(w->type(), Qt::ToolTip) << "placed by us, not by a window manager";
    EXPECT_NE(QGuiApplication::focusWindow(), w);
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_TRUE(Input->Focused());
    // A click inside reaches it in its own client coordinates and keeps it open.
    Click(w, Point(Under.X + 5, Under.Y + 6));
    // A click at Under plus 5,6 arrives as 4,5 because the client area starts one pixel in, inside
    // the border.
    EXPECT_EQ(Drop->Clicks, (std::vector<std::string>{"4,5"}));
    EXPECT_NE(Native(Drop), nullptr);
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

TEST_F(DropDownTest, AClickOutsideClosesIt) {
    Drop->Open(Under);
    Pump();
    ASSERT_NE(Native(Drop), nullptr);
    // The click lands on the form's window, 5 pixels above the input control. The list holds the
    // capture, so it still sees the click outside its client area and closes, while the form stays
    // active and the input keeps focus.
    Click(Native(Form), Input->ClientToScreen(Point(50, -5)));
    EXPECT_FALSE(Drop->IsWindowVisible());
    EXPECT_EQ(Native(Drop), nullptr);
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_TRUE(Input->Focused());
}

TEST_F(DropDownTest, LosingTheUsersAttentionClosesIt) {
    Drop->Open(Under);
    Pump();
    ASSERT_NE(Native(Drop), nullptr);
    // Emitting focusWindowChanged with nullptr acts as though another application took the
    // keyboard. The list closes, the capture is released, no window stays active and the input
    // loses focus.
    emit qApp->focusWindowChanged(nullptr);  // another application took the keyboard
    Pump();
    EXPECT_EQ(Native(Drop), nullptr);
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(GetActiveWindow(), HWND(0));
    EXPECT_FALSE(Input->Focused());
    // Coming back activates the form, which gives the focus back to its control.
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Native(Form), &in);
    emit qApp->focusWindowChanged(Native(Form));
    Pump();
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_TRUE(Input->Focused());
}

TEST_F(BackendTest, LosingTheUsersAttentionClosesAMenu) {
    auto* menu = rtl::Create<TMainMenu>(Form);
    auto* file = rtl::Create<TMenuItem>(Form);
    file->SetCaption("File");
    menu->Items()->Add(file);
    auto* open = rtl::Create<TMenuItem>(Form);
    open->SetCaption("Open");
    file->Add(open);
    Pump();
    // Pressing and releasing F10 enters menu mode, and Down opens the File drop-down, which is
    // then the only window in the menu state.
    KeyInput(VK_F10, true);
    KeyInput(VK_F10, false);
    KeyInput(VK_DOWN, true);
    Pump();
    ASSERT_EQ(detail::MenuModeState().Windows.size(), 1u);
    TWinControl* drop = detail::MenuModeState().Windows.front();
    EXPECT_NE(Native(drop), nullptr);
    // Losing the user's attention ends menu mode and removes the drop-down's native window.
    emit qApp->focusWindowChanged(nullptr);
    Pump();
    EXPECT_FALSE(MenuActive());
    EXPECT_EQ(Native(drop), nullptr);
}

TEST_F(BackendTest, ClipboardRoundTripsTextAndARegisteredFormat) {
    const AnsiString text = rtl::UTF8ToAnsi(u8"Акт № 12");
    const TClipboardFormat rows = RegisterClipboardFormat("Velmorat Rows");
    // The payload holds zero bytes and bytes above 0x7F, to check that binary data is passed
    // unchanged.
    const rtl::TBytes payload = {0, 1, 2, 0xFF, 0x80};
    // The text and the registered format are set in one Open and Close batch.
    Clipboard()->Open();
    Clipboard()->SetAsText(text);
    Clipboard()->SetData(rows, payload);
    Clipboard()->Close();
    // Another program sees the text on the system clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(u8"Акт № 12"));
    // A second reader (as another instance would) finds both formats there.
    qtback::TQtClipboardStore reader;
    ASSERT_TRUE(reader.HasData(CF_UNICODETEXT));
    // Building a u16string from the pointer reads up to the first zero char16_t, so the data has
    // to end with a terminator.
    EXPECT_EQ(rtl::WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(reader.GetData(CF_UNICODETEXT).data()))),
              text);
    EXPECT_TRUE(reader.HasData(rows));
    EXPECT_EQ(reader.GetData(rows), payload);
    const auto formats = reader.Formats();
    EXPECT_NE(std::find(formats.begin(), formats.end(), rows), formats.end());
    // Text another program put is read through the model's conversions.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"Опись ☃"));
    // The snowman has no ANSI form: AsWideText keeps it, while AsText turns it into '?'.
    EXPECT_EQ(Clipboard()->AsWideText(), u"Опись ☃");
    EXPECT_EQ(Clipboard()->AsText(), rtl::UTF8ToAnsi(u8"Опись ?"));
    EXPECT_FALSE(Clipboard()->HasFormat(rows)) << "the other program's content replaced ours";
    // ... and offered as 1251 text when every character has a 1251 form.
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"Опись"));
    ASSERT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    // The CF_TEXT data ends with a terminating zero byte.
    EXPECT_EQ(Clipboard()->GetData(CF_TEXT), rtl::TBytes({0xCE, 0xEF, 0xE8, 0xF1, 0xFC, 0}));
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST_F(BackendTest, TextCopiedEarlierNeverComesBackAfterAnotherProgramCopies) {
    QClipboard* board = QGuiApplication::clipboard();
    const TClipboardFormat rows = RegisterClipboardFormat("Velmorat Rows");
    Clipboard()->SetAsText("ours");
    // Another program copies, then empties the clipboard: ours stays gone.
    board->setText("theirs");
    EXPECT_EQ(Clipboard()->AsText(), "theirs");
    // Once the other program empties the board, CF_TEXT is gone and AsText gives the empty string,
    // not the text copied earlier.
    board->clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "");
    // Putting one more format of ours does not bring the old text back with it.
    Clipboard()->SetData(rows, rtl::TBytes{1, 2});
    EXPECT_EQ(board->text(), "");
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_TRUE(Clipboard()->HasFormat(rows));
}

TEST_F(BackendTest, CsvAndRichTextTravelUnderTheirStandardTypes) {
    // The registered names "Csv" and "Rich Text Format" map to the MIME types text/csv and
    // text/rtf, in both directions.
    const TClipboardFormat csv = RegisterClipboardFormat("Csv"), rtf = RegisterClipboardFormat("Rich Text Format");
    Clipboard()->Open();
    Clipboard()->SetAsText("a\tb");
    // The lengths 5 and 9 are the byte counts of the strings, without their terminators.
    Clipboard()->SetBuffer(csv, "a;b\r\n", 5);
    Clipboard()->SetBuffer(rtf, "{\\rtf1 a}", 9);
    Clipboard()->Close();
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data("text/csv"), QByteArray("a;b\r\n"));
    EXPECT_EQ(m->data("text/rtf"), QByteArray("{\\rtf1 a}"));
    // What another program offers under those types is read as the registered formats.
    auto* other = new QMimeData;
    other->setData("text/csv", "x;y");
    other->setData("text/rtf", "{\\rtf1 x}");
    // QClipboard::setMimeData takes ownership of the data it is given.
    QGuiApplication::clipboard()->setMimeData(other);
    ASSERT_TRUE(Clipboard()->HasFormat(csv));
    EXPECT_EQ(Clipboard()->GetData(csv), rtl::TBytes({'x', ';', 'y'}));
    // A fresh store, reading the system clipboard, also lists the rich-text format.
    const auto formats = qtback::TQtClipboardStore().Formats();
    EXPECT_NE(std::find(formats.begin(), formats.end(), rtf), formats.end());
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

TEST_F(BackendTest, TheProgramsOwnCursorsAreShownFromTheirResource) {
    RegisterCursorResource(
        HInstance, "ARROWCUR",
        [](TBitmap& B) {
            B.SetSize(8, 8);
            B.Canvas()->Brush()->SetColor(clWhite);
            B.Canvas()->FillRect(Rect(0, 0, 8, 8));
            B.Canvas()->Brush()->SetColor(clBlack);
            B.Canvas()->FillRect(Rect(0, 0, 4, 4));
        },
        Point(1, 2));
    // Cursor index 5 is bound to the registered resource name.
    Screen()->SetCursors(5, "ARROWCUR");
    SetCursorShape(5);
    Pump();
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w->cursor().hotSpot(), QPoint(1, 2));
    const QImage image = w->cursor().pixmap().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    // Pixel 7,7 is white and must read as fully transparent, while the black pixel 0,0 stays
    // opaque.
    EXPECT_EQ(qAlpha(image.pixel(7, 7)), 0) << "the transparent colour is see-through";
    SetCursorShape(crDefault);
    Pump();
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    RegisterCursorResource(HInstance, "ARROWCUR", nullptr, {});
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

// A window moved by the user takes no open list along: the list closes.
TEST_F(BackendTest, MovingTheFormClosesItsComboBoxList) {
    auto* combo = rtl::Create<TComboBox>(Form);
    combo->SetParent(Form);
    combo->SetBounds(10, 60, 150, 24);
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("a");
    combo->SetFocus();
    combo->SetDroppedDown(true);
    Pump();
    ASSERT_NE(Native(combo->DropDownList()), nullptr);
    // The native window is moved as if by the user, 40 to the right and 30 down. The form starts
    // at Left 100, so it must end at 140, and the list closes while the combo keeps focus.
    Native(Form)->setPosition(Form->Left() + 40, Form->Top() + 30);
    Pump();
    EXPECT_EQ(Form->Left(), 140);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(combo->Focused());
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

TEST(OpenDialogPresenter, TheBackendInstallsTheDesktopDialogUnlessAScriptIsThere) {
    // The test starts from no backend and no presenter. Install sets the desktop presenter only
    // when no presenter is set, and Uninstall removes only the presenter it set.
    qtback::Uninstall();
    ui::TOpenDialog::SetPresenter(nullptr);
    qtback::Install();
    EXPECT_TRUE(ui::TOpenDialog::HasPresenter());
    qtback::Uninstall();
    EXPECT_FALSE(ui::TOpenDialog::HasPresenter());
    bool scripted = false;
    ui::TOpenDialog::SetPresenter([&](ui::TOpenDialog&) { return scripted = true; });
    qtback::Install();
    ui::TOpenDialog d(nullptr);
    d.Execute();
    EXPECT_TRUE(scripted);
    qtback::Uninstall();
    EXPECT_TRUE(ui::TOpenDialog::HasPresenter()) << "the script is not the backend's to remove";
    ui::TOpenDialog::SetPresenter(nullptr);
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

TEST_F(BackendTest, ConstraintsLimitTheNativeWindow) {
    Form->Constraints()->SetMinWidth(250);
    Form->Constraints()->SetMaxHeight(400);
    Pump();
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    // The minimum height was not set, so it stays 0.
    EXPECT_EQ(w->minimumSize(), QSize(250, 0));
    EXPECT_EQ(w->maximumSize().height(), 400);
}

// Minimising goes both ways: the form's state reaches the window, the window system's reaches the
// form, and the normal place is kept.
TEST_F(BackendTest, MinimisingReachesTheWindowAndComesBack) {
    const TRect normal = Form->BoundsRect();
    Form->SetWindowState(wsMinimized);
    Pump();
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowStates().testFlag(Qt::WindowMinimized));
    Form->SetWindowState(wsNormal);
    Pump();
    EXPECT_FALSE(w->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_EQ(Form->BoundsRect(), normal);
    // The window system's side: a minimised native window makes the form minimised, and going back
    // to the normal state restores the normal bounds.
    w->setWindowStates(Qt::WindowMinimized);
    Pump();
    EXPECT_EQ(Form->WindowState(), wsMinimized);
    w->setWindowStates(Qt::WindowNoState);
    Pump();
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_EQ(Form->BoundsRect(), normal);
}

// A form shown modally is a dialog of the window it was shown from, for the window manager: kept
// above it, marked modal, with no minimise button, and no maximise button unless it may be
// resized. Shown again without a modal loop it is an ordinary window once more.
TEST_F(BackendTest, AModalFormIsADialogOfTheWindowThatShowedIt) {
    const struct {
        TFormBorderStyle Border;
        bool Maximise;
    } cases[] = {
        {TFormBorderStyle::bsDialog, false}, {TFormBorderStyle::bsSingle, false}, {TFormBorderStyle::bsSizeable, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Border));
        rtl::TOwnedPtr<TForm> card(rtl::Create<TForm>(nullptr));
        card->SetBorderStyle(c.Border);
        card->SetBounds(150, 120, 200, 100);
        Form->SetFocus();
        Pump();
        Qt::WindowFlags seen;
        QWindow* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool looked = false;
        // ShowModal runs its own loop, so the window is inspected from OnIdle inside that loop: it
        // syncs the windows, records the flags, the transient parent and the modality, and then
        // ends the loop with mrOk.
        Application()->OnIdle = [&](TObject*, bool& Done) {
            qtback::SyncWindows();
            if (QWindow* w = Native(card.get())) {
                seen = w->flags();
                parent = w->transientParent();
                modality = w->modality();
                looked = true;
            }
            // The modal result is set even when the window is not there yet, so the loop always
            // ends. The looked flag then shows whether the window was actually seen.
            card->SetModalResult(mrOk);
            Done = false;
        };
        EXPECT_EQ(card->ShowModal(), mrOk);
        // The handler is cleared before the ASSERT, so a failed assertion cannot leave it
        // installed while it still refers to this iteration's locals.
        Application()->OnIdle = nullptr;
        ASSERT_TRUE(looked);
        EXPECT_EQ(seen & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_EQ(parent, Native(Form));
        EXPECT_NE(modality, Qt::NonModal);
        EXPECT_FALSE(seen.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(seen.testFlag(Qt::WindowMaximizeButtonHint), c.Maximise);
        EXPECT_TRUE(seen.testFlag(Qt::WindowCloseButtonHint));

        // Shown again without a modal loop, the card must lose its dialog type, its parent and its
        // modality.
        card->Show();
        Pump();
        QWindow* plain = Native(card.get());
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->flags() & Qt::WindowType_Mask, Qt::Window);
        EXPECT_EQ(plain->transientParent(), nullptr);
        EXPECT_EQ(plain->modality(), Qt::NonModal);
        card->Hide();
        Pump();
    }
}

}  // namespace
}  // namespace qttest
