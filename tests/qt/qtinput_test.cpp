// Qt input arrives as the model's messages: keys and their 1251 characters, mouse, wheel, close.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "qtbackend_fixture.h"
#include "framework/qt/QtInput.h"
#include "framework/rtl/Text.h"
#include "framework/ui/StdCtrls.h"

namespace qttest {
namespace {

// One key event to send; its fields are passed to the QKeyEvent constructor in this order, and an
// empty Text means the stroke carries no character.
struct TKey {
    QEvent::Type Type;
    int Key;
    Qt::KeyboardModifiers Mods;
    QString Text;
    bool AutoRepeat = false;
};
// Builds a key press; Rep marks it as an auto-repeated press, which the log shows with "+r".
TKey Press(int K, QString T = {}, Qt::KeyboardModifiers M = Qt::NoModifier, bool Rep = false) {
    return {QEvent::KeyPress, K, M, T, Rep};
}
// Builds a key release; auto-repeat releases are built with Rep set, and the expected logs show
// none of them.
TKey Release(int K, QString T = {}, Qt::KeyboardModifiers M = Qt::NoModifier, bool Rep = false) {
    return {QEvent::KeyRelease, K, M, T, Rep};
}

// Events are sent in order to the form's window, and Expected is compared with Input->Joined()
// once they are handled; Name becomes the test's name through the lambda closing
// INSTANTIATE_TEST_SUITE_P.
struct TKeyCase {
    const char* Name;
    std::vector<TKey> Events;
    const char* Expected;
};

// Runs ArrivesAsKeyAndCharacterMessages once for each TKeyCase, on the form the BackendTest
// fixture provides.
class KeyInput : public BackendTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyInput, ArrivesAsKeyAndCharacterMessages) {
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    // Cleared so that only messages from this case's events are compared.
    Input->Log.clear();
    for (const TKey& k : GetParam().Events) {
        QKeyEvent e(k.Type, k.Key, k.Mods, k.Text, k.AutoRepeat);
        QCoreApplication::sendEvent(w, &e);
    }
    // Pump runs before the log is read, so anything the events left to be handled later is in it.
    Pump();
    EXPECT_EQ(Input->Joined(), GetParam().Expected);
}

const QString ef = QString::fromUtf8(u8"ф"), EF = QString::fromUtf8(u8"Ф"), es = QString::fromUtf8(u8"с");
// Qt key codes for the Cyrillic letters Ф, С and Х, which are their Unicode code points; the
// expected logs show them as the Latin keys they share a place with.
constexpr int KeyEf = 0x0424, KeyEs = 0x0421, KeyHa = 0x0425;
const auto Shift = Qt::ShiftModifier;
const auto Ctrl = Qt::ControlModifier;
const auto Alt = Qt::AltModifier;

// Each expected log reads "down:" and "up:" with a virtual key, and "char:" with a 1251 code, all
// in hex. For example ф is "down:41 char:F4 up:41": the key of Latin A and ф's 1251 code. Ctrl+С
// logs key 43 and control character 03 whatever the layout, a key with no 1251 character logs
// nothing, and auto-repeat releases are dropped, so only the presses repeat.
INSTANTIATE_TEST_SUITE_P(
    Qt, KeyInput,
    ::testing::Values(
        TKeyCase{"RussianLetterIsTheLatinKeyWithItsCyrillicCharacter",
                 {Press(KeyEf, ef), Release(KeyEf, ef)},
                 "down:41 char:F4 up:41"},
        TKeyCase{"ShiftGivesTheCapital",
                 {Press(Qt::Key_Shift, {}, Shift), Press(KeyEf, EF, Shift), Release(KeyEf, EF, Shift),
                  Release(Qt::Key_Shift)},
                 "down:10 down:41 char:D4 up:41 up:10"},
        TKeyCase{"RussianLayoutPunctuationKeys",
                 {Press(KeyHa, QString::fromUtf8(u8"х")), Release(KeyHa), Press(0x0401, QString::fromUtf8(u8"ё")),
                  Release(0x0401)},
                 "down:DB char:F5 up:DB down:C0 char:B8 up:C0"},
        TKeyCase{"CtrlShortcutIgnoresTheLayout",
                 {Press(Qt::Key_Control, {}, Ctrl), Press(KeyEs, QString(QChar(3)), Ctrl), Release(KeyEs, {}, Ctrl),
                  Release(Qt::Key_Control)},
                 "down:11 down:43 char:03 up:43 up:11"},
        TKeyCase{"CtrlOnLatinLetters",
                 {Press(Qt::Key_Control, {}, Ctrl), Press(Qt::Key_V, QString(QChar(0x16)), Ctrl),
                  Release(Qt::Key_V, {}, Ctrl), Release(Qt::Key_Control)},
                 "down:11 down:56 char:16 up:56 up:11"},
        TKeyCase{"CtrlAltTypesTheCharacterTheLayoutGivesIt",
                 {Press(Qt::Key_Control, {}, Ctrl), Press(Qt::Key_Alt, {}, Ctrl | Alt),
                  Press(Qt::Key_E, QString::fromUtf8(u8"€"), Ctrl | Alt), Release(Qt::Key_E, {}, Ctrl | Alt),
                  Release(Qt::Key_Alt, {}, Ctrl), Release(Qt::Key_Control)},
                 "down:11 down:12 down:45 char:88 up:45 up:12 up:11"},
        TKeyCase{"AltGrTypesItsCharacter",
                 {Press(Qt::Key_AltGr, {}, Qt::GroupSwitchModifier), Press(Qt::Key_Q, "@", Qt::GroupSwitchModifier),
                  Release(Qt::Key_Q, {}, Qt::GroupSwitchModifier), Release(Qt::Key_AltGr)},
                 "down:12 down:51 char:40 up:51 up:12"},
        TKeyCase{"AutoRepeatRepeatsThePressOnly",
                 {Press(Qt::Key_A, "a"), Release(Qt::Key_A, "a", {}, true), Press(Qt::Key_A, "a", {}, true),
                  Release(Qt::Key_A, "a", {}, true), Press(Qt::Key_A, "a", {}, true), Release(Qt::Key_A, "a")},
                 "down:41 char:61 down:41+r char:61 down:41+r char:61 up:41"},
        TKeyCase{"EditingKeys",
                 {Press(Qt::Key_Return, "\r"), Release(Qt::Key_Return), Press(Qt::Key_Backspace, "\b"),
                  Release(Qt::Key_Backspace), Press(Qt::Key_Delete, QString(QChar(0x7F))), Release(Qt::Key_Delete),
                  Press(Qt::Key_F2), Release(Qt::Key_F2)},
                 "down:0D char:0D up:0D down:08 char:08 up:08 down:2E up:2E down:71 up:71"},
        TKeyCase{"CharactersTravelIn1251",
                 {Press(Qt::Key_division, QString::fromUtf8(u8"№")), Press(Qt::Key_unknown, QString::fromUtf8(u8"€"))},
                 "char:B9 char:88"},
        TKeyCase{
            "ACharacterWithout1251FormIsRefused",
            {Press(Qt::Key_Adiaeresis, QString::fromUtf8(u8"ä")), Press(Qt::Key_unknown, QString::fromUtf8(u8"漢"))},
            ""},
        TKeyCase{"DeadKeyTypesNothingByItself", {Press(Qt::Key_Dead_Diaeresis), Release(Qt::Key_Dead_Diaeresis)}, ""},
        TKeyCase{"KeypadDigits",
                 {Press(Qt::Key_5, "5", Qt::KeypadModifier), Release(Qt::Key_5, "5", Qt::KeypadModifier)},
                 "down:65 char:35 up:65"}),
    [](const ::testing::TestParamInfo<TKeyCase>& I) { return std::string(I.param.Name); });

// X reports Shift+Tab as Qt's Backtab key, with or without the Shift it implies; either way the
// focus goes back, also when the Shift key is let go before the form handles the stroke.
TEST_F(BackendTest, BacktabMovesTheFocusBackwards) {
    // b and c join the form after Input, so going back from Input, the first control, wraps round
    // to c.
    auto* b = rtl::Create<TInputLog>(Form);
    b->SetParent(Form);
    auto* c = rtl::Create<TInputLog>(Form);
    c->SetParent(Form);
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    // One round wraps Backtab in a Shift press and release, with Shift among its modifiers; the
    // other sends Backtab alone with no modifiers.
    for (const bool shiftReported : {true, false}) {
        SCOPED_TRACE(shiftReported);
        // The focus goes back to Input at the start of each round, so both rounds start from the
        // first control.
        Input->SetFocus();
        Pump();
        const Qt::KeyboardModifiers m = shiftReported ? Qt::ShiftModifier : Qt::NoModifier;
        std::vector<TKey> keys = {Press(Qt::Key_Backtab, "\t", m), Release(Qt::Key_Backtab, "\t", m)};
        if (shiftReported) {
            keys.insert(keys.begin(), Press(Qt::Key_Shift, {}, Shift));
            keys.push_back(Release(Qt::Key_Shift));
        }
        for (const TKey& k : keys) {
            QKeyEvent e(k.Type, k.Key, k.Mods, k.Text, k.AutoRepeat);
            QCoreApplication::sendEvent(w, &e);
        }
        Pump();
        EXPECT_TRUE(c->Focused()) << "from the first control back to the last";
        // A non-negative GetKeyState means the model does not hold Shift down once the keys are
        // handled, in either round.
        EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    }
}

// A composed character (dead key, compose) comes from the input method.
TEST_F(BackendTest, ComposedCharactersArriveThroughTheInputMethod) {
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    Input->Log.clear();
    for (const char8_t* s : {u8"ё", u8"é", u8"«»"}) {
        // Only the commit string is set, and one commit may carry several characters: «» arrives
        // as two.
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(reinterpret_cast<const char*>(s)));
        QCoreApplication::sendEvent(w, &e);
    }
    Pump();
    // ё gives B8 and «» gives AB and BB in 1251.
    EXPECT_EQ(Input->Joined(), "char:B8 char:AB char:BB") << "é has no 1251 form and is refused";
}

// Both the capital and the lower-case form of each Russian letter must give the virtual key of the
// Latin key in the same place.
TEST(KeyTranslation, EveryRussianLetterSitsOnItsLatinKey) {
    const std::u16string upper = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
    // Listed in keyboard order to match the letters above: the top row Й to Ъ, the home row Ф to
    // Э, the bottom row Я to Ю, then Ё on 0xC0.
    const std::vector<uint16_t> keys = {'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O',  'P',  0xDB,
                                        0xDD, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',  'L',  0xBA,
                                        0xDE, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xC0};
    // Guards the loop below, which indexes both sequences with the same i.
    ASSERT_EQ(upper.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(qtback::VirtualKeyOf(upper[i], {}), keys[i]) << i;
        EXPECT_EQ(qtback::VirtualKeyOf(rtl::WideLowerChar(upper[i]), {}), keys[i]) << i;
    }
}

// A left click and one wheel notch sent to the form's window must arrive as logged messages
// carrying Input's own client coordinates.
TEST_F(BackendTest, MouseArrivesInClientCoordinatesAndTheWheelGoesToTheFocus) {
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    Input->Log.clear();
    // Client point (7,9) is taken to the screen and then into the window, so the log shows 7,9
    // only if the backend maps the position back to Input's client area.
    const TPoint screen = Input->ClientToScreen(Point(7, 9));
    const QPointF local = w->mapFromGlobal(QPoint(screen.X, screen.Y));
    const QPointF global(screen.X, screen.Y);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
    // An angle delta of (0,-120) is one notch towards the user, which the log shows as wheel:-120.
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
    Pump();
    EXPECT_EQ(Input->Joined(), "ldown:7,9 lup wheel:-120");
}

// The program is behind on its input: a click or a Tab and the keys after it all wait in the queue.
// The focus change must take effect before those keys, whichever field had the focus before.
TEST_F(BackendTest, KeysTypedAfterAClickOrATabGoToTheNextFieldWhenTheyAreHandledLate) {
    // Two edits placed below Input: note at y 60 and count at y 100, both 24 high.
    auto* note = rtl::Create<TEdit>(Form);
    note->SetBounds(10, 60, 120, 24);
    note->SetParent(Form);
    auto* count = rtl::Create<TEdit>(Form);
    count->SetBounds(10, 100, 120, 24);
    count->SetParent(Form);
    Pump();
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    // Each event is sent at once, but Pump is called only after the digit, so the click or Tab and
    // the keys after it are all handled together.
    const auto key = [&](QEvent::Type Type, int Key, const QString& Text, Qt::KeyboardModifiers Mods) {
        QKeyEvent e(Type, Key, Mods, Text);
        QCoreApplication::sendEvent(w, &e);
    };
    const struct {
        const char* Name;
        bool ByTab;
        bool SelectAll;
    } cases[] = {{"a click, a digit", false, false},
                 {"a click, Ctrl+A, then a digit", false, true},
                 {"Tab, then a digit", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clock.Advance(1000);  // no double click with the last case's click
        // Both texts are reset each round, so "abc" in note and the empty count show where this
        // round's digit went.
        note->SetText("abc");
        count->SetText("");
        note->SetFocus();
        Pump();
        ASSERT_TRUE(note->Focused());
        if (c.ByTab) {
            key(QEvent::KeyPress, Qt::Key_Tab, "\t", Qt::NoModifier);
            key(QEvent::KeyRelease, Qt::Key_Tab, "\t", Qt::NoModifier);
        } else {
            // Point (5,5) in count's client area, mapped through the screen into the form's
            // window, so the press lands inside count.
            const TPoint screen = count->ClientToScreen(Point(5, 5));
            const QPointF local = w->mapFromGlobal(QPoint(screen.X, screen.Y));
            const QPointF global(screen.X, screen.Y);
            QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &up);
        }
        if (c.SelectAll) {
            key(QEvent::KeyPress, Qt::Key_Control, {}, Qt::ControlModifier);
            // Ctrl+A carries control character 1, as Ctrl+V carries 0x16 in the key cases.
            key(QEvent::KeyPress, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            key(QEvent::KeyRelease, Qt::Key_A, {}, Qt::ControlModifier);
            key(QEvent::KeyRelease, Qt::Key_Control, {}, Qt::NoModifier);
        }
        key(QEvent::KeyPress, Qt::Key_7, "7", Qt::NoModifier);
        key(QEvent::KeyRelease, Qt::Key_7, "7", Qt::NoModifier);
        Pump();
        // Whether by click or Tab, the 7 must reach count, and with Ctrl+A it replaces count's
        // empty selection.
        EXPECT_TRUE(count->Focused());
        EXPECT_EQ(count->Text(), "7");
        EXPECT_EQ(note->Text(), "abc");
    }
}

// OnCloseQuery answers with allow, so the first close request is refused and the second, after
// allow is set, is accepted.
TEST_F(BackendTest, ACloseRequestAsksTheFormWhichMayRefuse) {
    bool allow = false;
    Form->OnCloseQuery = [&](rtl::TObject*, bool& CanClose) { CanClose = allow; };
    QCloseEvent refused;
    QCoreApplication::sendEvent(Native(Form), &refused);
    Pump();
    EXPECT_TRUE(Form->Visible());
    // Stops the test here, so the second close request is never sent to a null window.
    ASSERT_NE(Native(Form), nullptr) << "the window stays while the form says no";
    allow = true;
    QCloseEvent accepted;
    QCoreApplication::sendEvent(Native(Form), &accepted);
    Pump();
    EXPECT_FALSE(Form->Visible());
    // Once closed, the form has no native window.
    EXPECT_EQ(Native(Form), nullptr);
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

// FileDialogFilter turns name|masks pairs into Qt name filters: masks split by ';', with or
// without spaces, are joined by spaces inside brackets, pairs are joined by ";;", and *.* becomes
// *.
TEST(FileDialog, FiltersBecomeQtNameFilters) {
    const struct {
        const char8_t* Filter;
        const char8_t* Qt;
    } cases[] = {
        {u8"Текст|*.txt;*.csv|Все файлы|*.*", u8"Текст (*.txt *.csv);;Все файлы (*)"},
        {u8"Картинки|*.png; *.jpg", u8"Картинки (*.png *.jpg)"},
        {u8"", u8""},
        {u8"Без маски", u8""},  // a name without its masks is left out
    };
    // The filter goes in as 1251 text and is compared with the expected filter read as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(qtback::FileDialogFilter(rtl::UTF8ToAnsi(c.Filter)),
                  QString::fromUtf8(reinterpret_cast<const char*>(c.Qt)))
            << reinterpret_cast<const char*>(c.Filter);
}

}  // namespace
}  // namespace qttest

namespace qttest {
namespace {

// Qt reports a double click as the second press followed by a double-click event (or the event in
// place of the press); the model must see down, up, double-click, up either way.
TEST_F(BackendTest, ADoubleClickArrivesAsThePlatformsSequence) {
    QWindow* w = Native(Form);
    ASSERT_NE(w, nullptr);
    const TPoint screen = Input->ClientToScreen(Point(7, 9));
    const QPointF local = w->mapFromGlobal(QPoint(screen.X, screen.Y));
    const QPointF global(screen.X, screen.Y);
    // p sends a press, d a double-click and r a release, with no button held after a release; the
    // clock moves 50 ms after each event, so p, r and p within one case stay inside the
    // double-click time.
    const auto send = [&](char Kind) {
        const QEvent::Type t = Kind == 'p'   ? QEvent::MouseButtonPress
                               : Kind == 'd' ? QEvent::MouseButtonDblClick
                                             : QEvent::MouseButtonRelease;
        QMouseEvent e(t, local, global, Qt::LeftButton, Kind == 'r' ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
        Clock.Advance(50);
    };
    const struct {
        const char* Events;  // p press, r release, d double-click, + a pause longer than the double-click time
        const char* Model;
    } cases[] = {
        {"prpdr", "ldown:7,9 lup ldbl:7,9 lup"},
        {"prdr", "ldown:7,9 lup ldbl:7,9 lup"},
        {"pr+pr", "ldown:7,9 lup ldown:7,9 lup"},
        {"prpdrpr", "ldown:7,9 lup ldbl:7,9 lup ldown:7,9 lup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Events);
        // Resetting the double-click state and moving the clock 1000 ms keep the previous case's
        // last click from pairing with this case's first.
        ResetDoubleClick();
        Clock.Advance(1000);
        Input->Log.clear();
        for (const char* e = c.Events; *e; ++e) {
            // Moves the clock 600 ms, so the next press starts a fresh click.
            if (*e == '+')
                Clock.Advance(600);
            else
                send(*e);
        }
        // In "prpdrpr" the third click logs as a plain ldown, so a double click is not followed by
        // a second double click.
        Pump();
        EXPECT_EQ(Input->Joined(), c.Model);
    }
}

}  // namespace
}  // namespace qttest
