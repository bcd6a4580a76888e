// A stored form keeps the date-time editor's kind, unless it is the default or custom (whose
// format is stored instead), and its value whole: a time editor read back is still a time editor
// and the value does not pass through the text of the locale in force.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "form_stream_fixture.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::Variant;

namespace {

class DateEditorTest : public BoundEditorTest<TDBDateTimeEditEh> {
protected:
    DateEditorTest() : BoundEditorTest({{u"born", store::mdtDate, 8}}, {{Variant::Null()}}) {}
};

class DateStoredFormTest : public FormStreamTest<DateEditorTest> {
protected:
    void SetUp() override {
        FormStreamTest::SetUp();
        SetUpForm(CreateEditor("Date"));
    }
    // A new editor of the same name, as a form being read makes it.
    void Renew() {
        Edit->Free();
        Edit = rtl::Create<TDBDateTimeEditEh>(Form);
        Edit->SetName("Date");
        Edit->SetParent(Form);
    }
    static bool Has(const std::string& Stream, const std::string& Name) {
        const auto n = static_cast<int32_t>(Name.size());
        return Stream.find(std::string(reinterpret_cast<const char*>(&n), sizeof n) + Name) != std::string::npos;
    }
};

TEST_F(DateStoredFormTest, TheKindAndTheWholeValueComeBack) {
    const Variant at = Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 15, 250));
    const struct {
        TDateTimeKindEh Kind;
        bool KindStored;
    } cases[] = {{dtkDateEh, false}, {dtkTimeEh, true}, {dtkDateTimeEh, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Renew();
        Edit->SetKind(c.Kind);
        Edit->SetValue(at);
        const Variant before = Edit->Value();
        const std::string stored = Written();
        EXPECT_EQ(Has(stored, "Kind"), c.KindStored);
        Renew();
        {
            // Read where the locale writes dates otherwise.
            rtl::TScopedFormatSettings fs;
            rtl::FormatSettings().DateSeparator = '/';
            ReadBack(stored);
        }
        EXPECT_EQ(Edit->Kind(), c.Kind);
        EXPECT_EQ(Edit->Value(), before);
    }
    Edit->SetEditFormat("MM/YYYY");
    EXPECT_FALSE(Has(Written(), "Kind")) << "a custom editor stores its format instead";
}

}  // namespace
