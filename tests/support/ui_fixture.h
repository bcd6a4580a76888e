// Shared set-up of the window-model tests: a manual clock, an empty queue, no focus or capture
// left from another test, and a form to put controls on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Timers.h"
#include "framework/ui/Forms.h"
#include "tests/support/error_watch.h"

namespace uitest {

using namespace ui;
using testsupport::TExpectError;

// A control that logs the messages it handles.
class TLogControl : public TCustomControl {
    RTL_CLASS(TLogControl, TCustomControl)
public:
    // Tab stop is on so Tab and the tab order can land on it, and the 50 x 20 size gives clicks
    // and focus a real area.
    explicit TLogControl(rtl::TComponent* Owner) : TCustomControl(Owner) {
        SetTabStop(true);
        SetBounds(0, 0, 50, 20);
    }
    // Left null, Say drops every entry; AddLog points it at the fixture's Log, so all log controls
    // of a test write to one ordered list.
    std::vector<std::string>* Log = nullptr;
    // WMGetDlgCode returns this unchanged: 0 asks for no special keys, and DLGC_WANTTAB keeps Tab
    // for the control.
    LRESULT DlgCode = 0;

protected:
    // Entries read "Name:event", for example "A:enter".
    void Say(const std::string& S) {
        if (Log) Log->push_back(Name() + ":" + S);
    }
    void WMSetFocus(TWMSetFocus& M) override {
        // Here FocusedWnd is the window that lost the focus, logged as "setfocus<A", or "-" when
        // FindControl finds no control for it.
        TWinControl* other = FindControl(M.FocusedWnd);
        Say("setfocus<" + (other ? other->Name() : std::string("-")));
        TCustomControl::WMSetFocus(M);
    }
    void WMKillFocus(TWMKillFocus& M) override {
        // Here FocusedWnd is the window that gets the focus, giving "killfocus>B".
        TWinControl* other = FindControl(M.FocusedWnd);
        Say("killfocus>" + (other ? other->Name() : std::string("-")));
        TCustomControl::WMKillFocus(M);
    }
    void CMEnter(TCMEnter& M) override {
        Say("enter");
        TCustomControl::CMEnter(M);
    }
    void CMExit(TCMExit& M) override {
        Say("exit");
        TCustomControl::CMExit(M);
    }
    // The base handler is not called; only the sender's name, or "-", is logged.
    void CMCancelMode(TCMCancelMode& M) override {
        Say("cmcancel:" + (M.Sender() ? M.Sender()->Name() : std::string("-")));
    }
    void WMCancelMode(TWMCancelMode& M) override {
        Say("wmcancel");
        TCustomControl::WMCancelMode(M);
    }
    // Answers with DlgCode alone, without the base handler.
    void WMGetDlgCode(TWMGetDlgCode& M) override { M.Result = DlgCode; }
    void Paint() override { Canvas()->TextOut(1, 1, Name()); }
};

class UiTest : public ::testing::Test {
protected:
    // The queue, key state, double-click timing, termination flag and shown messages are
    // process-wide, so each is reset before a fresh form is made.
    void SetUp() override {
        ClearMessageQueue();
        ResetKeyState();
        ResetDoubleClick();
        Application()->ResetTerminated();
        Application()->ClearShownMessages();
        Form = rtl::Create<TForm>(nullptr);
        Form->SetName("Form");
        Form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        // Capture is released first so it does not stay on a window freed below.
        ReleaseCapture();
        if (Form) Form->Free();
        for (auto* f : Extra) f->Free();
        ClearMessageQueue();
        ResetApplication();
    }
    TLogControl* AddLog(TWinControl* Parent, const std::string& Name, int X = 0, int Y = 0) {
        // The owner is always Form, even when Parent is another control.
        auto* c = rtl::Create<TLogControl>(Form);
        c->SetName(Name);
        c->SetLeft(X);
        c->SetTop(Y);
        c->Log = &Log;
        c->SetParent(Parent);
        return c;
    }
    TForm* MakeForm(const std::string& Name) {
        auto* f = rtl::Create<TForm>(nullptr);
        f->SetName(Name);
        f->SetBounds(300, 300, 200, 100);
        // These forms have no owner, so they are kept in Extra for TearDown to free.
        Extra.push_back(f);
        return f;
    }
    // Handles what is queued, so the handlers for posted input run before the checks that follow.
    void Pump() { Application()->ProcessMessages(); }
    // Screen point of a client point of a control.
    static TPoint At(TControl* C, int X, int Y) { return C->ClientToScreen(Point(X, Y)); }

    // Time moves only when a test advances it, as the focus tests do to fire timers.
    rtl::TScopedManualClock Clock;
    TForm* Form = nullptr;
    std::vector<TForm*> Extra;
    std::vector<std::string> Log;
};

}  // namespace uitest
