// A script on a data module written with the module and read back: its macros go with it.
#include <gtest/gtest.h>

#include "framework/rtl/Filer.h"
#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

// Root owns the script, so the raw Script pointer is freed with Root; the "&tab" in the text gives
// each module a macro named "tab".
struct TScriptModule {
    TScriptModule() : Root(rtl::Create<rtl::TComponent>(nullptr)) {
        Root->SetName("dmMain");
        Script = rtl::Create<TLiteScript>(Root.get());
        Script->SetName("scrInstall");
        Script->SQL()->SetText("INSERT INTO &tab VALUES (1);");
    }
    rtl::TOwnedPtr<rtl::TComponent> Root;
    TLiteScript* Script;
};

// The whole root is written with the components it owns, and the stream's bytes are returned as a
// string so the property name can be searched for.
std::string Written(TScriptModule& Module, rtl::TMemoryStream& Stream) {
    rtl::WriteComponentToStream(Module.Root.get(), Stream);
    return std::string(static_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size()));
}

TEST_F(ScriptFixture, MacrosTravelWithTheModuleTheScriptIsOn) {
    TScriptModule source;
    source.Script->Macros()->MacroByName("tab")->SetValue("t");
    rtl::TMemoryStream stream;
    EXPECT_NE(Written(source, stream).find("MacroData"), std::string::npos);

    TScriptModule read;
    ASSERT_EQ(read.Script->Macros()->MacroByName("tab")->Value(), "");
    // Writing left the position at the end; reading must start at the beginning.
    stream.SetPosition(0);
    rtl::ReadComponentFromStream(read.Root.get(), stream);
    EXPECT_EQ(read.Script->Macros()->MacroByName("tab")->Value(), "t");

    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    // Nothing read from the stream gives the script a connection, so one is set before running.
    read.Script->InternalSQL()->SetConnection(Conn.get());
    read.Script->Execute();
    EXPECT_EQ(Rows("SELECT a FROM t"), std::vector<std::string>{"i:1"});

    // Without macros there is nothing of them to write.
    TScriptModule plain;
    // This text has no macro reference, so the script has no macros and no "MacroData" is written.
    plain.Script->SQL()->SetText("SELECT 1;");
    rtl::TMemoryStream empty;
    EXPECT_EQ(Written(plain, empty).find("MacroData"), std::string::npos);
}

}  // namespace
