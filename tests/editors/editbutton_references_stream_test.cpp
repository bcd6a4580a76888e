// A button's action, drop-down menu and glyph go with the form: the references by the names of the
// form's components, the glyph as its image.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/DBCtrlsEh.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Menus.h"
#include "tests/support/ui_fixture.h"

using namespace editors;

namespace {

// What a stored form holds: an action and a menu first, then an editor that uses them.
struct TButtonForm {
    ui::TForm* Form;
    ui::TAction* Action;
    ui::TPopupMenu* Menu;
    TDBEditEh* Edit;
};

class EditButtonReferencesTest : public uitest::UiTest {
protected:
    // Builds the same three components on any form, owned by it and under fixed names, so
    // references written from one form can be resolved by name when read into another form built
    // the same way.
    TButtonForm Build(ui::TForm* F) {
        TButtonForm b{F, rtl::Create<ui::TAction>(F), rtl::Create<ui::TPopupMenu>(F), rtl::Create<TDBEditEh>(F)};
        b.Action->SetName("actFind");
        b.Menu->SetName("pmFind");
        b.Edit->SetName("Edit");
        b.Edit->SetParent(F);
        return b;
    }
    // Streams the form and everything it owns into memory and returns the raw bytes as a string,
    // so tests can search them and patch single bytes.
    static std::string Write(ui::TForm* F) {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(F, s);
        return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    }
    static void Read(ui::TForm* F, const std::string& Stream) {
        rtl::TMemoryStream s;
        s.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
        // The stream must be rewound after being filled; otherwise reading would start at the end
        // of the copied bytes.
        s.SetPosition(0);
        rtl::ReadComponentFromStream(F, s);
    }
    static bool Has(const std::string& Stream, const char* Name) { return Stream.find(Name) != std::string::npos; }
    // Gives each of the 3x2 pixels a distinct colour, 0x102030 times 1 + x + 3y: pixel (0,0) gets
    // 0x102030 and pixel (2,1) gets six times that, 0x60C120, all within the low 24 bits.
    static void Paint(ui::TBitmap* B) {
        B->SetSize(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) B->Surface().ScanLine(y)[x] = 0x102030u * static_cast<uint32_t>(1 + x + 3 * y);
    }
};

TEST_F(EditButtonReferencesTest, ActionMenuAndGlyphArriveInAFreshForm) {
    TButtonForm w = Build(Form);
    w.Action->SetHint("Find");
    w.Action->SetShortCut(ui::scCtrl | 'F');
    w.Action->SetEnabled(false);
    // The editor's own button is invisible by default: the action shows it.
    w.Edit->EditButton()->SetAction(w.Action);
    ASSERT_TRUE(w.Edit->EditButton()->Visible());
    TEditButtonEh* item = w.Edit->EditButtons()->Add();
    item->SetAction(w.Action);
    item->SetEnabled(true);  // the user's own value, although the default
    item->SetDropdownMenu(w.Menu);
    rtl::TOwnedPtr<ui::TBitmap> glyph(rtl::Create<ui::TBitmap>());
    Paint(glyph.get());
    item->SetGlyph(glyph.get());
    const std::string stream = Write(Form);

    // The fresh form's action gets the same values itself, because what the buttons take from the
    // action is expected back from the action rather than from the stream.
    TButtonForm r = Build(MakeForm("Fresh"));
    r.Action->SetHint("Find");
    r.Action->SetShortCut(ui::scCtrl | 'F');
    r.Action->SetEnabled(false);
    Read(r.Form, stream);

    TEditButtonEh* main = r.Edit->EditButton();
    EXPECT_EQ(main->Action(), r.Action);
    EXPECT_TRUE(main->Visible()) << "what followed the action comes from it again";
    EXPECT_FALSE(main->Enabled());
    EXPECT_EQ(main->Hint(), "Find");
    EXPECT_EQ(main->ShortCut(), ui::scCtrl | 'F');
    EXPECT_EQ(main->DropdownMenu(), nullptr);
    EXPECT_TRUE(main->Glyph()->Empty());

    ASSERT_EQ(r.Edit->EditButtons()->Count(), 1);
    TEditButtonEh* got = r.Edit->EditButtons()->Items(0);
    EXPECT_EQ(got->Action(), r.Action);
    EXPECT_EQ(got->DropdownMenu(), r.Menu);
    // Enabled was set by hand while the action was disabled, so it broke away from the action, was
    // written, and wins over the action's false after the read.
    EXPECT_TRUE(got->Enabled()) << "the value kept against the action stays";
    EXPECT_EQ(got->ShortCut(), ui::scCtrl | 'F');
    EXPECT_TRUE(got->Glyph()->Transparent());
    ASSERT_EQ(got->Glyph()->Width(), 3);
    ASSERT_EQ(got->Glyph()->Height(), 2);
    // Only the low 24 bits are compared, since the read pixels may carry other high bits.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(got->Glyph()->Surface().ScanLine(y)[x] & 0xFFFFFFu, glyph->Surface().ScanLine(y)[x])
                << x << "," << y;

    // The read action is the button's: its changes reach the button.
    r.Action->SetHint("Look up");
    EXPECT_EQ(got->Hint(), "Look up");
    // Freeing the read action must clear the button's reference to it.
    r.Action->Free();
    EXPECT_EQ(got->Action(), nullptr);
}

TEST_F(EditButtonReferencesTest, OnlyTheFormsComponentsAreNamedAndAnUnknownNameIsRefused) {
    TButtonForm w = Build(Form);
    ui::TForm* other = MakeForm("Other");
    auto* foreignMenu = rtl::Create<ui::TPopupMenu>(other);
    foreignMenu->SetName("pmOther");
    rtl::TOwnedPtr<ui::TAction> ownerless(rtl::Create<ui::TAction>(nullptr));
    ownerless->SetName("actLoose");
    auto* unnamed = rtl::Create<ui::TPopupMenu>(Form);
    TEditButtonEh* item = w.Edit->EditButtons()->Add();
    item->SetAction(ownerless.get());
    item->SetDropdownMenu(foreignMenu);
    w.Edit->EditButton()->SetDropdownMenu(unnamed);
    // The button now points at an ownerless action, another form's menu and an unnamed menu of
    // this form; none of them is written, not even as a DropdownMenu property.
    const std::string outside = Write(Form);
    EXPECT_TRUE(Has(outside, "EditButtons"));
    EXPECT_FALSE(Has(outside, "actLoose"));
    EXPECT_FALSE(Has(outside, "pmOther"));
    EXPECT_FALSE(Has(outside, "DropdownMenu"));
    EXPECT_FALSE(Has(outside, "Glyph")) << "an empty glyph is not written";

    item->SetAction(w.Action);
    item->SetDropdownMenu(nullptr);
    w.Edit->EditButton()->SetDropdownMenu(nullptr);
    rtl::TOwnedPtr<ui::TBitmap> glyph(rtl::Create<ui::TBitmap>());
    Paint(glyph.get());
    w.Edit->EditButton()->SetGlyph(glyph.get());
    const std::string good = Write(Form);

    // The button names an action the form does not hold.
    std::string unknown = good;
    // The search starts after EditButtons so the button's reference is patched rather than the
    // action's own name; index 3 is the F of actFind, which gives a name the fresh form does not
    // hold.
    const size_t ref = unknown.find("actFind", unknown.find("EditButtons"));
    ASSERT_NE(ref, std::string::npos);
    unknown[ref + 3] = 'X';
    TButtonForm r = Build(MakeForm("Fresh"));
    try {
        Read(r.Form, unknown);
        ADD_FAILURE() << "an unknown action was read";
    } catch (const rtl::EReadError& e) {
        EXPECT_STREQ(e.what(), "Invalid property value");
    }

    // A damaged glyph is refused and leaves the glyph as it was.
    std::string damaged = good;
    // The first BM in the stream is taken to start the glyph's image, written once the glyph was
    // set on the main button; spoiling it must make the read throw.
    const size_t bm = damaged.find("BM");
    ASSERT_NE(bm, std::string::npos);
    damaged[bm] = 'X';
    TButtonForm d = Build(MakeForm("Damaged"));
    EXPECT_THROW(Read(d.Form, damaged), rtl::EReadError);
    EXPECT_TRUE(d.Edit->EditButton()->Glyph()->Empty());
}

}  // namespace
