#include "framework/qt/QtBackend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>

#include "framework/qt/QtClipboard.h"
#include "framework/qt/QtInput.h"
#include "framework/qt/QtSurface.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/rtl/Timers.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"

namespace qtback {

namespace {

class TWindowSurface;

struct TBackendState {
    bool Installed = false;
    std::map<const ui::TWinControl*, TWindowSurface*> Surfaces;
    std::unique_ptr<QTimer> WakeTimer;
    std::vector<QMetaObject::Connection> Connections;
    bool Deactivated = false;
    std::unique_ptr<TQtSurface> Measurer;
    bool OwnOpenPresenter = false;
    std::unique_ptr<QTranslator> Translator;
    // Qt's default locale before Install made it Russian.
    std::optional<QLocale> PreviousLocale;
};

TBackendState& State() {
    static TBackendState s;
    return s;
}

// A top-level window's raster; the native window lives and dies with it.
class TWindowSurface : public TQtSurface {
public:
    explicit TWindowSurface(ui::TWinControl* Control)
        : TQtSurface(Control->Width(), Control->Height()), FControl(Control) {
        State().Surfaces[Control] = this;
    }
    ~TWindowSurface() override {
        Window.reset();
        auto& m = State().Surfaces;
        auto it = m.find(FControl);
        if (it != m.end() && it->second == this) m.erase(it);
    }
    ui::TWinControl* Control() const noexcept { return FControl; }
    std::unique_ptr<TNativeWindow> Window;

private:
    ui::TWinControl* FControl;
};

Qt::CursorShape CursorShapeOf(ui::TCursor C) {
    switch (C) {
        case ui::crNone: return Qt::BlankCursor;
        case ui::crCross: return Qt::CrossCursor;
        case ui::crIBeam: return Qt::IBeamCursor;
        case ui::crSizeNESW: return Qt::SizeBDiagCursor;
        case ui::crSizeNS: return Qt::SizeVerCursor;
        case ui::crSizeNWSE: return Qt::SizeFDiagCursor;
        case ui::crSizeWE: return Qt::SizeHorCursor;
        case ui::crUpArrow: return Qt::UpArrowCursor;
        case ui::crHourGlass:
        case ui::crSQLWait: return Qt::WaitCursor;
        case ui::crDrag:
        case ui::crMultiDrag: return Qt::DragCopyCursor;
        case ui::crNoDrop:
        case ui::crNo: return Qt::ForbiddenCursor;
        case ui::crHSplit: return Qt::SplitHCursor;
        case ui::crVSplit: return Qt::SplitVCursor;
        case ui::crAppStart: return Qt::BusyCursor;
        case ui::crHelp: return Qt::WhatsThisCursor;
        case ui::crHandPoint: return Qt::PointingHandCursor;
        case ui::crSizeAll: return Qt::SizeAllCursor;
        default: return Qt::ArrowCursor;
    }
}

// Qt's "no limit" for a window's size.
constexpr int MaxWindowSize = (1 << 24) - 1;

// The program's own cursors (a number the screen maps to a cursor resource), made once.
std::optional<QCursor> CustomCursor(ui::TCursor C) {
    static std::map<ui::TCursor, std::pair<ui::AnsiString, QCursor>> made;
    const ui::AnsiString name = ui::Screen()->Cursors(C);
    if (name.empty()) return std::nullopt;
    auto it = made.find(C);
    if (it != made.end() && it->second.first == name) return it->second.second;
    ui::TBitmap bitmap;
    ui::TPoint hot;
    if (!ui::LoadCursorResource(&bitmap, hot, ui::HInstance, name) || bitmap.Empty()) return std::nullopt;
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    const ui::TColorRef clear = ui::ColorToRGB(bitmap.TransparentColor());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* from = bitmap.Surface().ScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t rgb = from[x] & 0xFFFFFF;  // $00RRGGBB
            const ui::TColorRef asColor = ui::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
            to[x] = asColor == clear ? qRgba(0, 0, 0, 0) : (0xFF000000u | rgb);
        }
    }
    QCursor cursor(QPixmap::fromImage(image), hot.X, hot.Y);
    made[C] = {name, cursor};
    return cursor;
}

ui::TPoint ScreenPoint(const QPointF& P) { return ui::Point(int(std::floor(P.x())), int(std::floor(P.y()))); }

// The model keeps its own key state; bring the modifiers in line with what Qt says is held.
void SyncModifiers(Qt::KeyboardModifiers M) {
    const struct {
        Qt::KeyboardModifier Flag;
        int Key;
    } mods[] = {
        {Qt::ShiftModifier, ui::VK_SHIFT}, {Qt::ControlModifier, ui::VK_CONTROL}, {Qt::AltModifier, ui::VK_MENU}};
    for (const auto& m : mods) {
        const bool down = M.testFlag(m.Flag);
        if ((ui::GetKeyState(m.Key) < 0) != down) ui::SetKeyState(m.Key, down);
    }
}

// Whatever the mouse or the focused control was doing stops when the application loses the
// user's attention (a drop-down or a menu closes).
void CancelModes() {
    ui::EndMenu();
    if (ui::HWND capture = ui::GetCapture()) ui::SendMessage(capture, ui::WM_CANCELMODE);
    ui::ReleaseCapture();
    if (ui::HWND focus = ui::GetFocus()) ui::SendMessage(focus, ui::WM_CANCELMODE);
}

template <class F>
void Guarded(F&& Fn) {
    // Exceptions must not cross Qt's event delivery; the application shows them.
    try {
        Fn();
    } catch (...) {
        ui::Application()->HandleException(nullptr);
    }
}

// Another application took the keyboard: as the window system does, the active window is told it
// is inactive and the focus leaves (drop-downs close); coming back activates the window again,
// which puts the focus back on its control.
void FocusWindowChanged(QWindow* Now) {
    auto& s = State();
    if (Now == nullptr) {
        if (!s.Deactivated && ui::GetActiveWindow()) {
            s.Deactivated = true;
            Guarded([] {
                CancelModes();
                ui::SetActiveWindow(0);
                ui::SetFocus(0);
            });
        }
        return;
    }
    s.Deactivated = false;
}

}  // namespace

bool IsDropDown(const ui::TWinControl* Control) {
    return (Control->WindowStyle() & ui::WS_POPUP) && !dynamic_cast<const ui::TCustomForm*>(Control);
}

namespace {

// A form without a sizing frame: its user may not resize it.
bool IsFixedSize(const ui::TWinControl* Control) {
    const auto* form = dynamic_cast<const ui::TCustomForm*>(Control);
    if (!form) return false;
    const ui::TFormBorderStyle b = form->BorderStyle();
    return b != ui::TFormBorderStyle::bsSizeable && b != ui::TFormBorderStyle::bsSizeToolWin;
}

}  // namespace

namespace {

// The form a modal form was shown from, when it is shown.
QWindow* ModalOwnerWindow(const ui::TWinControl* Control) {
    const auto* form = dynamic_cast<const ui::TCustomForm*>(Control);
    if (!form || !form->FormState().Contains(ui::fsModal) || !form->ModalOwner()) return nullptr;
    const ui::TWinControl* owner = ui::FindControl(form->ModalOwner());
    return owner && owner != Control ? NativeWindow(owner) : nullptr;
}

// What the window manager is told the window is. A drop-down is placed by us, above the others,
// never taking the keyboard from the form it serves. A modal form is a dialog kept above the
// window it was shown from, with no minimise button (it would hide alone and leave its owner
// dead) and no maximise button unless it may be resized. A fixed-size form tells the window
// manager its size is fixed: no maximise button, no resize handle or grips.
Qt::WindowFlags FormFlagsFor(const ui::TWinControl* Control, bool Modal) {
    const bool fixed = IsFixedSize(Control);
    if (fixed && static_cast<const ui::TCustomForm*>(Control)->BorderStyle() == ui::TFormBorderStyle::bsNone)
        return (Modal ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
    if (!fixed && !Modal) return Qt::Window;
    Qt::WindowFlags f = (Modal ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!fixed) f |= Qt::WindowMaximizeButtonHint;
    if (!Modal && static_cast<const ui::TCustomForm*>(Control)->BorderStyle() == ui::TFormBorderStyle::bsSingle)
        f |= Qt::WindowMinimizeButtonHint;
    return f;
}

// A form kept on top is kept there by the window manager as well.
Qt::WindowFlags FlagsFor(const ui::TWinControl* Control, bool Modal) {
    if (IsDropDown(Control))
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
    Qt::WindowFlags f = FormFlagsFor(Control, Modal);
    if (Control->WindowExStyle() & ui::WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

}  // namespace

bool TNativeWindow::ApplyKind(bool Check) {
    const auto* form = dynamic_cast<const ui::TCustomForm*>(FControl);
    const bool modal = form && form->FormState().Contains(ui::fsModal);
    const Qt::WindowFlags f = FlagsFor(FControl, modal);
    QWindow* owner = modal ? ModalOwnerWindow(FControl) : nullptr;
    // Window-modal: Qt then blocks only the owner's chain, never our drop-downs, and the window
    // manager is told the dialog is modal.
    const Qt::WindowModality modality = modal ? Qt::WindowModal : Qt::NonModal;
    const bool same = flags() == f && transientParent() == owner && this->modality() == modality;
    if (Check || same) return same;
    setFlags(f);
    setTransientParent(owner);
    setModality(modality);
    return true;
}

TNativeWindow::TNativeWindow(ui::TWinControl* Control, TQtSurface* Surface) : FControl(Control), FSurface(Surface) {
    ApplyKind();
    // The window system minimised or restored the window: the form's state follows.
    connect(this, &QWindow::windowStateChanged, this, [this](Qt::WindowState) {
        auto* form = dynamic_cast<ui::TCustomForm*>(FControl);
        if (!form || FSyncing) return;
        const bool minimized = windowStates().testFlag(Qt::WindowMinimized);
        if (minimized != (form->WindowState() == ui::wsMinimized))
            Guarded([&] { form->SetWindowState(minimized ? ui::wsMinimized : ui::wsNormal); });
    });
}

void TNativeWindow::paintEvent(QPaintEvent* Event) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& img = FSurface->Image();
    for (const QRect& r : Event->region()) {
        if (img.isNull())
            p.fillRect(r, Qt::white);
        else
            p.drawImage(r, img, r);
    }
}

bool TNativeWindow::event(QEvent* Event) {
    switch (Event->type()) {
        case QEvent::Close:
            // The model decides whether the window closes.
            Event->ignore();
            if (FControl->HandleAllocated()) ui::PostMessage(FControl->Handle(), ui::WM_CLOSE, 0, 0);
            return true;
        case QEvent::Leave:
            Guarded([] {
                const QPoint p = QCursor::pos();
                ui::MouseInput(ui::WM_MOUSEMOVE, ui::Point(p.x(), p.y()));
            });
            break;
        case QEvent::InputMethodQuery: {
            auto* q = static_cast<QInputMethodQueryEvent*>(Event);
            if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, true);
            q->accept();
            return true;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(Event);
            const std::string chars = AnsiOfText(im->commitString());
            Guarded([&] {
                for (char c : chars) ui::CharInput(c);
            });
            im->accept();
            return true;
        }
        default: break;
    }
    return QRasterWindow::event(Event);
}

void TNativeWindow::mousePressEvent(QMouseEvent* Event) {
    const unsigned msg = ButtonMessage(Event->button(), true);
    if (!msg) return;
    FPressed |= Event->button();
    SyncModifiers(Event->modifiers());
    Guarded([&] { ui::MouseInput(msg, ScreenPoint(Event->globalPosition())); });
}

void TNativeWindow::mouseReleaseEvent(QMouseEvent* Event) {
    const unsigned msg = ButtonMessage(Event->button(), false);
    if (!msg) return;
    FPressed &= ~Event->button();
    SyncModifiers(Event->modifiers());
    Guarded([&] { ui::MouseInput(msg, ScreenPoint(Event->globalPosition())); });
}

// The model tells double clicks from presses by itself, from the second press. Qt follows that
// press with a double-click event, which must not count as a third click; a double-click that
// comes in place of the second press stands for it.
void TNativeWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (FPressed.testFlag(Event->button())) return;
    mousePressEvent(Event);
}

void TNativeWindow::mouseMoveEvent(QMouseEvent* Event) {
    SyncModifiers(Event->modifiers());
    Guarded([&] { ui::MouseInput(ui::WM_MOUSEMOVE, ScreenPoint(Event->globalPosition())); });
}

void TNativeWindow::wheelEvent(QWheelEvent* Event) {
    const int delta = Event->angleDelta().y();
    if (delta == 0) return;
    SyncModifiers(Event->modifiers());
    Guarded([&] { ui::MouseWheelInput(delta, ScreenPoint(Event->globalPosition())); });
}

void TNativeWindow::keyPressEvent(QKeyEvent* Event) {
    const uint16_t vk = VirtualKeyOf(Event->key(), Event->modifiers());
    // Backtab is Shift+Tab even when X does not report the Shift with it; the stroke is stamped
    // with Shift held, and the key state goes back to what the keyboard holds after it.
    const bool backtab = Event->key() == Qt::Key_Backtab;
    const Qt::KeyboardModifiers mods = Event->modifiers() | (backtab ? Qt::ShiftModifier : Qt::NoModifier);
    if (vk != ui::VK_SHIFT && vk != ui::VK_CONTROL && vk != ui::VK_MENU) SyncModifiers(mods);
    const std::string chars = CharsOfKey(vk, Event->text(), mods);
    // AltGr is Ctrl with Alt to the model, as on the platform: it types and never enters the menu.
    if (Event->key() == Qt::Key_AltGr) ui::SetKeyState(ui::VK_CONTROL, true);
    Guarded([&] {
        // A dead key has no key of ours and no character: the composed character follows.
        if (vk) ui::KeyInput(vk, true, mods.testFlag(Qt::AltModifier));
        for (char c : chars) ui::CharInput(c);
    });
    if (backtab) SyncModifiers(Event->modifiers());
}

void TNativeWindow::keyReleaseEvent(QKeyEvent* Event) {
    // Auto-repeat arrives as release/press pairs; the model wants repeated presses only.
    if (Event->isAutoRepeat()) return;
    const uint16_t vk = VirtualKeyOf(Event->key(), Event->modifiers());
    if (!vk) return;
    const bool altGr = Event->key() == Qt::Key_AltGr;
    if (altGr) ui::SetKeyState(ui::VK_CONTROL, true);
    Guarded([&] { ui::KeyInput(vk, false, Event->modifiers().testFlag(Qt::AltModifier)); });
    if (altGr) SyncModifiers(Event->modifiers());
}

namespace {
// The native window of the modal form shown last and still up.
QWindow* TopModalWindow() {
    const auto& tops = ui::detail::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const auto* form = dynamic_cast<const ui::TCustomForm*>(*it);
        if (form && form->FormState().Contains(ui::fsModal) && form->IsWindowVisible() && form->IsWindowEnabled())
            if (QWindow* w = NativeWindow(form)) return w;
    }
    return nullptr;
}
}  // namespace

void TNativeWindow::focusInEvent(QFocusEvent*) {
    if (!FControl->HandleAllocated() || IsDropDown(FControl)) return;
    Guarded([&] {
        if (ui::GetActiveWindow() == FControl->Handle()) return;
        if (auto* form = dynamic_cast<ui::TCustomForm*>(FControl)) {
            if (form->IsWindowEnabled())
                ui::SetActiveWindow(form->Handle());
            else if (QWindow* modal = TopModalWindow())
                // A window shut by a modal form hands the keyboard to that form, as the platform
                // activates the dialog of a clicked owner: keys never go to a window that ignores them.
                modal->requestActivate();
        } else {
            ui::SetActiveWindow(FControl->Handle());
        }
    });
}

void TNativeWindow::focusOutEvent(QFocusEvent*) {}

void TNativeWindow::moveEvent(QMoveEvent*) {
    if (FSyncing || !FControl->HandleAllocated() || !isVisible()) return;
    const QRect g = geometry();
    if (g.x() == FControl->Left() && g.y() == FControl->Top()) return;
    Guarded([&] {
        // The user moves the window: as when a move starts on the platform, modes end (an open
        // drop-down closes rather than stay behind).
        CancelModes();
        FControl->SetBounds(g.x(), g.y(), FControl->Width(), FControl->Height());
    });
    FPlaced = QRect(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

void TNativeWindow::resizeEvent(QResizeEvent*) {
    if (FSyncing || !FControl->HandleAllocated() || !isVisible()) return;
    const QRect g = geometry();
    if (g.width() == FControl->Width() && g.height() == FControl->Height()) return;
    Guarded([&] { FControl->SetBounds(FControl->Left(), FControl->Top(), g.width(), g.height()); });
    FPlaced = QRect(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

// ---------------------------------------------------------------------------------------------

void UpdateScreens() {
    std::vector<ui::TMonitor> monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&](QScreen* s) {
        const QRect g = s->geometry(), a = s->availableGeometry();
        ui::TMonitor m;
        m.BoundsRect = ui::Bounds(g.x(), g.y(), g.width(), g.height());
        m.WorkareaRect = ui::Bounds(a.x(), a.y(), a.width(), a.height());
        m.Primary = s == primary;
        monitors.push_back(m);
    };
    if (primary) add(primary);
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) add(s);
    if (!monitors.empty()) ui::Screen()->SetMonitors(std::move(monitors));
}

void SyncWindows() {
    auto& st = State();
    const Qt::CursorShape shape = CursorShapeOf(ui::GetCursorShape());
    // Windows raised last in the model are raised last here too.
    std::vector<TWindowSurface*> order;
    for (auto& [control, surface] : st.Surfaces) order.push_back(surface);
    const auto& tops = ui::detail::TopLevelWindows();
    std::stable_sort(order.begin(), order.end(), [&](TWindowSurface* a, TWindowSurface* b) {
        auto ia = std::find(tops.begin(), tops.end(), a->Control());
        auto ib = std::find(tops.begin(), tops.end(), b->Control());
        return ia < ib;
    });
    for (TWindowSurface* s : order) {
        ui::TWinControl* c = s->Control();
        const bool visible = c->HandleAllocated() && c->IsWindowVisible();
        if (!visible) {
            if (s->Window && s->Window->isVisible()) s->Window->hide();
            continue;
        }
        if (!s->Window) s->Window = std::make_unique<TNativeWindow>(c, s);
        TNativeWindow& w = *s->Window;
        rtl::TScopedValue syncing(w.FSyncing, true);
        const ui::TRect r = c->BoundsRect();
        const QRect g(r.Left, r.Top, std::max(r.Width(), 1), std::max(r.Height(), 1));
        // The limits go first: Qt holds a new geometry to the old ones. Only a sizeable form's
        // user may resize it, and the window manager leaves out the handles of a fixed size.
        const ui::TSizeConstraints& k = *c->Constraints();
        const bool sizeable = !IsFixedSize(c);
        const QSize least = sizeable ? QSize(k.MinWidth(), k.MinHeight()) : g.size();
        const QSize most = sizeable ? QSize(k.MaxWidth() > 0 ? k.MaxWidth() : MaxWindowSize,
                                            k.MaxHeight() > 0 ? k.MaxHeight() : MaxWindowSize)
                                    : g.size();
        if (w.minimumSize() != least || w.maximumSize() != most) {
            // Widened both ways first, so that neither new limit is refused against the other.
            w.setMinimumSize(QSize(0, 0));
            w.setMaximumSize(QSize(MaxWindowSize, MaxWindowSize));
            w.setMinimumSize(least);
            w.setMaximumSize(most);
        }
        // Only changes made in the model go out: a size the window system just gave stays.
        if (g != w.FPlaced) {
            w.FPlaced = g;
            if (w.geometry() != g) w.setGeometry(g);
        }
        if (auto* form = dynamic_cast<ui::TCustomForm*>(c)) {
            const bool minimized = form->WindowState() == ui::wsMinimized;
            if (minimized != w.windowStates().testFlag(Qt::WindowMinimized))
                w.setWindowStates(minimized ? Qt::WindowMinimized : Qt::WindowNoState);
        }
        const QString title = AnsiToQString(c->Caption());
        if (w.title() != title) w.setTitle(title);
        if (w.FShownCursor != ui::GetCursorShape()) {
            w.FShownCursor = ui::GetCursorShape();
            const std::optional<QCursor> custom = CustomCursor(w.FShownCursor);
            w.setCursor(custom ? *custom : QCursor(shape));
        }
        // The window manager reads the window's kind when the window is mapped: a form that went
        // modal (or back) between two rounds is mapped again.
        if (w.isVisible() && !w.ApplyKind(true)) w.hide();
        if (!w.isVisible()) {
            w.ApplyKind();
            w.show();
            if (!IsDropDown(c) && ui::GetActiveWindow() == c->Handle()) w.requestActivate();
            s->TakeDirty();
            w.update();
        } else if (s->Dirty()) {
            w.update(s->TakeDirty());
        }
    }
}

QWindow* NativeWindow(const ui::TWinControl* Control) {
    auto& m = State().Surfaces;
    auto it = m.find(Control);
    if (it == m.end() || !it->second->Window || !it->second->Window->isVisible()) return nullptr;
    return it->second->Window.get();
}

TQtSurface* WindowSurface(const ui::TWinControl* Control) {
    auto& m = State().Surfaces;
    auto it = m.find(Control);
    return it == m.end() ? nullptr : it->second;
}

void PumpEvents(bool MayBlock) {
    auto& st = State();
    SyncWindows();
    if (MayBlock) {
        if (auto next = rtl::TimerService().TimeToNextTimer()) {
            if (*next == 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return;
            }
            if (!st.WakeTimer) {
                st.WakeTimer = std::make_unique<QTimer>();
                st.WakeTimer->setSingleShot(true);
            }
            st.WakeTimer->start(int(std::min<uint64_t>(*next, 1000 * 60)));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (st.WakeTimer) st.WakeTimer->stop();
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void PreparePlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void Install() {
    auto& st = State();
    if (st.Installed) return;
    if (!QGuiApplication::instance())
        throw rtl::EInvalidOperation("The display backend needs a running Qt application");
    st.Installed = true;
    ui::SetSurfaceFactory([](ui::TWinControl* Window) -> std::unique_ptr<ui::TSurface> {
        return std::make_unique<TWindowSurface>(Window);
    });
    InstallRasterFactory();
    st.Measurer = std::make_unique<TQtSurface>(1, 1);
    ui::SetTextMeasureSurface(st.Measurer.get());
    ui::SetCharSlopeSource(CharSlopeOf);
    ui::SetClipboardStore(std::make_unique<TQtClipboardStore>());
    ui::SetMessageBeepHandler([](ui::UINT) { QApplication::beep(); });
    ui::SetPrimarySelectionHandler([](const rtl::AnsiString& Text) {
        QClipboard* c = QGuiApplication::clipboard();
        if (c->supportsSelection()) c->setText(AnsiToQString(Text), QClipboard::Selection);
    });
    UpdateScreens();
    auto* app = static_cast<QGuiApplication*>(QGuiApplication::instance());
    st.Connections.push_back(QObject::connect(app, &QGuiApplication::screenAdded, [](QScreen*) { UpdateScreens(); }));
    st.Connections.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, [](QScreen*) { UpdateScreens(); }));
    st.Connections.push_back(QObject::connect(app, &QGuiApplication::focusWindowChanged, FocusWindowChanged));
    ui::Application()->WaitHandler = [] { PumpEvents(true); };
    // With widgets at hand the file-open dialog is the desktop's; a presenter already installed
    // (a test's script) stays.
    if (qobject_cast<QApplication*>(app) && !ui::TOpenDialog::HasPresenter()) {
        ui::TOpenDialog::SetPresenter([](ui::TOpenDialog& Dialog) {
            rtl::AnsiString name;
            if (!OpenFileDialog(name, Dialog.Title(), Dialog.Filter(), Dialog.InitialDir())) return false;
            Dialog.SetFileName(name);
            return true;
        });
        st.OwnOpenPresenter = true;
    }
    if (qobject_cast<QApplication*>(app)) {
        // What Qt words through the locale rather than its translations (the kinds of files in
        // the file dialog) reads Russian too, whatever the system's locale is.
        st.PreviousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        auto t = std::make_unique<QTranslator>();
        if (t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(t.get()))
            st.Translator = std::move(t);
    }
}

bool RussianTranslationsLoaded() { return State().Translator != nullptr; }

void Uninstall() {
    auto& st = State();
    if (!st.Installed) return;
    for (auto& c : st.Connections) QObject::disconnect(c);
    st.Connections.clear();
    for (auto& [control, surface] : st.Surfaces) surface->Window.reset();
    st.WakeTimer.reset();
    ui::SetSurfaceFactory({});
    ui::SetRasterFactory({});
    ui::SetTextMeasureSurface(nullptr);
    ui::SetCharSlopeSource({});
    st.Measurer.reset();
    ui::SetClipboardStore(std::make_unique<ui::TMemoryClipboardStore>());
    ui::SetMessageBeepHandler({});
    ui::SetPrimarySelectionHandler({});
    ui::Application()->WaitHandler = nullptr;
    if (st.OwnOpenPresenter) ui::TOpenDialog::SetPresenter(nullptr);
    if (st.Translator) QCoreApplication::removeTranslator(st.Translator.get());
    st.Translator.reset();
    if (st.PreviousLocale) QLocale::setDefault(*st.PreviousLocale);
    st.PreviousLocale.reset();
    st.OwnOpenPresenter = false;
    st.Installed = false;
}

bool Installed() { return State().Installed; }

}  // namespace qtback
