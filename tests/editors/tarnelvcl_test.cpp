// Variant-array resizing, data sources behind properties, message copies and the window calls.
#include <gtest/gtest.h>

#include <limits>

#include "controls/editors/TarnelVCL.h"
#include "framework/ui/Forms.h"
#include "tests/support/editors_fixture.h"

namespace {

using namespace editors;
using rtl::Variant;

TEST(VariantArrayRedim, KeepsTheElementsWithinTheNewBounds) {
    struct TCase {
        int Low, High, NewHigh;
        // Kept is empty when the new high bound lies one below the low bound, because the array
        // then has no elements.
        std::vector<int> Kept;  // elements from Low on, as integers; -1 for a new Empty element
    };
    const TCase cases[] = {
        {0, 2, 4, {10, 11, 12, -1, -1}},  // grows
        {0, 2, 0, {10}},                  // shrinks
        {1, 3, 3, {10, 11, 12}},          // same bound, other low bound
        {1, 3, 0, {}},                    // empty: high bound one below the low bound
    };
    for (const TCase& c : cases) {
        Variant v = Variant::CreateArray(c.Low, c.High, rtl::varVariant);
        // The elements are filled with 10, 11, 12 and so on, starting at Low. For the case 1..3,
        // element 1 holds 10 and element 3 holds 12.
        for (int i = c.Low; i <= c.High; ++i) v.SetElement(i, Variant(10 + i - c.Low));
        // The low bound stays as it was and only the high bound changes. In the case 1..3 to 0,
        // the new high bound is one below Low, which leaves zero elements.
        VariantArrayRedim(v, c.NewHigh);
        ASSERT_EQ(v.ArrayLowBound(), c.Low);
        ASSERT_EQ(v.ArrayHighBound(), c.NewHigh);
        for (size_t k = 0; k < c.Kept.size(); ++k) {
            const Variant e = v.GetElement(c.Low + static_cast<int>(k));
            // A negative entry marks an element added by growing the array; it must be Empty.
            if (c.Kept[k] < 0)
                EXPECT_TRUE(e.IsEmpty()) << c.Low << ".." << c.High << " -> " << c.NewHigh;
            else
                EXPECT_EQ(e.AsInteger(), c.Kept[k]) << c.Low << ".." << c.High << " -> " << c.NewHigh;
        }
    }
}

// One-element arrays at either end of the bound range: kept, emptied or refused without the bound
// arithmetic running past the range.
TEST(VariantArrayRedim, BoundsAtTheEndsOfTheIntRange) {
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // In this one-element array the low bound and the high bound are both INT_MAX.
    Variant top = Variant::CreateArray(Max, Max, rtl::varVariant);
    top.SetElement(Max, Variant(7));
    VariantArrayRedim(top, Max);
    ASSERT_EQ(top.ArrayHighBound(), Max);
    EXPECT_EQ(top.GetElement(Max).AsInteger(), 7);
    // Max - 1 is one below the low bound, so the array is left with no elements rather than being
    // refused.
    VariantArrayRedim(top, Max - 1);
    EXPECT_EQ(top.ArrayCount(), 0);

    Variant bottom = Variant::CreateArray(Min, Min, rtl::varVariant);
    bottom.SetElement(Min, Variant(8));
    // Redimensioning to the same bound keeps the element, even at INT_MIN.
    VariantArrayRedim(bottom, Min);
    EXPECT_EQ(bottom.GetElement(Min).AsInteger(), 8);
    Variant bottomHigh = Variant::CreateArray(Min, Min, rtl::varVariant);
    EXPECT_THROW(VariantArrayRedim(bottomHigh, Max), rtl::EVariantInvalidOpError) << "more elements than an int counts";
    EXPECT_EQ(bottomHigh.ArrayHighBound(), Min);
}

TEST(VariantArrayRedim, RefusesNonArraysAndBoundsBelowTheLowOneAndLeavesTheValue) {
    Variant scalar(5);
    // A scalar is refused and keeps its value of 5.
    EXPECT_THROW(VariantArrayRedim(scalar, 3), rtl::EVariantInvalidOpError);
    EXPECT_EQ(scalar.AsInteger(), 5);
    Variant a = Variant::CreateArray(2, 4, rtl::varVariant);
    a.SetElement(2, Variant(7));
    // The low bound is 2. A high bound of 1 would give an empty array, but 0 is two below the low
    // bound, so the call throws a bad-index error and the array keeps 2..4 along with its element.
    EXPECT_THROW(VariantArrayRedim(a, 0), rtl::EVariantBadIndexError);
    EXPECT_EQ(a.ArrayHighBound(), 4);
    EXPECT_EQ(a.GetElement(2).AsInteger(), 7);
}

TEST(DataSetOfSourceProperty, AnswersTheSourcesDataSetOrNilForAnythingElse) {
    // The data source points at the people dataset that OpenPeople opens with its 2 rows.
    auto f = editorstest::OpenPeople(2);
    rtl::TOwnedPtr<db::TDataSource> src(rtl::Create<db::TDataSource>(nullptr));
    src->SetDataSet(f.DS.get());
    rtl::TOwnedPtr<rtl::TComponent> other(rtl::Create<rtl::TComponent>(nullptr));
    rtl::TComponent* holder = other.get();

    // A reader that returns a data source yields that source's dataset.
    EXPECT_EQ(DataSetOfSourceProperty(holder, [&](rtl::TObject*) -> rtl::TObject* { return src.get(); }), f.DS.get());
    // A component that is not a data source yields nullptr, as a null result from the reader does.
    EXPECT_EQ(DataSetOfSourceProperty(holder, [&](rtl::TObject*) -> rtl::TObject* { return other.get(); }), nullptr);
    EXPECT_EQ(DataSetOfSourceProperty(holder, [](rtl::TObject*) -> rtl::TObject* { return nullptr; }), nullptr);
    // An exception thrown by the reader is caught and answered with nullptr.
    EXPECT_EQ(
        DataSetOfSourceProperty(holder, [](rtl::TObject*) -> rtl::TObject* { throw rtl::Exception("unreadable"); }),
        nullptr);
    // A null holder yields nullptr even when the reader would return a valid source.
    EXPECT_EQ(DataSetOfSourceProperty(nullptr, [&](rtl::TObject*) -> rtl::TObject* { return src.get(); }), nullptr);
    // A data source that has no dataset yields nullptr.
    src->SetDataSet(nullptr);
    EXPECT_EQ(DataSetOfSourceProperty(holder, [&](rtl::TObject*) -> rtl::TObject* { return src.get(); }), nullptr);
}

TEST(MessageCopies, AKeyOrMouseCopyIsIndependentOfTheOriginal) {
    ui::TMessage original(ui::WM_KEYDOWN, ui::VK_RETURN, 0x1C0001);
    original.Result = 3;
    ui::TMessage copy;
    // The copy carries WParam, LParam and Result, and TWMKey reads them as the char code and the
    // key data.
    MessageToKeyMessage(original, copy);
    ui::TWMKey key(copy);
    EXPECT_EQ(key.CharCode, ui::VK_RETURN);
    EXPECT_EQ(key.KeyData, 0x1C0001);
    EXPECT_EQ(key.Result, 3);
    // Changing the copy's fields afterwards must leave the original message as it was.
    key.CharCode = 0;
    key.Result = 1;
    EXPECT_EQ(original.WParam, static_cast<ui::WPARAM>(ui::VK_RETURN));
    EXPECT_EQ(original.Result, 3);

    ui::TMessage click(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::PointToLParam(-4, 9));
    ui::TMessage mouse;
    MessageToMouseMessage(click, mouse);
    ui::TWMMouse m(mouse);
    EXPECT_EQ(m.XPos, -4);
    EXPECT_EQ(m.YPos, 9);
    EXPECT_EQ(m.Keys, ui::MK_LBUTTON);
}

TEST(WindowCalls, ReachTheWindowOfTheHandleAndRefuseDeadHandles) {
    // The test starts and ends with an empty message queue.
    ui::ClearMessageQueue();
    auto* form = rtl::Create<ui::TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* panel = rtl::Create<ui::TCustomControl>(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 100, 50);
    const ui::HWND h = panel->Handle();
    // Validating the panel first leaves it with nothing to paint, so the update regions checked
    // below come only from the calls under test.
    panel->ValidateRect(nullptr);

    const ui::TRect r{5, 5, 20, 15};
    // The panel's update rectangle then equals the rectangle that was invalidated, (5,5)-(20,15).
    EXPECT_TRUE(WinInvalidateRect(h, &r, false));
    ui::TRect dirty;
    ASSERT_TRUE(panel->GetUpdateRect(dirty));
    EXPECT_EQ(dirty, r);
    EXPECT_TRUE(WinValidateRect(h, nullptr));
    EXPECT_FALSE(panel->GetUpdateRect(dirty));
    // Scrolling by 10 pixels uncovers a band, which becomes dirty.
    EXPECT_TRUE(WinScrollWindow(h, 0, 10, nullptr, nullptr));
    EXPECT_TRUE(panel->GetUpdateRect(dirty)) << "the uncovered band is painted again";

    ui::TRect work;
    EXPECT_TRUE(WinSystemParametersInfo(ui::SPI_GETWORKAREA, &work));
    EXPECT_EQ(work, ui::GetWorkArea());

    const ui::TPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(WinCreatePolygonRgn(triangle, 3).Bounds(), ui::TRegion::FromPolygon(triangle, 3).Bounds());
    // Two points make no polygon, so the region is empty.
    EXPECT_TRUE(WinCreatePolygonRgn(triangle, 2).IsEmpty());

    // The flagged scroll: the pixels move, so only the uncovered band is to paint; only
    // SW_INVALIDATE marks it; both forms report it.
    EXPECT_TRUE(WinValidateRect(h, nullptr));
    // The band (0,10)-(100,40), scrolled down by 5 and clipped to (0,0)-(100,30), uncovers only
    // the strip from y 10 to y 15 across the full 100-pixel width.
    const ui::TRect band{0, 10, 100, 40}, clip{0, 0, 100, 30};
    ui::TRegion rgn;
    ui::TRect updated;
    // With flags 0, the call still reports the uncovered strip in both the region and the
    // rectangle.
    EXPECT_EQ(WinScrollWindowEx(h, 0, 5, &band, &clip, &rgn, &updated, 0), ui::SIMPLEREGION);
    EXPECT_EQ(updated, (ui::TRect{0, 10, 100, 15}));
    EXPECT_EQ(rgn.Bounds(), updated);
    EXPECT_FALSE(panel->GetUpdateRect(dirty)) << "without SW_INVALIDATE nothing is to paint";
    // The same scroll with SW_INVALIDATE marks the very rectangle that was reported before.
    EXPECT_EQ(WinScrollWindowEx(h, 0, 5, &band, &clip, nullptr, nullptr, ui::SW_INVALIDATE), ui::SIMPLEREGION);
    ASSERT_TRUE(panel->GetUpdateRect(dirty));
    EXPECT_EQ(dirty, updated);
    // A zero offset uncovers nothing, so the call answers NULLREGION and an empty rectangle.
    EXPECT_EQ(WinScrollWindowEx(h, 0, 0, &band, nullptr, nullptr, &updated, ui::SW_INVALIDATE), ui::NULLREGION);
    EXPECT_TRUE(updated.IsEmpty());

    ui::TTextMetric metrics;
    // The outline height matches the canvas's text metrics; a null DC is refused.
    EXPECT_TRUE(WinGetOutlineTextMetrics(panel->Canvas(), metrics));
    EXPECT_EQ(metrics.tmHeight, panel->Canvas()->GetTextMetrics().tmHeight);
    EXPECT_FALSE(WinGetOutlineTextMetrics(nullptr, metrics));

    // Once the panel is freed, h refers to a dead window. Each call refuses it, answering false or
    // 0.
    panel->Free();
    EXPECT_FALSE(WinInvalidateRect(h, nullptr, true));
    EXPECT_FALSE(WinValidateRect(h, nullptr));
    EXPECT_FALSE(WinScrollWindow(h, 1, 1, nullptr, nullptr));
    EXPECT_EQ(WinScrollWindowEx(h, 1, 1, nullptr, nullptr, nullptr, nullptr, ui::SW_INVALIDATE), 0);
    form->Free();
    ui::ClearMessageQueue();
}

TEST(BitmapResources, LoadByNameOrRaiseAndLeaveTheBitmapAlone) {
    constexpr ui::HINSTANCE Module = 7;
    ui::RegisterBitmapResource(Module, "DropDownEh", [](ui::TBitmap& B) {
        B.SetSize(9, 6);
        B.Canvas()->FillSolid(ui::Rect(0, 0, 9, 6), ui::clNavy);
    });
    ui::TBitmap bmp;
    // The lookup ignores case: "DROPDOWNEH" finds the painter registered as "DropDownEh" under
    // module 7.
    BitmapLoadFromResource(&bmp, Module, "DROPDOWNEH");
    EXPECT_EQ(bmp.Width(), 9);
    EXPECT_EQ(bmp.Canvas()->Pixel(8, 5), ui::clNavy);

    ui::TBitmap other;
    other.SetSize(2, 2);
    EXPECT_FALSE(WinLoadBitmap(Module, "NOSUCHEH", &other));
    // Module 0 does not see names registered under module 7.
    EXPECT_FALSE(WinLoadBitmap(0, "DROPDOWNEH", &other)) << "another module's name";
    // The error names the missing resource, and the target keeps its 2x2 size.
    try {
        BitmapLoadFromResource(&other, Module, "NOSUCHEH");
        ADD_FAILURE() << "no error";
    } catch (const ui::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOSUCHEH not found");
    }
    EXPECT_EQ(other.Width(), 2);

    // This painter sizes the bitmap and then throws. WinLoadBitmap lets the exception through, and
    // the target stays 2 pixels wide.
    ui::RegisterBitmapResource(Module, "BROKENEH", [](ui::TBitmap& B) {
        B.SetSize(3, 3);
        throw rtl::Exception("broken");
    });
    EXPECT_THROW(WinLoadBitmap(Module, "BrokenEh", &other), rtl::Exception);
    EXPECT_EQ(other.Width(), 2) << "a failing painter leaves the bitmap as it was";

    // Under module 0, OBM_CHECKBOXES loads a strip 4 × 13 = 52 pixels wide.
    EXPECT_TRUE(WinLoadBitmap(0, ui::OBM_CHECKBOXES, &other));
    EXPECT_EQ(other.Width(), 4 * 13);
    // Both names are unregistered, so a later load of either one fails.
    ui::UnregisterBitmapResource(Module, "DropDownEh");
    ui::UnregisterBitmapResource(Module, "BrokenEh");
    EXPECT_FALSE(WinLoadBitmap(Module, "DROPDOWNEH", &bmp));
}

}  // namespace
