// Macro values kept in form resources in the older binary form: a dataset and a statement read them
// into the macros their SQL text made.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::LiteDataSetFixture;

namespace {

// Header 100 with its second byte, then name, value and the Active byte after its own header.
rtl::TBytes OldMacroData(const std::vector<std::tuple<std::string, std::string, bool>>& Entries) {
    rtl::TBytes out{100, 0};
    for (const auto& [name, value, active] : Entries) {
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(static_cast<uint8_t>(value.size() & 0xFF));
        out.push_back(static_cast<uint8_t>(value.size() >> 8));
        out.insert(out.end(), value.begin(), value.end());
        out.push_back(100);
        out.push_back(active ? 1 : 0);
    }
    return out;
}

using MacroFormTest = LiteDataSetFixture;

TEST_F(MacroFormTest, TheOlderDataPropertyFillsTheMacrosOfADatasetAndAStatement) {
    const rtl::TBytes data = OldMacroData({{"tab", "sources", true}, {"cond", "id > 3", true}});

    TCustomDADataSet* ds = Query("SELECT id FROM &tab WHERE &cond ORDER BY id");
    ds->ReadFormProperty({"Data", {}, Variant::FromBytes(data)});
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));

    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE &tab SET kind = 7 WHERE &cond");
    sql->ReadFormProperty(
        {"Data", {}, Variant::FromBytes(OldMacroData({{"TAB", "sources", true}, {"cond", "id = 1", false}}))});
    EXPECT_EQ(sql->Macros()->MacroByName("tab")->Value(), "sources");
    EXPECT_FALSE(sql->Macros()->MacroByName("cond")->Active());

    // A name the text no longer uses is the resource's fault, reported as such.
    ExpectMessage(
        [&] {
            sql->ReadFormProperty({"Data", {}, Variant::FromBytes(OldMacroData({{"gone", "1", true}}))});
        },
        "Macro gone not found");
    ExpectMessage([&] { sql->ReadFormProperty({"Data", {}, Variant(1.5)}); }, "Invalid property value");
}

}  // namespace
