// What the text and number editors keep in a stored form: each property only when its rule says,
// and read back exactly into a new editor of the same name; a bad stored value is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_stream_fixture.h"
#include "framework/rtl/Exceptions.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

// Puts Value in place of the integer stored under Name.
std::string WithInteger(std::string Stream, const std::string& Name, int64_t Value) {
    // Finds the first plain occurrence of Name, not the length-prefixed form HasStored looks for.
    // It skips the name and the one byte after it, then overwrites the next eight bytes with
    // Value, whatever width the stored integer had.
    const auto at = Stream.find(Name);
    EXPECT_NE(at, std::string::npos) << Name;
    std::memcpy(Stream.data() + at + Name.size() + 1, &Value, sizeof Value);
    return Stream;
}

// Replaces only the first occurrence of Old. Both texts must be the same length so every byte
// after the swap keeps its offset and any length written before it still fits.
std::string Replaced(std::string Stream, const std::string& Old, const std::string& New) {
    EXPECT_EQ(Old.size(), New.size());
    const auto at = Stream.find(Old);
    EXPECT_NE(at, std::string::npos) << Old;
    return Stream.replace(at, Old.size(), New);
}

// Runs the number editor fixture's own setup, then gives the form an editor named Edit. Renew
// keeps that name, which lets a stream written from one editor be read into its successor.
class NumberStreamTest : public FormStreamTest<NumberEditorTest> {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Edit"));
    }
};

TEST_F(NumberStreamTest, EachPropertyIsWrittenUnderItsRuleAndReadBackExactly) {
    using TEdit = TDBNumberEditEh;
    struct TCase {
        const char* What;
        const char* Field;  // "" for an unbound editor
        std::function<void(TEdit*)> Set;
        std::vector<std::string> Written, NotWritten;
        std::function<void(TEdit*)> Check;
    } cases[] = {
        {"defaults",
         "",
         [](TEdit*) {},
         {},
         {"currency", "DecimalPlaces", "DisplayFormat", "Increment", "MaxValue", "MinValue", "Text", "Alignment"},
         [](TEdit* E) {
             // Nothing was stored, so these are the values a new editor starts with: two decimals
             // and a step of one.
             EXPECT_EQ(E->DecimalPlaces(), 2u);
             EXPECT_EQ(E->Increment(), 1.0L);
         }},
        {"defaults given by code",
         "",
         [](TEdit* E) {
             // Assigning the starting values by code still writes nothing, because storage here
             // follows the value. Alignment, below, is written once it is set.
             E->SetDecimalPlaces(2);
             E->SetIncrement(1);
         },
         {},
         {"DecimalPlaces", "Increment"},
         [](TEdit*) {}},
        {"a field's currency turned off",
         "sum",
         [](TEdit* E) { E->SetCurrency(false); },
         {"currency"},
         {"Text", "DisplayFormat"},
         [](TEdit* E) { EXPECT_FALSE(E->Currency()) << "the field's flag would say currency"; }},
        {"zero decimals and a format",
         "",
         [](TEdit* E) {
             // Zero differs from the starting two decimals, so it is written. On reading, the
             // format's three decimals do not override it.
             E->SetDecimalPlaces(0);
             E->SetDisplayFormat("#,##0.000;(#)");
         },
         {"DecimalPlaces", "DisplayFormat"},
         {},
         [](TEdit* E) {
             EXPECT_EQ(E->DecimalPlaces(), 0u);
             EXPECT_EQ(E->DisplayFormat(), "#,##0.000;(#)");
         }},
        {"an empty format over the field's",
         "price",
         [](TEdit* E) { E->SetDisplayFormat(""); },
         {"DisplayFormat"},
         {},
         [](TEdit* E) { EXPECT_EQ(E->DisplayFormat(), ""); }},
        {"fractions that only the shortest exact text keeps",
         "",
         [](TEdit* E) {
             // The checks compare long doubles with ==, so each stored text must read back to
             // exactly the value assigned, not a nearby one.
             E->SetIncrement(0.1L);
             E->SetMinValue(-1.0L / 3);
             E->SetMaxValue(1e300L);
         },
         {"Increment", "MinValue", "MaxValue"},
         {},
         [](TEdit* E) {
             EXPECT_EQ(E->Increment(), 0.1L);
             EXPECT_EQ(E->MinValue(), -1.0L / 3);
             EXPECT_EQ(E->MaxValue(), 1e300L);
         }},
        {"a range of zeros assigned",
         "",
         [](TEdit* E) {
             // Both bounds are written although they are zero, since they were assigned.
             E->SetMinValue(0);
             E->SetMaxValue(0);
         },
         {"MinValue", "MaxValue"},
         {},
         [](TEdit* E) {
             // Assigned zeros still win over the field's bounds.
             E->SetDataSource(nullptr);
             EXPECT_EQ(E->MinValue(), 0.0L);
             EXPECT_EQ(E->MaxValue(), 0.0L);
         }},
        {"an unbound value finer than its display",
         "",
         [](TEdit* E) {
             // Six decimals keep the full value while the format shows two. Text is written for
             // this unbound editor, and reading it back restores 1234.567891, not the two-decimal
             // display.
             E->SetDecimalPlaces(6);
             E->SetDisplayFormat("#,##0.00");
             E->SetValue(Variant(1234.567891));
         },
         {"Text", "DecimalPlaces", "DisplayFormat"},
         {},
         [](TEdit* E) {
             EXPECT_EQ(E->Value().AsDouble(), 1234.567891);
             EXPECT_EQ(E->Text(), rtl::FormatFloat("#,##0.00", 1234.567891));
         }},
        {"a bound value", "price", [](TEdit* E) { E->SetValue(Variant(9.5)); }, {}, {"Text"}, [](TEdit*) {}},
        {"the user's alignment",
         "",
         [](TEdit* E) { E->SetAlignment(ui::taCenter); },
         {"Alignment"},
         {},
         [](TEdit* E) {
             EXPECT_TRUE(E->AlignmentAssigned());
             EXPECT_EQ(E->Alignment(), ui::taCenter);
         }},
    };
    // Each case starts from a fresh editor, so nothing set by an earlier case is written or read.
    // An empty Field skips Bind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        if (*c.Field) Bind(c.Field);
        c.Set(Edit);
        const std::string stream = Written();
        for (const auto& name : c.Written) EXPECT_TRUE(HasStored(stream, name)) << name;
        for (const auto& name : c.NotWritten) EXPECT_FALSE(HasStored(stream, name)) << name;
        // A second fresh editor, bound the same way, receives the stream. Check then sees what was
        // stored plus only what the binding itself supplies.
        Renew();
        if (*c.Field) Bind(c.Field);
        ReadBack(stream);
        c.Check(Edit);
    }
}

// The good stream holds Increment 0.25, MaxValue 10, DecimalPlaces 3 and Value 7.5, and each case
// spoils one of them in a copy. The bound is matched together with its four-byte length prefix, as
// StoredName writes it, so only the stored text 10 is changed and not a 10 inside another value.
TEST_F(NumberStreamTest, ABadStoredValueIsRefusedAndLeavesThePropertyAsItWas) {
    Edit->SetIncrement(0.25L);
    Edit->SetMaxValue(10);
    Edit->SetDecimalPlaces(3);
    Edit->SetValue(Variant(7.5));
    const std::string good = Written();
    // Each spoiled property keeps the value it had; those read before it are the stream's.
    struct TCase {
        const char* What;
        std::string Stream;
        std::function<void(TDBNumberEditEh*)> Kept;
    } cases[] = {
        {"an increment that is no number", Replaced(good, "0.25", "0.2x"),
         [](TDBNumberEditEh* E) { EXPECT_EQ(E->Increment(), 4.0L); }},
        {"an infinite bound",
         Replaced(good,
                  std::string("\x02\0\0\0"
                              "10",
                              6),
                  std::string("\x02\0\0\0"
                              "-i",
                              6)),
         [](TDBNumberEditEh* E) { EXPECT_EQ(E->MaxValue(), 20.0L); }},
        {"negative decimals", WithInteger(good, "DecimalPlaces", -1),
         [](TDBNumberEditEh* E) { EXPECT_EQ(E->DecimalPlaces(), 1u); }},
        {"decimals past a Cardinal", WithInteger(good, "DecimalPlaces", int64_t{1} << 40),
         [](TDBNumberEditEh* E) { EXPECT_EQ(E->DecimalPlaces(), 1u); }},
        {"a text that is no number", Replaced(good, "7.5", "7,5"),
         [](TDBNumberEditEh* E) { EXPECT_EQ(E->Value().AsDouble(), 2.5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // These values differ from the stream's (4, 20, 1, 2.5), so a property that kept its value
        // can be told apart from one the read set. For example, a refused DecimalPlaces of -1 or
        // 2^40 leaves 1.
        Edit->SetIncrement(4);
        Edit->SetMaxValue(20);
        Edit->SetDecimalPlaces(1);
        Edit->SetValue(Variant(2.5));
        // Every spoiled stream must fail the read with EReadError and that message; a read that
        // succeeds fails the case.
        try {
            ReadBack(c.Stream);
            ADD_FAILURE() << "read";
        } catch (const rtl::EReadError& e) {
            EXPECT_STREQ(e.what(), "Invalid property value");
        }
        // Clears csLoading by hand in case the aborted read left it set, so the checks and the
        // next case's setters act on an editor that is not loading.
        Edit->SetComponentStateFlag(rtl::csLoading, false);
        c.Kept(Edit);
    }
}

using TextStreamTest = DBEditStreamTest;

// At first neither property is written, because the editor is bound and no alignment has been set.
TEST_F(TextStreamTest, TextGoesOnlyForAnUnboundEditorWithATextAndAlignmentOnlyWhenSet) {
    Bind("name");
    std::string stream = Written();
    EXPECT_FALSE(HasStored(stream, "Text")) << "a bound editor's text is the field's";
    EXPECT_FALSE(HasStored(stream, "Alignment"));

    // Clearing both the field name and the source unbinds the editor; an empty text is still not
    // written.
    Edit->SetDataField("");
    Edit->SetDataSource(nullptr);
    Edit->SetText("");
    EXPECT_FALSE(HasStored(Written(), "Text"));

    Edit->SetText("Kept");
    Edit->SetAlignment(ui::taRightJustify);
    stream = Written();
    ASSERT_TRUE(HasStored(stream, "Text"));
    ASSERT_TRUE(HasStored(stream, "Alignment"));
    // Different values are set before reading, so the checks show that the stream restored Kept
    // and right alignment.
    Edit->SetText("Other");
    Edit->SetAlignment(ui::taLeftJustify);
    ReadBack(stream);
    EXPECT_EQ(Edit->Text(), "Kept");
    EXPECT_EQ(Edit->Alignment(), ui::taRightJustify);

    Edit->SetAlignment(ui::taCenter);
    // A stored Alignment of 3 is refused, and the property keeps the centre set just before.
    EXPECT_THROW(ReadBack(WithInteger(stream, "Alignment", 3)), rtl::EReadError);
    Edit->SetComponentStateFlag(rtl::csLoading, false);
    EXPECT_EQ(Edit->Alignment(), ui::taCenter);
}

}  // namespace
