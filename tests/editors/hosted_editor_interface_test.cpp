// An editor set up by its host only through the hostable-edit interface, and a host that sees the
// editor's messages and keys before the editor does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/editors/CalculatorEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

// A host that records what its editor tells it and may take a message or a key.
class TKeyTakingHolder : public ui::TCustomControl, public IInplaceEditHolderEh {
    RTL_CLASS(TKeyTakingHolder, ui::TCustomControl)
public:
    // The holder is a focusable control, and SetUp focuses it before the editor is placed in it.
    explicit TKeyTakingHolder(rtl::TComponent* Owner) : ui::TCustomControl(Owner) { SetTabStop(true); }
    // The message number that EditorWndProc answers by setting Result to 1; zero answers none,
    // since no message has number zero.
    unsigned TakeMessage = 0;
    // The character that EditorKeyPress takes by zeroing it; every character pressed is logged
    // first, whether taken or not.
    char TakeChar = 0;
    // The virtual key code that EditorKeyUp zeroes; as with TakeChar, the key is logged before it
    // is compared.
    uint16_t TakeKeyUp = 0;
    // The answer CanEditorModify gives. With false, the editor's window turns read-only and typing
    // leaves the text unchanged.
    bool CanModify = true;
    // Key presses and releases in the order the holder saw them, as "press:<char>" and
    // "up:<code>".
    std::vector<std::string> Log;
    // How many times each message number reached EditorWndProc, so a test can check that a message
    // passing several window procedures is seen only once.
    std::map<unsigned, int> Seen;

    bool CanEditorModify(ui::TWinControl*) override { return CanModify; }
    void GetLastMouseDown(ui::TPoint&, int&) override {}
    // Counting comes before answering, so an answered message is still counted. An answered
    // WM_CHAR never reaches the key-press stage, which leaves Log empty.
    void EditorWndProc(ui::TWinControl*, ui::TMessage& Message) override {
        ++Seen[Message.Msg];
        if (TakeMessage != 0 && Message.Msg == TakeMessage) Message.Result = 1;
    }
    void EditorKeyDown(ui::TWinControl*, uint16_t&, ui::TShiftState) override {}
    void EditorKeyPress(ui::TWinControl*, char& Key) override {
        Log.push_back(std::string("press:") + Key);
        // A zeroed Key does not reach the editor's own OnKeyPress, and the character is not
        // inserted.
        if (Key == TakeChar) Key = 0;
    }
    void EditorKeyUp(ui::TWinControl*, uint16_t& Key, ui::TShiftState) override {
        Log.push_back("up:" + std::to_string(Key));
        if (Key == TakeKeyUp) Key = 0;
    }
};

// A TDBEditEh that is a child of the key-taking holder and is attached to it only through
// IHostableEditEh.
class HostedEditorInterface : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Holder = rtl::Create<TKeyTakingHolder>(Form);
        Holder->SetBounds(10, 120, 300, 150);
        Holder->SetParent(Form);
        Hosted = rtl::Create<TDBEditEh>(Form);
        Hosted->SetParent(Holder);
        // The editor is attached through the interface view returned by Host(), not through the
        // editor's own setter.
        Host()->SetInplaceEditHolder(Holder);
        Holder->SetFocus();
        Pump();
        // Setting the bounds places the editor in a cell. The Pump calls let the focus and
        // placement messages run before each test starts.
        Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
        Pump();
    }
    // The editor seen through its IHostableEditEh base, the view a host uses.
    IHostableEditEh* Host() { return Hosted; }

    TKeyTakingHolder* Holder = nullptr;
    TDBEditEh* Hosted = nullptr;
};

TEST_F(HostedEditorInterface, TheHostSetsTheEditorUpThroughTheInterface) {
    // Before the host sets a font, the interface hands out the editor's own font object.
    EXPECT_EQ(Host()->GetFont(), Hosted->Font());

    ui::TFont cellFont;
    cellFont.SetHeight(-17);
    cellFont.SetColor(ui::clRed);
    Host()->SetFont(&cellFont);
    // After SetFont, the editor keeps its own font object but takes the height and colour of
    // cellFont.
    EXPECT_NE(Hosted->Font(), &cellFont) << "the font is copied, not shared";
    EXPECT_EQ(Hosted->Font()->Height(), -17);
    EXPECT_EQ(Hosted->Font()->Color(), ui::clRed);

    Host()->SetColor(ui::clYellow);
    EXPECT_EQ(Hosted->Color(), ui::clYellow);
    Host()->SetBorderStyle(ui::TBorderStyle::bsNone);
    EXPECT_EQ(Hosted->BorderStyle(), ui::TBorderStyle::bsNone);

    std::vector<char> pressed;
    // The editor's own handler is set first, so the test can show that the host's handler replaces
    // it: '?' would appear in pressed if both ran.
    Hosted->OnKeyPress = [&](rtl::TObject*, char&) { pressed.push_back('?'); };
    Host()->SetOnKeyPress([&](rtl::TObject*, char& Key) {
        pressed.push_back(Key);
        if (Key == 'q') Key = 0;
    });
    // Both 'a' and 'q' reach the host's handler. It zeroes 'q', so only "a" lands in the text.
    Type("aq");
    EXPECT_EQ(pressed, (std::vector<char>{'a', 'q'})) << "the host's handler replaced the editor's";
    EXPECT_EQ(Hosted->EditText(), "a");

    int exits = 0;
    Hosted->OnExit = [&](rtl::TObject*) { exits += 100; };
    Host()->SetOnExit([&](rtl::TObject*) { ++exits; });
    // With the holder detached, Focus and FocusOther move the focus in and out of the editor
    // directly. One exit adds 1 through the host's handler, and would add 100 through the editor's
    // own.
    Host()->SetInplaceEditHolder(nullptr);
    FocusOther();
    Focus(Hosted);
    FocusOther();
    EXPECT_EQ(exits, 1) << "the host's exit handler replaced the editor's";
}

TEST_F(HostedEditorInterface, TheHostSeesMessagesAndKeysFirst) {
    // WM_CHAR is answered in EditorWndProc, so neither 'a' nor 'b' is inserted and EditorKeyPress
    // is never reached.
    Holder->TakeMessage = ui::WM_CHAR;
    Type("ab");
    EXPECT_EQ(Hosted->EditText(), "") << "a message the host answered goes no further";
    EXPECT_TRUE(Holder->Log.empty());

    Holder->TakeMessage = 0;
    // This time the character is taken at the key-press stage. 'a' passes on to the editor's own
    // OnKeyPress and into the text, and 'b' is stopped.
    Holder->TakeChar = 'b';
    std::vector<char> own;
    Hosted->OnKeyPress = [&](rtl::TObject*, char& Key) { own.push_back(Key); };
    Type("ab");
    EXPECT_EQ(Hosted->EditText(), "a");
    EXPECT_EQ(own, std::vector<char>{'a'}) << "a character the host took never reaches the editor";

    Holder->Log.clear();
    // The holder logs both releases, F4 and F5, whose virtual key codes are 115 and 116. It zeroes
    // F4, so the editor's OnKeyUp hears only F5.
    Holder->TakeKeyUp = ui::VK_F4;
    std::vector<uint16_t> ups;
    Hosted->OnKeyUp = [&](rtl::TObject*, uint16_t& Key, ui::TShiftState) { ups.push_back(Key); };
    Key(ui::VK_F4);
    Key(ui::VK_F5);
    EXPECT_EQ(Holder->Log, (std::vector<std::string>{"up:115", "up:116"}));
    EXPECT_EQ(ups, std::vector<uint16_t>{ui::VK_F5});
}

TEST_F(HostedEditorInterface, AHostThatForbidsChangesKeepsTheTextAsItIs) {
    // With the host refusing changes, neither typing nor Delete alters the empty text.
    Holder->CanModify = false;
    Type("ab");
    Key(ui::VK_DELETE);
    EXPECT_EQ(Hosted->EditText(), "");
    EXPECT_TRUE(Hosted->WindowReadOnly());

    Holder->CanModify = true;
    // After CanModify flips back, the editor is asked to update its read-only state before typing
    // is tried again.
    Hosted->UpdateControlReadOnly();
    Type("ab");
    EXPECT_EQ(Hosted->EditText(), "ab");
}

TEST_F(HostedEditorInterface, ARefusedHolderLeavesTheEditorWithItsHost) {
    // A plain TEdit has no holder interface. The call throws, and the earlier holder stays
    // attached and keeps intercepting keys.
    auto* plain = rtl::Create<ui::TEdit>(Form);
    EXPECT_THROW(Host()->SetInplaceEditHolder(plain), rtl::Exception);
    EXPECT_EQ(Hosted->InplaceEditHolder(), Holder);
    Holder->TakeChar = 'z';
    Type("z");
    EXPECT_EQ(Hosted->EditText(), "") << "the host still sees the keys";

    // Passing nullptr detaches the editor, and Hosted() then reports false.
    Host()->SetInplaceEditHolder(nullptr);
    EXPECT_FALSE(Hosted->Hosted());
}

// The number editor's open calculator and the combo box's open list take keys in the editor's own
// window procedure, before the edit base: the host still sees those keys first, and each message
// only once however many window procedures it passes.
TEST_F(HostedEditorInterface, TheHostSeesWhatAnOpenDropDownWouldTakeFirstAndOnce) {
    // A second editor, a number editor, is attached to the same holder and placed in its own cell.
    auto* num = rtl::Create<TDBNumberEditEh>(Form);
    num->SetParent(Holder);
    static_cast<IHostableEditEh*>(num)->SetInplaceEditHolder(Holder);
    num->SetEditorBounds(ui::Rect(20, 60, 120, 80));
    Focus(num);
    Holder->Seen.clear();
    Type("5");
    EXPECT_EQ(num->EditText(), "5");
    // A single typed character reaches the holder's EditorWndProc exactly once.
    EXPECT_EQ(Holder->Seen[ui::WM_CHAR], 1);

    num->DropDown();
    Pump();
    ASSERT_TRUE(num->CalculatorOpen());
    const AnsiString shown = num->PopupCalculator()->DisplayText();
    // With the calculator open and WM_CHAR answered by the host, '7' leaves the display as it was.
    // Unanswered, the same key changes it.
    Holder->TakeMessage = ui::WM_CHAR;
    Type("7");
    EXPECT_EQ(num->PopupCalculator()->DisplayText(), shown) << "a character the host answered";
    Holder->TakeMessage = 0;
    Type("7");
    EXPECT_NE(num->PopupCalculator()->DisplayText(), shown);
    // Closed with false, so the calculator's state is not taken into the editor.
    num->CloseUp(false);

    auto* combo = rtl::Create<TDBComboBoxEh>(Form);
    combo->SetParent(Holder);
    // Three items give Down room to move the selection away from its first index.
    for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);
    static_cast<IHostableEditEh*>(combo)->SetInplaceEditHolder(Holder);
    combo->SetEditorBounds(ui::Rect(20, 90, 120, 110));
    Focus(combo);
    combo->DropDown();
    Pump();
    ASSERT_TRUE(combo->ListOpen());
    const int selected = combo->PopupList()->ItemIndex();
    // WM_KEYDOWN answered by the host keeps Down out of the open list. The unanswered Down that
    // follows moves the list's ItemIndex.
    Holder->TakeMessage = ui::WM_KEYDOWN;
    Key(ui::VK_DOWN);
    EXPECT_EQ(combo->PopupList()->ItemIndex(), selected) << "a key the host answered stays out of the list";
    Holder->TakeMessage = 0;
    Key(ui::VK_DOWN);
    EXPECT_NE(combo->PopupList()->ItemIndex(), selected);
    combo->CloseUp(false);
}

}  // namespace
