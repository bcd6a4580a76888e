// A script's macros travel through a form resource as "MacroData".
#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

TEST_F(ScriptFixture, MacrosTravelThroughAFormResource) {
    // No macros: nothing to write.
    EXPECT_TRUE(Script->WriteFormProperties().empty());

    // The "&tab" in the text is what gives the script a macro named "tab" to set.
    Script->SQL()->SetText("INSERT INTO &tab VALUES (1);");
    Script->Macros()->MacroByName("tab")->SetValue("t");
    const auto written = Script->WriteFormProperties();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Name, "MacroData");

    // A script inherited unchanged writes nothing of them.
    rtl::TOwnedPtr<TLiteScript> same(rtl::Create<TLiteScript>(nullptr));
    same->SQL()->SetText("INSERT INTO &tab VALUES (1);");
    same->Macros()->MacroByName("tab")->SetValue("t");
    // Compared with a script holding the same text and macro value, nothing differs, so nothing is
    // written.
    EXPECT_TRUE(Script->WriteFormProperties(same.get()).empty());

    rtl::TOwnedPtr<TLiteScript> loaded(rtl::Create<TLiteScript>(nullptr));
    loaded->InternalSQL()->SetConnection(Conn.get());
    loaded->SQL()->SetText("INSERT INTO &tab VALUES (1);");
    // The text is set first so the macro exists for the read property to fill.
    loaded->ReadFormProperty(written[0]);
    EXPECT_EQ(loaded->Macros()->MacroByName("tab")->Value(), "t");
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    // Execute substitutes "t" for "&tab", so the row lands in the table just created.
    loaded->Execute();
    EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{"i:1"}));

    try {
        // The same items under another property name are refused with EReadError, and the macro
        // keeps its value.
        loaded->ReadFormProperty({"ParamData", written[0].Items, {}});
        ADD_FAILURE() << "an unknown property was taken";
    } catch (const rtl::EReadError& e) {
        EXPECT_EQ(e.Message(), "Invalid property value");
    }
    EXPECT_EQ(loaded->Macros()->MacroByName("tab")->Value(), "t");
}

}  // namespace
