// A dataset on a form written with the form and read back: its parameters, macros and
// stored-procedure settings go with it.
#include <gtest/gtest.h>

#include <bit>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "form_stream_params.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

// A form holding one detail query, as a data module would.
struct TQueryModule {
    TQueryModule() : Root(rtl::Create<rtl::TComponent>(nullptr)) {
        Root->SetName("dmMain");
        Query = rtl::Create<TCustomDADataSet>(Root.get());
        Query->SetName("qDetail");
        Query->SetSQL("SELECT * FROM t WHERE a = :a AND b = :b AND c = :c &where");
    }
    rtl::TOwnedPtr<rtl::TComponent> Root;
    TCustomDADataSet* Query;
};

// Writes Source's form and reads it into Target's.
void Copy(TQueryModule& Source, TQueryModule& Target) {
    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(Source.Root.get(), stream);
    stream.SetPosition(0);
    rtl::ReadComponentFromStream(Target.Root.get(), stream);
}

TEST(DataSetFormStream, ParametersAndMacrosTravelWithTheForm) {
    TQueryModule source;
    TDAParams* params = source.Query->Params();
    accesstest::SetFormParamsAndMacro(params, source.Query->Macros());

    TQueryModule read;
    read.Query->Params()->Clear();
    Copy(source, read);

    EXPECT_TRUE(read.Query->Params()->IsEqual(params));
    EXPECT_EQ(read.Query->ParamByName("a")->Value().VType(), rtl::varInteger);
    EXPECT_EQ(read.Query->ParamByName("b")->AsFloat(), 0.1 + 0.2);
    EXPECT_EQ(read.Query->ParamByName("c")->ParamType(), db::ptInputOutput);
    EXPECT_EQ(read.Query->ParamByName("c")->AsString(), "Fond \xc0");
    EXPECT_TRUE(read.Query->Macros()->IsEqual(source.Query->Macros()));
    EXPECT_FALSE(read.Query->MacroByName("where")->Active());
}

// Every kind of value a parameter may hold reads back with its type and all of its bits. None of
// the names is in the text, and the macros read after them derive no parameters of their own.
TEST(DataSetFormStream, ParameterValuesKeepTheirTypeAndBits) {
    rtl::TBcd bcd;
    bcd.Precision = 5;
    bcd.SignSpecialPlaces = 0x82;
    bcd.Fraction[0] = 0x12;
    bcd.Fraction[1] = 0x34;
    rtl::TSQLTimeStamp stamp;
    stamp.Year = 2024;
    stamp.Month = 2;
    stamp.Day = 29;
    stamp.Fractions = 7;
    const std::vector<Variant> values = {
        Variant::Null(),
        Variant(true),
        Variant(static_cast<short>(-5)),
        Variant(int64_t{1} << 53 | 1),
        Variant(0.1),
        Variant(1.0f / 3),
        Variant::FromDate(45351.75),
        Variant(rtl::Currency::FromScaled(-123456789)),
        Variant(AnsiString("\x98 bytes\x00 kept", 13)),
        Variant(WideString(u"\u0424\u043e\u043d\u0434 \U0001F4DA")),
        Variant(bcd),
        Variant(stamp),
        Variant::FromBytes(rtl::TBytes{0, 1, 255}),
    };
    TQueryModule source;
    TDAParams* params = source.Query->Params();
    params->Clear();
    for (size_t i = 0; i < values.size(); ++i) {
        auto* p = static_cast<TDAParam*>(params->Add());
        p->SetName("p" + std::to_string(i));
        p->SetValue(values[i]);
    }
    ASSERT_EQ(params->Count(), static_cast<int>(values.size()));
    TQueryModule read;
    Copy(source, read);
    ASSERT_EQ(read.Query->Params()->Count(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const Variant v = read.Query->Params()->Items(static_cast<int>(i))->Value();
        const Variant expected = params->Items(static_cast<int>(i))->Value();
        EXPECT_EQ(v.VType(), expected.VType());
        EXPECT_TRUE(v == expected);
    }
    EXPECT_EQ(std::bit_cast<int64_t>(read.Query->Params()->Items(4)->Value().AsDouble()), std::bit_cast<int64_t>(0.1));
}

TEST(DataSetFormStream, OnlyWhatDiffersFromTheAncestorOrIsSetIsWritten) {
    TQueryModule ancestor;
    TQueryModule form;
    auto written = [](TQueryModule& Form, rtl::TPersistent* Ancestor) {
        rtl::TMemoryStream stream;
        rtl::TWriter writer(stream);
        writer.SetAncestor(Ancestor);
        writer.WriteProperties(Form.Query);
        return stream.Size();
    };
    EXPECT_EQ(written(form, ancestor.Query), 0);
    EXPECT_GT(written(form, nullptr), 0);
    form.Query->ParamByName("a")->SetValue(Variant(1));
    EXPECT_GT(written(form, ancestor.Query), 0);

    // A dataset without parameters, macros or a stored procedure writes nothing of its own.
    TQueryModule bare;
    bare.Query->SetSQL("SELECT 1");
    EXPECT_EQ(written(bare, nullptr), 0);

    // The stored-procedure settings travel when set.
    bare.Query->ReadFormProperty({"CommandStoredProcName", {}, Variant("archive_sources")});
    bare.Query->ReadFormProperty({"StoredProcIsQuery", {}, Variant(true)});
    TQueryModule read;
    read.Query->SetSQL("SELECT 1");
    Copy(bare, read);
    const std::vector<TFormProperty> props = read.Query->WriteFormProperties();
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].Name, "CommandStoredProcName");
    EXPECT_EQ(props[0].Value.AsAnsiString(), "archive_sources");
    EXPECT_EQ(props[1].Name, "StoredProcIsQuery");
}

// A form whose parameter value is damaged leaves the dataset's parameters as they were.
TEST(DataSetFormStream, ADamagedValueIsRefusedAndChangesNothing) {
    TQueryModule source;
    source.Query->ParamByName("a")->SetValue(Variant(7));
    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(source.Root.get(), stream);
    ASSERT_TRUE(
        accesstest::DamageFirstValueType(static_cast<char*>(stream.Memory()), static_cast<size_t>(stream.Size())));
    stream.SetPosition(0);

    TQueryModule read;
    ExpectMessage([&] { rtl::ReadComponentFromStream(read.Root.get(), stream); }, "Invalid property value");
    ASSERT_EQ(read.Query->Params()->Count(), 3);
    EXPECT_EQ(read.Query->Params()->Items(0)->Name(), "a");
    EXPECT_TRUE(read.Query->Params()->Items(0)->IsNull());
}
}  // namespace
