// An SQL command on a form written with the form and read back: its parameters, macros and
// stored-procedure settings go with it, and macros read from the form keep the form's parameters.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "form_stream_params.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

const char* const StatementText = "UPDATE t SET a = :a WHERE b = :b AND c = :c &where";

// A form holding one SQL command, as a data module would.
struct TCommandModule {
    TCommandModule() : Root(rtl::Create<rtl::TComponent>(nullptr)) {
        Root->SetName("dmMain");
        Command = rtl::Create<TCustomDASQL>(Root.get());
        Command->SetName("sqlArchive");
        Command->SetSQL(StatementText);
    }
    rtl::TOwnedPtr<rtl::TComponent> Root;
    TCustomDASQL* Command;
};

AnsiString Written(TCommandModule& Form) {
    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(Form.Root.get(), stream);
    return AnsiString(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void Read(TCommandModule& Target, const AnsiString& Bytes) {
    rtl::TMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    stream.SetPosition(0);
    rtl::ReadComponentFromStream(Target.Root.get(), stream);
}

// Header 100 with its second byte, then name, value and the Active byte after its own header.
rtl::TBytes OldMacroData(const AnsiString& Name, const AnsiString& Value, bool Active) {
    rtl::TBytes out{100, 0, static_cast<uint8_t>(Name.size())};
    out.insert(out.end(), Name.begin(), Name.end());
    out.push_back(static_cast<uint8_t>(Value.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(Value.size() >> 8));
    out.insert(out.end(), Value.begin(), Value.end());
    out.push_back(100);
    out.push_back(Active ? 1 : 0);
    return out;
}

TEST(SQLFormStream, ParametersAndMacrosTravelWithTheForm) {
    TCommandModule source;
    TDAParams* params = source.Command->Params();
    accesstest::SetFormParamsAndMacro(params, source.Command->Macros());
    // One the text does not name: the form keeps it all the same.
    params->CreateParam(db::ftWideString, "note", db::ptInput)->SetValue(Variant(WideString(u"\u0424")));
    source.Command->ReadFormProperty({"CommandStoredProcName", {}, Variant("archive_sources")});
    source.Command->ReadFormProperty({"StoredProcIsQuery", {}, Variant(true)});

    TCommandModule read;
    read.Command->Params()->Clear();
    Read(read, Written(source));

    TCustomDASQL* got = read.Command;
    ASSERT_EQ(got->Params()->Count(), 4);
    EXPECT_TRUE(got->Params()->IsEqual(params));
    EXPECT_EQ(got->ParamByName("a")->DataType(), db::ftInteger);
    EXPECT_EQ(got->ParamByName("a")->Value().VType(), rtl::varInteger);
    EXPECT_EQ(got->ParamByName("b")->AsFloat(), 0.1 + 0.2);
    EXPECT_EQ(got->ParamByName("c")->ParamType(), db::ptInputOutput);
    EXPECT_EQ(got->ParamByName("c")->AsString(), "Fond \xc0");
    EXPECT_EQ(got->ParamByName("note")->DataType(), db::ftWideString);
    EXPECT_TRUE(got->Macros()->IsEqual(source.Command->Macros()));
    EXPECT_FALSE(got->Macros()->MacroByName("where")->Active());
    EXPECT_EQ(got->GetFinalSQL(), "UPDATE t SET a = :a WHERE b = :b AND c = :c ");
    EXPECT_EQ(got->StoredProcName(), "archive_sources");
    EXPECT_TRUE(got->StoredProcIsQuery());
}

// A type past the last one a form names goes as its code and comes back with its size.
TEST(SQLFormStream, ATypeBeyondTheNamedOnesTravelsAsItsCode) {
    const auto extType = static_cast<db::TFieldType>(db::ftOraInterval + 4);
    TCommandModule source;
    TDAParam* b = source.Command->ParamByName("b");
    b->SetDataType(extType);
    b->SetSize(9);

    TCommandModule read;
    Read(read, Written(source));
    TDAParam* got = read.Command->ParamByName("b");
    EXPECT_EQ(got->DataType(), extType);
    EXPECT_EQ(got->Size(), 9);
    EXPECT_TRUE(read.Command->Params()->IsEqual(source.Command->Params()));
}

// Macros change the final text, but the form's parameters are the ones it carries: neither macro
// form derives them again from the text.
TEST(SQLFormStream, MacrosReadFromAFormKeepItsParameters) {
    const TFormProperty macros[] = {
        {"MacroData", {{{"Name", Variant("where")}, {"Value", Variant("AND e = :e")}}}, {}},
        {"Data", {}, Variant::FromBytes(OldMacroData("where", "AND e = :e", true))},
    };
    for (const TFormProperty& m : macros) {
        SCOPED_TRACE(m.Name);
        TCommandModule source;
        source.Command->ParamByName("a")->SetValue(Variant(5));
        source.Command->Params()->CreateParam(db::ftInteger, "kept", db::ptInput)->SetValue(Variant(8));
        const std::vector<TFormProperty> written = source.Command->WriteFormProperties();

        TCommandModule read;
        for (const TFormProperty& p : written)
            if (p.Name == "ParamData") read.Command->ReadFormProperty(p);
        read.Command->ReadFormProperty(m);
        EXPECT_EQ(read.Command->Macros()->MacroByName("where")->Value(), "AND e = :e");
        EXPECT_TRUE(read.Command->Params()->IsEqual(source.Command->Params()));
        EXPECT_EQ(read.Command->FindParam("e"), nullptr);
        // Later text changes derive the parameters as before.
        read.Command->SetSQL("SELECT :z");
        ASSERT_EQ(read.Command->Params()->Count(), 1);
        EXPECT_EQ(read.Command->Params()->Items(0)->Name(), "z");
    }
}

TEST(SQLFormStream, WhatEqualsTheAncestorIsNotWritten) {
    auto written = [](TCustomDASQL* Command, rtl::TPersistent* Ancestor) {
        rtl::TMemoryStream stream;
        rtl::TWriter writer(stream);
        writer.SetAncestor(Ancestor);
        writer.WriteProperties(Command);
        return AnsiString(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    };
    auto has = [](const AnsiString& Bytes, const char* Name) { return Bytes.find(Name) != AnsiString::npos; };
    TCommandModule ancestor;
    TCommandModule form;

    AnsiString bytes = written(form.Command, ancestor.Command);
    EXPECT_FALSE(has(bytes, "ParamData"));
    EXPECT_FALSE(has(bytes, "MacroData"));
    EXPECT_FALSE(has(bytes, "CommandStoredProcName"));
    EXPECT_TRUE(has(bytes, "StoredProcIsQuery"));

    bytes = written(form.Command, nullptr);
    EXPECT_TRUE(has(bytes, "ParamData"));
    EXPECT_TRUE(has(bytes, "MacroData"));

    form.Command->ParamByName("a")->SetValue(Variant(1));
    bytes = written(form.Command, ancestor.Command);
    EXPECT_TRUE(has(bytes, "ParamData"));
    EXPECT_FALSE(has(bytes, "MacroData"));
    form.Command->Macros()->MacroByName("where")->SetValue("AND 1 = 1");
    EXPECT_TRUE(has(written(form.Command, ancestor.Command), "MacroData"));

    // A command without parameters or macros writes only the is-query flag.
    TCommandModule bare;
    bare.Command->SetSQL("DELETE FROM t");
    bytes = written(bare.Command, nullptr);
    EXPECT_FALSE(has(bytes, "ParamData"));
    EXPECT_FALSE(has(bytes, "MacroData"));
}

// A form whose parameter value is damaged leaves the command's parameters as they were.
TEST(SQLFormStream, ADamagedValueIsRefusedAndChangesNothing) {
    TCommandModule source;
    source.Command->ParamByName("a")->SetValue(Variant(7));
    AnsiString bytes = Written(source);
    ASSERT_TRUE(accesstest::DamageFirstValueType(bytes.data(), bytes.size()));

    TCommandModule read;
    read.Command->ParamByName("b")->SetValue(Variant(3));
    ExpectMessage([&] { Read(read, bytes); }, "Invalid property value");
    ASSERT_EQ(read.Command->Params()->Count(), 3);
    EXPECT_TRUE(read.Command->ParamByName("a")->IsNull());
    EXPECT_EQ(read.Command->ParamByName("b")->AsInteger(), 3);
}

}  // namespace
