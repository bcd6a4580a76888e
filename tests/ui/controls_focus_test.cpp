/*
 * Checks how focus and keys travel through forms built on UiTest: the order of focus messages and
 * enter and exit events, modal forms and their owners, and close refusal. It also covers tab
 * order, keys a control asks for, dialog keys, key preview, child keys, losing the focused
 * control, key state, capture and an OnExit that raises. Most tests read the shared Log of
 * TLogControl entries. Others swap a control's WindowProc for a lambda that handles one message
 * and passes the rest to WndProc, then set it back to nullptr so the lambda, which refers to
 * locals, is no longer in place.
 */
#include "tests/support/ui_fixture.h"

namespace uitest {
namespace {

using FocusTest = UiTest;

TEST_F(FocusTest, FocusMovesSendKillFocusNamingTheNewWindowAndEnterExitAlongTheParents) {
    auto* a = AddLog(Form, "A");
    // The panel is a plain TCustomControl, so it reports only through its OnEnter and OnExit.
    auto* panel = rtl::Create<TCustomControl>(Form);
    panel->SetName("Panel");
    panel->SetParent(Form);
    panel->SetBounds(0, 50, 200, 100);
    auto* b = AddLog(panel, "B");
    Form->Show();
    EXPECT_TRUE(Form->Active());
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(Form->ActiveControl(), a);
    EXPECT_EQ(Screen()->ActiveForm(), Form);
    // Showing the form focuses its first control; the entry has "-" because the focus came from no
    // control.
    EXPECT_EQ(Log, (std::vector<std::string>{"A:setfocus<-", "A:enter"}));

    Log.clear();
    std::vector<std::string> panelLog;
    panel->OnEnter = [&](TObject*) { panelLog.push_back("enter"); };
    panel->OnExit = [&](TObject*) { panelLog.push_back("exit"); };
    b->SetFocus();
    // Both window focus messages come before exit and enter; the panel enters as B's parent, since
    // A's only parent is the form.
    EXPECT_EQ(Log, (std::vector<std::string>{"A:killfocus>B", "B:setfocus<A", "A:exit", "B:enter"}));
    EXPECT_EQ(panelLog, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(GetFocus(), b->Handle());

    Log.clear();
    a->SetFocus();
    EXPECT_EQ(Log, (std::vector<std::string>{"B:killfocus>A", "A:setfocus<B", "B:exit", "A:enter"}));
    // The panel exits once the focus leaves B for a control outside it.
    EXPECT_EQ(panelLog, (std::vector<std::string>{"enter", "exit"}));

    // Focusing the focused control again sends nothing.
    Log.clear();
    a->SetFocus();
    EXPECT_TRUE(Log.empty());
}

TEST_F(FocusTest, AModalFormOverTheActiveControlGivesNoEnterOrExitToIt) {
    auto* a = AddLog(Form, "A");
    Form->Show();
    ASSERT_TRUE(a->Focused());
    TForm* dialog = MakeForm("Dialog");
    auto* d = rtl::Create<TLogControl>(dialog);
    d->SetName("D");
    d->Log = &Log;
    d->SetParent(dialog);
    std::vector<std::string> order;
    Form->OnDeactivate = [&](TObject*) { order.push_back("Form:deactivate"); };
    dialog->OnActivate = [&](TObject*) { order.push_back("Dialog:activate"); };
    dialog->OnShow = [&](TObject*) {
        order.push_back("Dialog:show");
        // The message is posted, so it is handled once the modal loop is running.
        PostMessage(d->Handle(), WM_USER + 5);
    };
    // The dialog closes itself from a message handled inside its modal loop.
    d->WindowProc = [&, d](TMessage& M) {
        if (M.Msg == WM_USER + 5) {
            // The owner form is disabled while the dialog is modal.
            EXPECT_FALSE(Form->IsWindowEnabled());
            dialog->SetModalResult(mrOk);
            return;
        }
        d->WndProc(M);
    };
    Log.clear();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    d->WindowProc = nullptr;
    // A gets cancel mode first; on closing, the focus comes back to A with no exit from D and no
    // second enter of A.
    EXPECT_EQ(Log, (std::vector<std::string>{"A:wmcancel", "A:killfocus>D", "D:setfocus<A", "D:enter", "D:killfocus>A",
                                             "A:setfocus<D"}));
    // The dialog's OnShow runs before the main form deactivates and the dialog activates.
    EXPECT_EQ(order, (std::vector<std::string>{"Dialog:show", "Form:deactivate", "Dialog:activate"}));
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(Form->IsWindowEnabled());
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(Screen()->ActiveForm(), Form);
}

// A form shown before and hidden keeps its window; a modal form leaves it enabled, so that shown
// modally from there it takes input.
TEST_F(FocusTest, AHiddenFormShownModallyFromAModalOneIsEnabled) {
    TForm* outer = MakeForm("Outer");
    TForm* inner = MakeForm("Inner");
    // Showing and hiding it once creates its window before it is shown modally.
    inner->Show();
    inner->Hide();
    ASSERT_TRUE(inner->HandleAllocated());
    auto* o = rtl::Create<TLogControl>(outer);
    o->SetName("O");
    o->SetParent(outer);
    bool innerEnabled = false;
    // Posting WM_CLOSE closes inner from inside its own loop, which ends it with mrCancel.
    inner->OnShow = [&](TObject*) { PostMessage(inner->Handle(), WM_CLOSE); };
    inner->OnActivate = [&](TObject*) { innerEnabled = inner->IsWindowEnabled(); };
    // Outer's loop runs inner's ShowModal from this posted message, nesting one modal loop in the
    // other.
    outer->OnShow = [&](TObject*) { PostMessage(o->Handle(), WM_USER + 6); };
    o->WindowProc = [&, o](TMessage& M) {
        if (M.Msg == WM_USER + 6) {
            EXPECT_EQ(inner->ShowModal(), mrCancel);
            outer->SetModalResult(mrOk);
            return;
        }
        o->WndProc(M);
    };
    EXPECT_EQ(outer->ShowModal(), mrOk);
    o->WindowProc = nullptr;
    EXPECT_TRUE(innerEnabled);
    EXPECT_TRUE(inner->IsWindowEnabled());
    EXPECT_TRUE(outer->IsWindowEnabled());
}

TEST_F(FocusTest, ShowModalOfAVisibleFormIsRefused) {
    TForm* dialog = MakeForm("Dialog");
    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), rtl::EInvalidOperation);
}

TEST_F(FocusTest, CloseQueryAndOnCloseCanKeepAModalFormOpen) {
    TForm* dialog = MakeForm("Dialog");
    int attempts = 0;
    // The first query refuses (attempts 1) and the second allows it (2 > 1).
    dialog->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++attempts > 1; };
    // Timer 1 calls Close every 10 ms of the manual clock.
    dialog->OnShow = [&](TObject*) { rtl::SetTimer(dialog, 1, 10, [&] { dialog->Close(); }); };
    Clock.Advance(0);
    // Each time the modal loop waits, the clock moves 10 ms, so the timer fires without real time
    // passing.
    Application()->WaitHandler = [&] { Clock.Advance(10); };
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    // The timer is killed here so it does not outlive the test with its captures by reference.
    rtl::KillTimer(dialog, 1);
    Application()->WaitHandler = nullptr;
    EXPECT_EQ(attempts, 2);
}

TEST_F(FocusTest, TabAndShiftTabFollowTheTabOrderSkippingWhatCannotTakeTheFocus) {
    auto* a = AddLog(Form, "A");
    auto* b = AddLog(Form, "B");
    auto* c = AddLog(Form, "C");
    auto* d = AddLog(Form, "D");
    auto* e = AddLog(Form, "E");
    c->SetTabStop(false);
    d->SetEnabled(false);
    // Moving B to tab order 0 gives B, A, C, D, E, of which C and D cannot take Tab.
    b->SetTabOrder(0);  // B, A, C, D, E
    Form->Show();
    EXPECT_TRUE(b->Focused());
    KeyPressInput(VK_TAB);
    Pump();
    EXPECT_TRUE(a->Focused());
    KeyPressInput(VK_TAB);
    Pump();
    EXPECT_TRUE(e->Focused()) << "past C (no tab stop) and D (disabled)";
    KeyPressInput(VK_TAB);
    Pump();
    EXPECT_TRUE(b->Focused()) << "wraps";
    // The whole stroke comes in before the form handles it: Shift was down for the Tab.
    KeyInput(VK_SHIFT, true);
    KeyPressInput(VK_TAB);
    KeyInput(VK_SHIFT, false);
    Pump();
    // Backwards from B the focus wraps to E; the next stroke goes from E past D and C to A.
    EXPECT_TRUE(e->Focused());
    // A non-negative state means the high bit is clear, that is, Shift is up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the Shift key's release was handled last";
    KeyInput(VK_SHIFT, true);
    KeyPressInput(VK_TAB);
    KeyInput(VK_SHIFT, false);
    Pump();
    EXPECT_TRUE(a->Focused());
    // Arrows move without regard to tab stops.
    KeyPressInput(VK_DOWN);
    Pump();
    // Down goes from A to C, which has no tab stop.
    EXPECT_TRUE(c->Focused());
}

TEST_F(FocusTest, ControlsThatAskForTabOrArrowsKeepThem) {
    auto* a = AddLog(Form, "A");
    AddLog(Form, "B");
    Form->Show();
    std::vector<uint16_t> keys;
    a->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { keys.push_back(Key); };
    // With DLGC_WANTTAB, Tab reaches OnKeyDown and the focus stays on A.
    a->DlgCode = DLGC_WANTTAB;
    KeyPressInput(VK_TAB);
    Pump();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_TAB}));

    // A control that answers CM_WANTSPECIALKEY keeps Enter from the form's dialog handling.
    a->DlgCode = 0;
    int dialogKeys = 0;
    auto* sink = rtl::Create<TLogControl>(Form);
    sink->SetParent(Form);
    // As no tab stop it never holds the focus; it only answers CM_DIALOGKEY for Enter, with Result
    // 1.
    sink->SetTabStop(false);
    sink->WindowProc = [&, sink](TMessage& M) {
        if (M.Msg == CM_DIALOGKEY && M.WParam == VK_RETURN) {
            ++dialogKeys;
            M.Result = 1;
            return;
        }
        sink->WndProc(M);
    };
    keys.clear();
    KeyPressInput(VK_RETURN);
    Pump();
    EXPECT_EQ(dialogKeys, 1);
    EXPECT_TRUE(keys.empty()) << "the form took Enter";
    a->WindowProc = [&, a](TMessage& M) {
        // Result 1 asks for Enter as an ordinary key, so the form's dialog handling is skipped and
        // dialogKeys stays 1.
        if (M.Msg == CM_WANTSPECIALKEY && M.WParam == VK_RETURN) {
            M.Result = 1;
            return;
        }
        a->WndProc(M);
    };
    KeyPressInput(VK_RETURN);
    Pump();
    EXPECT_EQ(dialogKeys, 1);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_RETURN}));
    a->WindowProc = nullptr;
    sink->WindowProc = nullptr;
}

TEST_F(FocusTest, KeyPreviewLetsTheFormSeeAndEatKeysFirst) {
    auto* a = AddLog(Form, "A");
    Form->Show();
    std::vector<std::string> seen;
    Form->SetKeyPreview(true);
    Form->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        seen.push_back("form");
        // Setting Key to 0 eats F5 before a sees it.
        if (Key == VK_F5) Key = 0;
    };
    a->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { seen.push_back("a"); };
    a->OnKeyPress = [&](TObject*, char& Ch) { seen.push_back(std::string("press:") + Ch); };
    KeyPressInput(VK_F5);
    KeyPressInput('X');
    Pump();
    // The form sees both keys and a only X; the character is lower case because Shift is up.
    EXPECT_EQ(seen, (std::vector<std::string>{"form", "form", "a", "press:x"}));
}

TEST_F(FocusTest, CmChildKeyFromAChildCanConsumeTheKeyAtAParent) {
    auto* panel = rtl::Create<TCustomControl>(Form);
    panel->SetParent(Form);
    auto* a = AddLog(panel, "A");
    Form->Show();
    TWinControl* sender = nullptr;
    panel->WindowProc = [&, panel](TMessage& M) {
        if (M.Msg == CM_CHILDKEY && M.WParam == VK_ESCAPE) {
            // TCMChildKey reads the sender, the focused child a, from the message.
            sender = TCMChildKey(M).Sender();
            // Result 1 consumes Escape; F4 passes on, so a counts only one key.
            M.Result = 1;
            return;
        }
        panel->WndProc(M);
    };
    int keys = 0;
    a->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
    KeyPressInput(VK_ESCAPE);
    KeyPressInput(VK_F4);
    Pump();
    panel->WindowProc = nullptr;
    EXPECT_EQ(sender, a);
    EXPECT_EQ(keys, 1);
}

TEST_F(FocusTest, HidingOrFreeingTheFocusedControlMovesTheActiveControlOff) {
    auto* a = AddLog(Form, "A");
    auto* b = AddLog(Form, "B");
    Form->Show();
    ASSERT_TRUE(a->Focused());
    a->Hide();
    // Hiding the focused control clears the form's active control.
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    EXPECT_FALSE(a->Focused());
    b->SetFocus();
    b->Free();
    // Freeing the focused control clears both the active control and the window focus.
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    EXPECT_EQ(GetFocus(), HWND{0});
    // A, hidden, cannot take the focus, and asking for it raises.
    EXPECT_THROW(a->SetFocus(), rtl::EInvalidOperation);
}

TEST_F(FocusTest, CanFocusNeedsAFormAndVisibleEnabledParents) {
    auto* panel = rtl::Create<TCustomControl>(Form);
    panel->SetParent(Form);
    auto* a = AddLog(panel, "A");
    // This already holds before the form is shown.
    EXPECT_TRUE(a->CanFocus());
    panel->SetEnabled(false);
    EXPECT_FALSE(a->CanFocus());
    panel->SetEnabled(true);
    panel->Hide();
    EXPECT_FALSE(a->CanFocus());
    auto* orphan = rtl::Create<TLogControl>(Form);
    // Without a parent there is no form to focus in.
    EXPECT_FALSE(orphan->CanFocus());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

using KeyStateTest = UiTest;

TEST_F(KeyStateTest, KeyStateTracksPressesAndAltTurnsKeysIntoSystemKeys) {
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    KeyInput(VK_SHIFT, true);
    // The state is negative, with the high bit set, while the key is down.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // The low bit flips with each press.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1) << "a press toggles";
    KeyInput(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_TRUE(GetShiftState().Empty());

    auto* a = AddLog(Form, "A");
    Form->Show();
    // The queue is emptied so only the keys below are read.
    ClearMessageQueue();
    KeyInput(VK_MENU, true);
    KeyPressInput('X');
    KeyInput(VK_MENU, false);
    std::vector<UINT> msgs;
    TMsg m;
    while (PeekMessage(m, a->Handle(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) msgs.push_back(m.message);
    // The sequence is Alt down, X down, X's character, X up, Alt up; with Alt held, each comes as
    // a system message.
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
}

TEST_F(KeyStateTest, TakingTheCaptureAwayTellsTheWindowThatHadIt) {
    struct TCaptured : TCustomControl {
        using TCustomControl::TCustomControl;
        std::vector<HWND> Lost;
        void Dispatch(TMessage& M) override {
            // LParam is the window that takes the capture.
            if (M.Msg == WM_CAPTURECHANGED) Lost.push_back(static_cast<HWND>(M.LParam));
            TCustomControl::Dispatch(M);
        }
    };
    auto* a = rtl::Create<TCaptured>(Form);
    auto* b = rtl::Create<TCaptured>(Form);
    a->SetParent(Form);
    b->SetParent(Form);
    SetCapture(a->Handle());
    SetCapture(b->Handle());
    ReleaseCapture();
    // a lost the capture to b; b's release hands it to no window, 0.
    EXPECT_EQ(a->Lost, (std::vector<HWND>{b->Handle()}));
    EXPECT_EQ(b->Lost, (std::vector<HWND>{0}));
    EXPECT_EQ(GetCapture(), HWND{0});
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(UiTest, AnOnExitThatRaisesKeepsTheFocusWhereItWas) {
    auto* panel = AddLog(Form, "P", 0, 0);
    panel->SetBounds(0, 0, 200, 100);
    auto* a = AddLog(panel, "A", 5, 5);
    auto* b = AddLog(Form, "B", 5, 150);
    Form->Show();
    a->SetFocus();
    Pump();
    // First A refuses to exit, then its parent P does.
    for (TWinControl* refusing : std::vector<TWinControl*>{a, panel}) {
        Log.clear();
        Application()->ClearShownMessages();
        refusing->OnExit = [](TObject*) { throw rtl::Exception("Value required"); };
        {
            TExpectError required("Value required");
            KeyPressInput(VK_TAB);  // A -> B by the tab order
            Pump();
        }
        // The message appears with a full stop added.
        EXPECT_EQ(Application()->ShownMessages(), std::vector<AnsiString>{"Value required."}) << refusing->Name();
        EXPECT_EQ(GetFocus(), a->Handle()) << refusing->Name();
        EXPECT_EQ(Form->ActiveControl(), a);
        EXPECT_EQ(Form->FocusedControl(), a);
        // B never entered; what exited before the refusal entered again.
        const std::vector<std::string> want =
            refusing == a ? std::vector<std::string>{"A:killfocus>B", "A:exit", "A:setfocus<B"}
                          : std::vector<std::string>{"A:killfocus>B", "A:exit", "P:exit", "A:setfocus<B", "A:enter"};
        std::vector<std::string> seen;
        for (const std::string& l : Log)
            if (l.rfind("B:", 0) != 0) seen.push_back(l);
        EXPECT_EQ(seen, want) << ::testing::PrintToString(Log);
        EXPECT_EQ(std::count(Log.begin(), Log.end(), "B:enter"), 0);
        // Cleared so the next round, or the final Tab, is not refused.
        refusing->OnExit = nullptr;
    }
    // Without the refusal the focus moves on.
    KeyPressInput(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), b->Handle());
    EXPECT_EQ(Form->ActiveControl(), b);
}

}  // namespace
}  // namespace uitest
