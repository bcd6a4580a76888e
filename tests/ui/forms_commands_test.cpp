// Commands of a form: popup menus, help, actions updated on idle, window state.
#include "edit_fixture.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

// Replaces the popup presenter, so no menu really opens during these tests. Each popup request is
// logged in Shown as "component name@x,y", and the presenter returns nullptr, so no item is ever
// chosen.
class CommandTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        TPopupMenu::SetPresenter([this](TPopupMenu* Menu, TPoint At) -> TMenuItem* {
            Shown.push_back(Menu->PopupComponent()->Name() + "@" + std::to_string(At.X) + "," + std::to_string(At.Y));
            return nullptr;
        });
    }
    void TearDown() override {
        // The presenter lambda captures this, so it is reset before the base teardown and never
        // outlives the fixture.
        TPopupMenu::SetPresenter(nullptr);
        InputTest::TearDown();
    }
    std::vector<std::string> Shown;
};

TEST_F(CommandTest, APopupMenuOpensByRightClickShiftF10AndTheMenuKey) {
    auto* menu = rtl::Create<TPopupMenu>(Form);
    auto* edit = rtl::Create<TEdit>(Form);
    edit->SetName("E");
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 100, 21);
    edit->SetPopupMenu(menu);
    auto* bare = AddLog(Form, "Bare", 10, 50);  // no menu: asks its parent, which has none
    Form->Show();
    edit->SetFocus();
    // At gives a screen point; a right click reports that point unchanged to the presenter.
    const TPoint at = At(edit, 5, 5);
    MouseInput(WM_RBUTTONDOWN, at);
    MouseInput(WM_RBUTTONUP, at);
    Pump();
    // The keyboard paths have no mouse point, so the menu is expected at the edit's client
    // bottom-left corner, converted to screen coordinates.
    const TPoint under = edit->ClientToScreen(Point(0, edit->ClientHeight()));
    const std::string keyboard = "E@" + std::to_string(under.X) + "," + std::to_string(under.Y);
    // So far only the right click has been shown, at the click point itself.
    EXPECT_EQ(Shown, (std::vector<std::string>{"E@" + std::to_string(at.X) + "," + std::to_string(at.Y)}));
    // Shift+F10 and then the menu key each add one entry at the keyboard point, which makes three
    // entries in all.
    SetKeyState(VK_SHIFT, true);
    KeyInput(VK_F10, true);
    KeyInput(VK_F10, false);
    Pump();  // the key state is read while the keys are handled
    SetKeyState(VK_SHIFT, false);
    KeyPressInput(VK_APPS);
    Pump();
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[1], keyboard);
    EXPECT_EQ(Shown[2], keyboard);

    // OnContextPopup may take the request; a control without a menu shows none.
    bool take = true;
    // The handler gets the point in the edit's client coordinates (5,5), not screen ones. Setting
    // Handled keeps the menu from showing.
    edit->OnContextPopup = [&](TObject*, TPoint P, bool& Handled) {
        EXPECT_EQ(P, Point(5, 5));
        Handled = take;
    };
    MouseInput(WM_RBUTTONDOWN, at);
    MouseInput(WM_RBUTTONUP, at);
    MouseInput(WM_RBUTTONDOWN, At(bare, 3, 3));
    MouseInput(WM_RBUTTONUP, At(bare, 3, 3));
    Pump();
    // Still three entries: the handler took the edit's request, and the bare log has no menu of
    // its own and none from its parent.
    EXPECT_EQ(Shown.size(), 3u);
    // A menu the form holds serves its controls that have none.
    Form->SetPopupMenu(menu);
    MouseInput(WM_RBUTTONDOWN, At(bare, 3, 3));
    MouseInput(WM_RBUTTONUP, At(bare, 3, 3));
    Pump();
    ASSERT_EQ(Shown.size(), 4u);
    // The recorded component is the form, the holder of the menu, not the control that was
    // clicked.
    EXPECT_EQ(Shown[3].substr(0, 5), "Form@");
}

TEST_F(CommandTest, F1AsksForTheNearestHelpContextUpTheParents) {
    auto* panel = AddLog(Form, "Panel", 0, 0);
    panel->SetBounds(0, 0, 300, 200);
    auto* inner = AddLog(panel, "Inner", 10, 10);
    auto* own = AddLog(panel, "Own", 10, 50);
    own->SetHelpContext(30);
    Form->Show();
    std::vector<int> asked;
    Application()->HelpHandler = [&](int Context) {
        asked.push_back(Context);
        return true;
    };
    // Traced cases. Inner has no context, so the panel's 20 is used. Own's 30 wins over the
    // panel's. A panel context of 0 is passed over up to the form's 10. With no context anywhere
    // the handler is not called. Focus on the form itself gives 10 even though the panel has 20.
    struct Case {
        int FormContext, PanelContext;
        TWinControl* Focus;
        int Want;  // 0: nobody asked
    } cases[] = {
        {0, 20, inner, 20}, {0, 20, own, 30}, {10, 0, inner, 10}, {0, 0, inner, 0}, {10, 20, Form, 10},
    };
    for (const Case& c : cases) {
        asked.clear();
        Form->SetHelpContext(c.FormContext);
        panel->SetHelpContext(c.PanelContext);
        if (c.Focus == Form)
            SetFocus(Form->Handle());
        else
            c.Focus->SetFocus();
        KeyPressInput(VK_F1);
        Pump();
        EXPECT_EQ(asked, c.Want ? std::vector<int>{c.Want} : std::vector<int>{}) << c.Focus->Name();
    }
    // OnHelp sees the request first and may keep the help system out.
    asked.clear();
    int seen = 0;
    // OnHelp receives HELP_CONTEXT with the context as Data. CallHelp set to false keeps
    // HelpHandler from running, which is why asked stays empty.
    Application()->OnHelp = [&](uint16_t Command, intptr_t Data, bool& CallHelp) {
        EXPECT_EQ(Command, HELP_CONTEXT);
        seen = static_cast<int>(Data);
        CallHelp = false;
        return true;
    };
    own->SetFocus();
    KeyPressInput(VK_F1);
    Pump();
    EXPECT_EQ(seen, 30);
    EXPECT_TRUE(asked.empty());
    // Both handlers live on the Application object and capture locals of this test, so they are
    // cleared before it returns.
    Application()->OnHelp = nullptr;
    Application()->HelpHandler = nullptr;
}

TEST_F(CommandTest, ActionsUpdateOnIdleAndThoseWithoutAHandlerAreDisabled) {
    auto* list = rtl::Create<TActionList>(Form);
    auto* save = rtl::Create<TAction>(Form);
    save->SetActionList(list);
    save->OnExecute = [](TObject*) {};
    bool canSave = false;
    // OnUpdate is what ties Enabled to canSave. It runs on idle, not when canSave changes, hence
    // the idle step after each change.
    save->OnUpdate = [&](TObject*) { save->SetEnabled(canSave); };
    // Orphan has neither OnExecute nor OnUpdate, so the idle update disables it. Kept has no
    // handlers either, but DisableIfNoHandler set to false leaves it enabled.
    auto* orphan = rtl::Create<TAction>(Form);
    orphan->SetActionList(list);
    auto* kept = rtl::Create<TAction>(Form);
    kept->SetActionList(list);
    kept->SetDisableIfNoHandler(false);
    Form->Show();
    // Pump handles what is queued. The following HandleMessage finds the queue empty and does idle
    // processing, where actions are updated.
    Pump();
    Application()->HandleMessage();  // nothing waits: idle
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(orphan->Enabled());
    EXPECT_TRUE(kept->Enabled());
    canSave = true;
    Pump();
    Application()->HandleMessage();
    EXPECT_TRUE(save->Enabled());
    // A list made after the form went idle is found, and one freed is let go of.
    auto* later = rtl::Create<TActionList>(Form);
    auto* print = rtl::Create<TAction>(Form);
    print->SetActionList(later);
    Pump();
    Application()->HandleMessage();
    // Print has no handler, so its being disabled shows that the newer list was reached on idle.
    EXPECT_FALSE(print->Enabled());
    print->SetActionList(nullptr);
    rtl::TObject::Free(later);
    // With print taken out of the freed list, nothing updates it, so the state set by hand
    // survives the next idle.
    print->SetEnabled(true);
    Pump();
    Application()->HandleMessage();
    EXPECT_TRUE(print->Enabled());
    // A hidden form's actions wait until it shows.
    Form->Hide();
    canSave = false;
    Pump();
    Application()->HandleMessage();
    // Save stays enabled although canSave is now false: the hidden form's actions are not updated
    // on idle.
    EXPECT_TRUE(save->Enabled());
}

// An action that works on some kind of control: without handlers of its own it runs for, and is
// updated by, the focused control when that is one, else the focused control's form.
class TTargetAction : public TAction {
    RTL_CLASS(TTargetAction, TAction)
public:
    using TAction::TAction;
    // Decides which targets the action handles; each case of the test below swaps it.
    std::function<bool(rtl::TObject*)> Takes;
    // Holds target calls as "update:<name>" or "run:<name>", in call order.
    std::vector<std::string> Log;
    bool HandlesTarget(rtl::TObject* Target) override { return Takes(Target); }
    void ExecuteTarget(rtl::TObject* Target) override { Log.push_back("run:" + Name(Target)); }
    void UpdateTarget(rtl::TObject* Target) override { Log.push_back("update:" + Name(Target)); }

private:
    // Targets are named by their component Name, so cases can match on "E" or "Form".
    static std::string Name(rtl::TObject* O) { return static_cast<rtl::TComponent*>(O)->Name(); }
};

TEST_F(CommandTest, AnActionWithoutHandlersGoesToTheFocusedControlThenItsForm) {
    auto* edit = rtl::Create<TEdit>(Form);
    edit->SetName("E");
    edit->SetParent(Form);
    auto* action = rtl::Create<TTargetAction>(Form);
    Form->Show();
    edit->SetFocus();
    Pump();
    // With "E", the focused edit takes the action, so Execute updates and then runs it there. With
    // "Form", the edit is refused and its form is tried. With "", nobody takes it, Execute returns
    // false and the action ends disabled.
    const struct TCase {
        const char* Takes;
        std::vector<std::string> Log;
        bool Enabled;
    } cases[] = {
        {"E", {"update:E", "run:E"}, true},
        {"Form", {"update:Form", "run:Form"}, true},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        action->Takes = [&](rtl::TObject* T) { return static_cast<rtl::TComponent*>(T)->Name() == c.Takes; };
        action->Log.clear();
        // Re-enabled so that each case starts from the same state.
        action->SetEnabled(true);
        EXPECT_EQ(action->Execute(), c.Enabled) << c.Takes;
        EXPECT_EQ(action->Log, c.Log) << c.Takes;
        EXPECT_EQ(action->Enabled(), c.Enabled) << "with no taker it is disabled as any action without a handler";
    }
    // With its own OnExecute, the action is still updated by the focused edit ("update:E"), but
    // the handler runs in place of ExecuteTarget.
    action->OnExecute = [&](TObject*) { action->Log.push_back("own"); };
    action->Takes = [](rtl::TObject*) { return true; };
    action->Log.clear();
    action->SetEnabled(true);
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(action->Log, (std::vector<std::string>{"update:E", "own"})) << "its own handler runs it";
}

TEST_F(CommandTest, AMaximisedFormFillsTheWorkAreaAndKeepsItsNormalPlace) {
    Screen()->SetMonitors({TMonitor{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 984), true},
                           TMonitor{Rect(1280, 0, 2560, 1024), Rect(1280, 0, 2560, 1000), false}});
    Form->SetBounds(1400, 100, 400, 300);
    Form->SetWindowState(wsMaximized);
    // At x 1400 the form lies on the second monitor, so maximising fills that monitor's work area,
    // (1280,0)-(2560,1000).
    EXPECT_EQ(Form->BoundsRect(), Rect(1280, 0, 2560, 1000));
    EXPECT_EQ(Form->NormalBoundsRect(), Bounds(1400, 100, 400, 300));
    // While maximised, this changes only the place that restoring returns to; the visible bounds
    // stay the work area.
    Form->SetNormalBoundsRect(Bounds(1300, 50, 500, 400));
    EXPECT_EQ(Form->BoundsRect(), Rect(1280, 0, 2560, 1000));
    Form->SetWindowState(wsNormal);
    EXPECT_EQ(Form->BoundsRect(), Bounds(1300, 50, 500, 400));
    // Centred on the whole desktop.
    auto* f = MakeForm("Desk");
    f->SetBounds(0, 0, 200, 100);
    f->SetPosition(poDesktopCenter);
    f->Show();
    // The desktop spans 0..2560 by 0..1024 (full monitor rectangles, not work areas). Centring
    // 200x100 on it gives left (2560-200)/2 = 1180 and top (1024-100)/2 = 462.
    EXPECT_EQ(f->BoundsRect(), Bounds(1180, 462, 200, 100));
    EXPECT_EQ(Form->PixelsPerInch(), 96);
}

}  // namespace
}  // namespace uitest
