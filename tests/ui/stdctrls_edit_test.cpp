/*
 * Tests single-line edits and memos through the input fixture: keys, typing and undo, the
 * clipboard, mouse selection, edit messages, scrolling, alignment, the caret and the primary
 * selection. EditTest's MakeEdit gives each test an edit placed by PlaceEdit with its starting
 * text, while MemoTest tests build their memos by hand. State kept by the fixture, such as the
 * Changes counter, the clipboard, the test Clock, the caret state and the recording surface, lets
 * each test check side effects after input. Pixel expectations rely on the default font's 6-pixel
 * characters, with text starting at x = 1.
 */
#include "edit_fixture.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

class EditTest : public EditControlTest {
protected:
    TEdit* MakeEdit(const rtl::AnsiString& Text = {}) {
        // The text is set inside PlaceEdit's callback; the edit that comes back is focused with
        // all of its text selected, which the caret test relies on.
        return PlaceEdit<TEdit>([&](TEdit* e) { e->SetText(Text); });
    }
};

// Anchor and Caret are passed to SetSel as the fixed and moving ends of the starting selection;
// Result, SelStart and SelLength are what the edit must hold after Keys.
struct KeyCase {
    const char* Name;
    const char8_t* Text;
    int Anchor, Caret;
    std::vector<TStroke> Keys;
    const char8_t* Result;
    int SelStart, SelLength;
};

TEST_F(EditTest, KeysEditCyrillicText) {
    // Word moves stop at the start of the next word: in "Опись фонда №1" the first lands at 6,
    // after "Опись ", and the second at 12, before "№1". In a single line, up moves one character
    // left, from 3 to 2.
    const KeyCase cases[] = {
        {"type at caret", u8"Опись", 2, 2, {{0, false, false, '\xE0'}}, u8"Опаись", 3, 0},
        {"typing replaces selection", u8"Опись фонда", 0, 5, {{0, false, false, '\xC0'}}, u8"А фонда", 1, 0},
        {"backspace", u8"Опись", 5, 5, {{0, false, false, '\b'}}, u8"Опис", 4, 0},
        {"backspace at start does nothing", u8"Опись", 0, 0, {{0, false, false, '\b'}}, u8"Опись", 0, 0},
        {"delete", u8"Опись", 0, 0, {K(VK_DELETE)}, u8"пись", 0, 0},
        {"shift+left selects backwards", u8"Опись", 5, 5, {SK(VK_LEFT), SK(VK_LEFT)}, u8"Опись", 3, 2},
        {"left collapses a selection to its start", u8"Опись", 1, 4, {K(VK_LEFT)}, u8"Опись", 1, 0},
        {"ctrl+right to next word", u8"Опись фонда №1", 0, 0, {CK(VK_RIGHT)}, u8"Опись фонда №1", 6, 0},
        {"ctrl+right twice", u8"Опись фонда №1", 0, 0, {CK(VK_RIGHT), CK(VK_RIGHT)}, u8"Опись фонда №1", 12, 0},
        {"ctrl+left from the end", u8"Опись фонда", 11, 11, {CK(VK_LEFT)}, u8"Опись фонда", 6, 0},
        {"ctrl+shift+left selects a word", u8"Опись фонда", 11, 11, {CSK(VK_LEFT)}, u8"Опись фонда", 6, 5},
        {"shift+home", u8"Опись фонда", 5, 5, {SK(VK_HOME)}, u8"Опись фонда", 0, 5},
        {"shift+end", u8"Опись фонда", 6, 6, {SK(VK_END)}, u8"Опись фонда", 6, 5},
        {"ctrl+delete removes to the next word", u8"Опись фонда", 0, 0, {CK(VK_DELETE)}, u8"фонда", 0, 0},
        {"up acts as left in a single line", u8"Опись", 3, 3, {K(VK_UP)}, u8"Опись", 2, 0},
    };
    // Each case gets a fresh edit that is freed afterwards, so no selection, undo history or
    // scroll offset carries over to the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* e = MakeEdit(Cp(c.Text));
        e->SetSel(c.Anchor, c.Caret);
        Strokes(c.Keys);
        EXPECT_EQ(e->Text(), Cp(c.Result));
        EXPECT_EQ(e->SelStart(), c.SelStart);
        EXPECT_EQ(e->SelLength(), c.SelLength);
        e->Free();
    }
}

TEST_F(EditTest, TypingNotifiesEachChangeAndUndoRestoresTheWholeRun) {
    auto* e = MakeEdit(Cp(u8"Фонд"));
    e->SetSel(4, 4);
    // " №5" is typed as three characters, one change notification each, so Changes reaches 3.
    Type(Cp(u8" №5"));
    EXPECT_EQ(e->Text(), Cp(u8"Фонд №5"));
    EXPECT_EQ(Changes, 3);
    EXPECT_TRUE(e->Modified());
    // Ctrl+Z undoes the typed run at once; a second Ctrl+Z redoes it.
    Stroke(CK('Z'));
    EXPECT_EQ(e->Text(), Cp(u8"Фонд"));
    EXPECT_EQ(e->SelStart(), 4);
    Stroke(CK('Z'));
    EXPECT_EQ(e->Text(), Cp(u8"Фонд №5"));
    // A caret move ends the run: the next undo takes back only what came after it.
    Stroke(K(VK_HOME));
    Type("X");
    EXPECT_EQ(e->Text(), Cp(u8"XФонд №5"));
    e->Undo();
    EXPECT_EQ(e->Text(), Cp(u8"Фонд №5"));
}

TEST_F(EditTest, TextSetByCodeResetsCaretUndoAndModified) {
    auto* e = MakeEdit(Cp(u8"абв"));
    Type("x");
    ASSERT_TRUE(e->CanUndo());
    // Changes reaches 2, one for the typed 'x' and one for SetText; text set by code clears
    // Modified and the undo history and puts the caret at 0.
    e->SetText(Cp(u8"где"));
    EXPECT_EQ(Changes, 2);
    EXPECT_FALSE(e->Modified());
    EXPECT_FALSE(e->CanUndo());
    EXPECT_EQ(e->SelStart(), 0);
}

TEST_F(EditTest, ClipboardCutCopyPasteAndRefusals) {
    auto* e = MakeEdit(Cp(u8"Акт приёма"));
    // Positions 4 to 10 of "Акт приёма" are "приёма".
    e->SetSel(4, 10);
    Stroke(CK('C'));
    EXPECT_EQ(Clipboard()->AsText(), Cp(u8"приёма"));
    Stroke(CK('X'));
    EXPECT_EQ(e->Text(), Cp(u8"Акт "));
    // The next stroke pastes back what the cut just removed.
    Stroke(SK(VK_INSERT));
    EXPECT_EQ(e->Text(), Cp(u8"Акт приёма"));

    // Text with a character 1251 lacks is refused whole, never stored as '?'.
    Clipboard()->SetAsWideText(u"опись \u4E2D");
    // The beep count shows that the refused paste is signalled to the user as well as leaving the
    // text alone.
    const int beeps = MessageBeepCount();
    Stroke(CK('V'));
    EXPECT_EQ(e->Text(), Cp(u8"Акт приёма"));
    EXPECT_EQ(MessageBeepCount(), beeps + 1);

    // Line breaks in a single-line edit keep every line, joined by spaces.
    Clipboard()->SetAsWideText(u"\u0443\u043b. \u041c\u0438\u0440\u0430\r\n\u0434. 5\n\u043a\u0432. 2");
    e->SelectAll();
    Stroke(CK('V'));
    EXPECT_EQ(e->Text(), Cp(u8"ул. Мира д. 5 кв. 2"));

    // A password edit gives nothing away.
    e->SetPasswordChar('*');
    e->SelectAll();
    Clipboard()->SetAsText("keep");
    Stroke(CK('C'));
    EXPECT_EQ(Clipboard()->AsText(), "keep");
}

TEST_F(EditTest, MaxLengthStopsTypingAndCutsPastes) {
    auto* e = MakeEdit("");
    e->SetMaxLength(5);
    // "Москва" has six letters, so typing stops after the fifth.
    Type(Cp(u8"Москва"));
    EXPECT_EQ(e->Text(), Cp(u8"Москв"));
    // A paste is cut to the room left.
    Clipboard()->SetAsText("123");
    // With the edit full, a paste at a bare caret adds nothing. Replacing two selected letters
    // leaves room for two, so "12" of "123" replaces "Мо".
    e->SetSel(1, 1);
    Stroke(CK('V'));
    EXPECT_EQ(e->Text(), Cp(u8"Москв"));
    e->SetSel(0, 2);
    Stroke(CK('V'));
    EXPECT_EQ(e->Text(), Cp(u8"12скв"));
}

TEST_F(EditTest, MaxLengthCutsAPasteToTheRoomLeft) {
    auto* e = MakeEdit(Cp(u8"ab"));
    e->SetMaxLength(4);
    Clipboard()->SetAsText("12345");
    e->SetSel(2, 2);
    Stroke(CK('V'));
    // "ab" with MaxLength 4 leaves room for 2, so only "12" of "12345" is kept.
    EXPECT_EQ(e->Text(), "ab12");
}

TEST_F(EditTest, ReadOnlyRefusesEditsButCopies) {
    auto* e = MakeEdit(Cp(u8"Фонд"));
    e->SetReadOnly(true);
    e->SelectAll();
    // Typing, Delete and a cut are all refused without a single change notification, while copying
    // still works.
    Type("x");
    Stroke(K(VK_DELETE));
    Stroke(CK('X'));
    EXPECT_EQ(e->Text(), Cp(u8"Фонд"));
    EXPECT_EQ(Changes, 0);
    Stroke(CK('C'));
    EXPECT_EQ(Clipboard()->AsText(), Cp(u8"Фонд"));
}

TEST_F(EditTest, CharCaseAppliesToTypedPastedAndSetText) {
    auto* e = MakeEdit("");
    e->SetCharCase(ecUpperCase);
    Type(Cp(u8"ёж"));
    Clipboard()->SetAsText(Cp(u8"ик"));
    Stroke(CK('V'));
    EXPECT_EQ(e->Text(), Cp(u8"ЁЖИК"));
    // Changing CharCase converts the text already present, and text set later by code is converted
    // too.
    e->SetCharCase(ecLowerCase);
    EXPECT_EQ(e->Text(), Cp(u8"ёжик"));
    e->SetText(Cp(u8"ДОМ"));
    EXPECT_EQ(e->Text(), Cp(u8"дом"));
}

TEST_F(EditTest, MouseSelectsByClickShiftClickDragAndDoubleClick) {
    // Each character of the default font is 6 pixels wide; the text starts at x = 1.
    auto* e = MakeEdit(Cp(u8"Опись фонда"));
    // x = 14 lies one pixel into the third character, whose left edge is 1 + 6 * 2 = 13, so the
    // caret goes to position 2. The shift-click at 9 then extends from that anchor: length 7.
    Click(e, 1 + 6 * 2 + 1, 5);
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 0);
    Click(e, 1 + 6 * 9 + 1, 5, true);
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 7);

    // A drag from position 8 back to 1 selects 1..8, length 7, with the caret at the moving end,
    // 1; ResetDoubleClick stops the next press from pairing with this one.
    MouseInput(WM_LBUTTONDOWN, At(e, 1 + 6 * 8, 5));
    MouseInput(WM_MOUSEMOVE, At(e, 1 + 6 * 4, 5));
    MouseInput(WM_MOUSEMOVE, At(e, 1 + 6 * 1, 5));
    MouseInput(WM_LBUTTONUP, At(e, 1 + 6 * 1, 5));
    Pump();
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 7);
    EXPECT_EQ(e->CaretPos(), 1);
    ResetDoubleClick();

    // Two press and release pairs at x = 45 fall inside "фонда", positions 6 to 11, and make a
    // double click that selects the word.
    MouseInput(WM_LBUTTONDOWN, At(e, 1 + 6 * 7 + 2, 5));
    MouseInput(WM_LBUTTONUP, At(e, 1 + 6 * 7 + 2, 5));
    MouseInput(WM_LBUTTONDOWN, At(e, 1 + 6 * 7 + 2, 5));
    MouseInput(WM_LBUTTONUP, At(e, 1 + 6 * 7 + 2, 5));
    Pump();
    EXPECT_EQ(e->SelText(), Cp(u8"фонда"));
}

TEST_F(EditTest, AutoSelectOnEnterAndEditMessages) {
    auto* other = MakeEdit("");
    auto* e = rtl::Create<TEdit>(Form);
    e->SetParent(Form);
    e->SetBounds(10, 50, 100, 24);
    e->SetText(Cp(u8"Архив"));
    e->SetFocus();
    // Focusing this edit selects all five letters.
    EXPECT_EQ(e->SelLength(), 5);
    (void)other;

    e->Perform(EM_SETSEL, 1, 3);
    uint32_t s = 0, en = 0;
    e->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&en));
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(en, 3u);
    // Select all with the caret at the end; then the caret at the end with nothing selected.
    e->Perform(EM_SETSEL, 2147483647, 0);
    EXPECT_EQ(e->SelLength(), 5);
    EXPECT_EQ(e->CaretPos(), 5);
    e->Perform(EM_SETSEL, 2147483647, static_cast<LPARAM>(-1));
    EXPECT_EQ(e->SelStart(), 5);
    EXPECT_EQ(e->SelLength(), 0);

    const std::string add = "1";
    // A wParam of 1 asks for an undoable replacement, which EM_CANUNDO then reports.
    e->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(add.c_str()));
    EXPECT_EQ(e->Text(), Cp(u8"Архив1"));
    EXPECT_EQ(e->Perform(EM_CANUNDO), 1);
    EXPECT_EQ(e->Perform(EM_GETMODIFY), 1);

    // The formatting rectangle: set without redraw, read back, and used for hit tests.
    TRect r = Rect(20, 2, 90, 20);
    // EM_SETRECTNP sets the formatting rectangle without a redraw. Text then starts at its left
    // edge, 20, so x = 33 hits character 2 (reported in the low word), and character 3 sits at 20
    // + 18.
    e->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    TRect got;
    e->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, r);
    const LRESULT hit = e->Perform(EM_CHARFROMPOS, 0, PointToLParam(20 + 6 * 2 + 1, 5));
    EXPECT_EQ(hit & 0xFFFF, 2);
    EXPECT_EQ(e->PosFromChar(3).X, 20 + 6 * 3);
}

TEST_F(EditTest, ChangeReachesTheControlThroughItsParent) {
    MakeEdit("");
    std::vector<UINT> codes;
    // The form's window procedure is wrapped to record the high word of each WM_COMMAND, the
    // notification code, before normal handling; it is reset to nullptr at the end so later
    // messages skip a lambda holding locals.
    Form->WindowProc = [&, this](TMessage& M) {
        if (M.Msg == WM_COMMAND) codes.push_back(M.WParamHi);
        Form->WndProc(M);
    };
    Type("a");
    EXPECT_EQ(codes, std::vector<UINT>{EN_CHANGE});
    EXPECT_EQ(Changes, 1);
    Form->WindowProc = nullptr;
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretInView) {
    auto* e = MakeEdit("");
    // At 60 pixels the edit holds fewer than sixteen 6-pixel characters (96 pixels), so typing
    // them must scroll.
    e->SetWidth(60);
    Type("0123456789012345");
    EXPECT_GT(e->ScrollX(), 0);
    const TPoint caret = e->PosFromChar(e->CaretPos());
    EXPECT_GE(caret.X, e->EditRect().Left);
    EXPECT_LE(caret.X, e->EditRect().Right);
    Stroke(K(VK_HOME));
    EXPECT_EQ(e->ScrollX(), 0);
}

class MemoTest : public InputTest {};

// A bar the memo asks for is always there: greyed while the text fits, live once it does not.
TEST_F(MemoTest, ItsScrollBarStaysAndIsGreyedWhileTheTextFits) {
    auto* m = rtl::Create<TMemo>(Form);
    m->SetParent(Form);
    m->SetBounds(10, 10, 200, 100);
    m->SetScrollBars(TScrollStyle::ssVertical);
    m->SetText("One line");
    Form->Show();
    Pump();
    EXPECT_TRUE(m->ScrollBarVisible(SB_VERT));
    // With one line the vertical bar stays visible, but both of its arrows are disabled.
    EXPECT_EQ(m->ScrollBarArrowsDisabled(SB_VERT), UINT(ESB_DISABLE_BOTH));
    EXPECT_FALSE(m->ScrollBarVisible(SB_HORZ));
    rtl::AnsiString text;
    for (int i = 0; i < 40; ++i) text += (i ? "\r\n" : "") + ("Line " + std::to_string(i));
    m->SetText(text);
    EXPECT_TRUE(m->ScrollBarVisible(SB_VERT));
    EXPECT_EQ(m->ScrollBarArrowsDisabled(SB_VERT), UINT(ESB_ENABLE_BOTH));
    m->SetText("");
    EXPECT_TRUE(m->ScrollBarVisible(SB_VERT));
    EXPECT_EQ(m->ScrollBarArrowsDisabled(SB_VERT), UINT(ESB_DISABLE_BOTH));
}

// The memo's own bars move the view: arrows, paging, ends and the thumb, while the caret keeps its
// place in the text and the bars follow the caret when it moves.
TEST_F(MemoTest, ScrollBarsMoveTheViewAndKeepTheCaretInStep) {
    auto* m = rtl::Create<TMemo>(Form);
    m->SetParent(Form);
    m->SetBounds(10, 10, 200, 100);
    m->SetScrollBars(TScrollStyle::ssBoth);
    m->SetWordWrap(false);
    rtl::AnsiString text;
    // A hundred lines; the last one is lengthened so the horizontal bar has something to scroll.
    for (int i = 0; i < 100; ++i) text += (i ? "\r\n" : "") + ("Line " + std::to_string(i));
    text += " and a line much wider than the memo can show at once";
    m->SetText(text);
    Form->Show();
    m->SetFocus();
    Pump();
    const auto top = [&] { return static_cast<int>(m->Perform(EM_GETFIRSTVISIBLELINE, 0, 0)); };
    TScrollInfo si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(m->GetScrollInfo(SB_VERT, si));
    // nMax is 99, one less than the line count; last = 100 - page is the highest first visible
    // line.
    EXPECT_EQ(si.nMax, 99);
    const int page = static_cast<int>(si.nPage);
    ASSERT_GT(page, 1);
    const int last = 100 - page;
    const auto scroll = [&](UINT Msg, int Code, int Pos = 0) {
        SendMessage(m->Handle(), Msg, MakeWParam(Code, Pos), 0);
    };
    struct TCase {
        int Code, Pos, Top;
    };
    // Each case starts where the previous one left off: line down to 1, page down to 1 + page,
    // line up to page. At the bottom, further line or page moves stay at last, and the thumb
    // position sets 40 exactly.
    const TCase cases[] = {
        {SB_LINEDOWN, 0, 1},    {SB_PAGEDOWN, 0, 1 + page}, {SB_LINEUP, 0, page},       {SB_BOTTOM, 0, last},
        {SB_LINEDOWN, 0, last}, {SB_PAGEDOWN, 0, last},     {SB_THUMBPOSITION, 40, 40}, {SB_PAGEUP, 0, 40 - page},
        {SB_TOP, 0, 0},         {SB_LINEUP, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        scroll(WM_VSCROLL, c.Code, c.Pos);
        EXPECT_EQ(top(), c.Top);
        EXPECT_EQ(m->GetScrollPos(SB_VERT), c.Top);
        EXPECT_EQ(m->CaretPos(), 0) << "scrolling leaves the caret in the text";
        EXPECT_EQ(CaretState().Rect.Top, m->PosFromChar(0).Y) << "and the caret moves with its line";
    }
    // The mouse on the bar: the down arrow moves a line, the thumb drags the view along.
    const TRect w = m->WindowRectOnScreen();
    // Six pixels in from the right and just above the 17-pixel horizontal bar lies the vertical
    // bar's down arrow.
    MouseInput(WM_LBUTTONDOWN, Point(w.Right - 6, w.Bottom - 17 - 6));
    MouseInput(WM_LBUTTONUP, Point(w.Right - 6, w.Bottom - 17 - 6));
    Pump();
    EXPECT_EQ(top(), 1);
    // Just below the top 17-pixel arrow is where the thumb sits while the view is scrolled by one
    // line.
    const TPoint onThumb = Point(w.Right - 6, w.Top + 17 + 5);
    ASSERT_EQ(SendMessage(m->Handle(), WM_NCHITTEST, 0, PointToLParam(onThumb.X, onThumb.Y)), HTVSCROLL);
    MouseInput(WM_LBUTTONDOWN, onThumb);
    MouseInput(WM_MOUSEMOVE, Point(onThumb.X, onThumb.Y + 25));
    Pump();
    const int dragged = top();
    EXPECT_GT(dragged, 10) << "the view follows the thumb while it is dragged";
    MouseInput(WM_LBUTTONUP, Point(onThumb.X, onThumb.Y + 25));
    Pump();
    EXPECT_EQ(top(), dragged);
    EXPECT_EQ(m->GetScrollPos(SB_VERT), dragged);
    EXPECT_EQ(m->CaretPos(), 0);
    // Moving the caret brings its line into view and the bar with it.
    Stroke(CK(VK_END));
    EXPECT_EQ(top(), last);
    EXPECT_EQ(m->GetScrollPos(SB_VERT), last);
    EXPECT_GT(m->GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(m->GetScrollPos(SB_HORZ), m->ScrollX());
    // Across: arrows by a step, the ends, and nothing past the widest line.
    scroll(WM_HSCROLL, SB_TOP);
    EXPECT_EQ(m->ScrollX(), 0);
    scroll(WM_HSCROLL, SB_LINEDOWN);
    const int step = m->ScrollX();
    EXPECT_GT(step, 0);
    EXPECT_EQ(m->GetScrollPos(SB_HORZ), step);
    scroll(WM_HSCROLL, SB_BOTTOM);
    si.fMask = SIF_ALL;
    m->GetScrollInfo(SB_HORZ, si);
    // The horizontal range ends at nMax - nPage + 1, the largest offset that still fills the page;
    // a page move from there stays put.
    EXPECT_EQ(m->ScrollX(), si.nMax - static_cast<int>(si.nPage) + 1);
    scroll(WM_HSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(m->ScrollX(), si.nMax - static_cast<int>(si.nPage) + 1);
    // A single-line edit has no bars of its own to follow.
    auto* e = rtl::Create<TEdit>(Form);
    e->SetParent(Form);
    e->SetText("abc");
    // A vertical scroll message to a single-line edit leaves its first visible line at 0.
    SendMessage(e->Handle(), WM_VSCROLL, MakeWParam(SB_BOTTOM, 0), 0);
    EXPECT_EQ(e->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// A right or centred memo places each line that fits by its alignment: drawn there, the caret
// there, and a click there reaching the character under it. A line wider than the memo starts at
// the left edge as in a left memo.
TEST_F(MemoTest, EachLineIsPlacedByTheAlignment) {
    auto* m = rtl::Create<TMemo>(Form);
    m->SetParent(Form);
    m->SetBounds(0, 0, 200, 100);
    // The second line, 80 'w' characters, is wider than the 200-pixel memo and so keeps left
    // placement.
    m->SetText("abc\r\n" + AnsiString(80, 'w'));
    Form->Show();
    m->SetFocus();
    Pump();
    const TRect r = m->EditRect();
    const int tw = m->MeasureTextExtent("abc").cx;
    const struct TCase {
        TAlignment Align;
        int X;
    } cases[] = {
        {taLeftJustify, r.Left}, {taRightJustify, r.Right - tw - 1}, {taCenter, r.Left + (r.Width() - tw) / 2}};
    for (const auto& c : cases) {
        m->SetAlignment(c.Align);
        m->SetFocus();
        Pump();
        EXPECT_EQ(m->PosFromChar(0).X, c.X) << int(c.Align);
        EXPECT_EQ(m->PosFromChar(3).X, c.X + tw);
        // Character 5 is the start of the wide line: "abc" takes 0 to 2 and the line break takes 3
        // and 4.
        EXPECT_EQ(m->PosFromChar(5).X, r.Left) << "the wide line";
        m->SetSel(3, 3);
        EXPECT_EQ(CaretState().Rect.Left, c.X + tw);
        EXPECT_EQ(m->CharFromPos(Point(c.X + 1, r.Top + 1)), 0);
        EXPECT_EQ(m->CharFromPos(Point(c.X + tw + 1, r.Top + 1)), 3);
        // The recording is cleared and the memo repainted, so only this alignment's draws are
        // searched for "abc" at the expected x.
        auto* rec = static_cast<TRecordingSurface*>(Form->Surface());
        rec->Clear();
        m->Repaint();
        TPoint origin;
        TRegion clip;
        m->PaintSurface(origin, clip);
        bool drawn = false;
        for (const TDrawRecord* t : rec->OfKind(TDrawOp::Text))
            drawn = drawn || (t->Text == "abc" && t->Rect.Left == origin.X + c.X);
        EXPECT_TRUE(drawn) << int(c.Align);
    }
}

TEST_F(MemoTest, LinesEnterAndVerticalMoves) {
    auto* m = rtl::Create<TMemo>(Form);
    m->SetParent(Form);
    m->SetBounds(0, 0, 200, 100);
    Form->Show();
    m->SetFocus();
    m->Lines()->Add(Cp(u8"первая"));
    m->Lines()->Add(Cp(u8"вторая строка"));
    // Lines added one by one are joined with "\r\n" in Text.
    EXPECT_EQ(m->Text(), Cp(u8"первая\r\nвторая строка"));
    EXPECT_EQ(m->Lines()->Count(), 2);
    m->SetSel(3, 3);
    Stroke(K(VK_DOWN));
    EXPECT_EQ(m->CaretPosition(), Point(3, 1));
    Stroke(K(VK_END));
    Stroke(K(VK_RETURN));
    Type(Cp(u8"три"));
    EXPECT_EQ(m->Lines()->Count(), 3);
    EXPECT_EQ(m->Lines()->Strings(2), Cp(u8"три"));
    // Backspace at a line start joins the lines; a line break is one step for the caret.
    Stroke(K(VK_HOME));
    // Backspace at the start of the third line joins it onto the second.
    Stroke(K(VK_BACK));
    EXPECT_EQ(m->Lines()->Strings(1), Cp(u8"вторая строкатри"));
    Stroke(K(VK_UP));
    EXPECT_EQ(m->CaretPosition().Y, 0);
    // Pasted line breaks of any kind become the memo's.
    Clipboard()->SetAsText("a\nb\rc");
    m->SelectAll();
    Stroke(CK('V'));
    EXPECT_EQ(m->Text(), "a\r\nb\r\nc");
    m->Lines()->Delete(1);
    EXPECT_EQ(m->Text(), "a\r\nc");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The caret: where typing goes, shown only in the focused edit, blinking on the clock.
TEST_F(EditTest, CaretFollowsTheSelectionAndTheFocusAndBlinks) {
    auto* other = MakeEdit("");
    auto* e = MakeEdit(Cp(u8"Опись фонда"));  // focused, all selected, caret at the end
    // The caret's x is read where the caret itself was placed, not from the selection.
    const auto caretX = [] {
        TPoint p;
        EXPECT_TRUE(GetCaretPos(p));
        return p.X;
    };
    EXPECT_EQ(CaretState().Owner, e->Handle());
    EXPECT_TRUE(CaretState().Shown);
    // The caret is 11 pixels high, matching the default font's row.
    EXPECT_EQ(CaretState().Rect.Height(), 11);
    // Six pixels a character from x = 1.
    struct {
        const char* Name;
        std::vector<TStroke> Keys;
        int X;
    } cases[] = {
        {"end of the selected text", {}, 1 + 6 * 11},
        {"home", {K(VK_HOME)}, 1},
        {"shift+right moves the selection's moving end", {SK(VK_RIGHT), SK(VK_RIGHT)}, 1 + 6 * 2},
        {"typing over the selection", {{0, false, false, 'x'}}, 1 + 6 * 1},
        {"ctrl+right to the next word", {CK(VK_RIGHT)}, 1 + 6 * 5},
        {"ctrl+a selects all, the caret at the end", {CK('A')}, 1 + 6 * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Strokes(c.Keys);
        EXPECT_EQ(caretX(), c.X);
        EXPECT_TRUE(CaretState().Drawn) << "moving shows the caret at once";
    }
    Click(e, 1 + 6 * 4 + 1, 5);
    EXPECT_EQ(caretX(), 1 + 6 * 4);

    // Drawn inverted over the edit's painting, and blinking off and on again.
    Pump();
    Form->Update();
    auto& rec = *static_cast<TRecordingSurface*>(Form->Surface());
    rec.Clear();
    // One blink time on the test clock hides the caret, and the update repaints its pixels without
    // it.
    Clock.Advance(GetCaretBlinkTime());
    rtl::ProcessTimers();
    EXPECT_FALSE(CaretState().Drawn);
    Form->Update();
    // The lambda counts inverting fills one pixel wide and 11 high at the caret's place: the
    // edit's left + 2 + 1, then four characters of 6 pixels.
    const auto inverted = [&] {
        int n = 0;
        for (const TDrawRecord* r : rec.OfKind(TDrawOp::FillRect))
            n += r->Rop == DSTINVERT && r->Rect == Bounds(e->Left() + 2 + 1 + 6 * 4, e->Top() + 2, 1, 11);
        return n;
    };
    EXPECT_EQ(inverted(), 0);
    EXPECT_FALSE(rec.Records().empty()) << "the caret's pixels painted again without it";
    rec.Clear();
    Clock.Advance(GetCaretBlinkTime());
    rtl::ProcessTimers();
    EXPECT_TRUE(CaretState().Drawn);
    Form->Update();
    EXPECT_EQ(inverted(), 1);

    // The focus takes the caret along; a drop-down list and a button show none.
    other->SetFocus();
    EXPECT_EQ(CaretState().Owner, other->Handle());
    auto* list = rtl::Create<TComboBox>(Form);
    list->SetParent(Form);
    list->SetStyle(csDropDownList);
    list->SetBounds(10, 100, 150, 24);
    list->SetFocus();
    // A drop-down list has no caret, so no window owns one while it has the focus.
    EXPECT_EQ(CaretState().Owner, 0u);
    other->SetFocus();
    EXPECT_TRUE(CaretState().Shown);
    Form->Hide();
    EXPECT_EQ(CaretState().Owner, 0u) << "a hidden form's edit loses the focus and its caret";
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// What the user selects becomes the primary selection, for middle-click pasting elsewhere.
TEST_F(EditTest, AUserSelectionBecomesThePrimarySelection) {
    auto* e = MakeEdit(Cp(u8"Опись фонда"));
    std::vector<AnsiString> shared;
    // The handler records each text the edit offers as the primary selection.
    SetPrimarySelectionHandler([&](const AnsiString& T) { shared.push_back(T); });
    const struct {
        const char* Name;
        std::function<void()> Act;
        const char8_t* Want;
    } cases[] = {
        {"shift+arrows",
         [&] {
             Strokes({K(VK_HOME), SK(VK_RIGHT), SK(VK_RIGHT)});
         },
         u8"Оп"},
        {"a drag, shared when the button goes up",
         [&] {
             MouseInput(WM_LBUTTONDOWN, At(e, 1 + 6 * 6, 5));
             MouseInput(WM_MOUSEMOVE, At(e, 1 + 6 * 11, 5));
             // Nothing is offered while the drag is still under way.
             EXPECT_TRUE(shared.empty());
             MouseInput(WM_LBUTTONUP, At(e, 1 + 6 * 11, 5));
             Pump();
             ResetDoubleClick();
         },
         u8"фонда"},
        {"a double click on a word",
         [&] {
             // The clock is moved on so these two presses pair with each other, not with the
             // drag's press, to form the double click.
             Clock.Advance(1000);
             for (int i = 0; i < 2; ++i) {
                 MouseInput(WM_LBUTTONDOWN, At(e, 1 + 6 * 2, 5));
                 MouseInput(WM_LBUTTONUP, At(e, 1 + 6 * 2, 5));
             }
             Pump();
             ResetDoubleClick();
         },
         u8"Опись"},
        {"ctrl+a", [&] { Stroke(CK('A')); }, u8"Опись фонда"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        shared.clear();
        c.Act();
        ASSERT_FALSE(shared.empty());
        EXPECT_EQ(shared.back(), Cp(c.Want));
        EXPECT_EQ(PrimarySelection(), Cp(c.Want));
    }
    // Selections made by code and a password's never leave the edit.
    shared.clear();
    // A selection set by code, and any selection in a password edit, is never offered to the
    // handler.
    e->SetSel(0, 3);
    e->SetPasswordChar('*');
    Stroke(CK('A'));
    EXPECT_TRUE(shared.empty());
    SetPrimarySelectionHandler({});
}

}  // namespace
}  // namespace uitest
