// A form written before the macros went as "MacroData" keeps their values in the older binary
// "Data" property: a dataset and a statement read it into the macros their text made.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

// Header 100 with its second byte, then each name, value and the Active byte after its header.
AnsiString OldMacroBytes(const std::vector<std::tuple<std::string, std::string, bool>>& Entries) {
    AnsiString out{char(100), char(0)};
    for (const auto& [name, value, active] : Entries) {
        out += static_cast<char>(name.size());
        out += name;
        out += static_cast<char>(value.size() & 0xFF);
        out += static_cast<char>(value.size() >> 8);
        out += value;
        out += char(100);
        out += static_cast<char>(active ? 1 : 0);
    }
    return out;
}

// The components as an older writer left them: the same classes, with "Data" besides what they
// write now.
class TOldFormDataSet : public TCustomDADataSet {
public:
    using TCustomDADataSet::TCustomDADataSet;
    AnsiString OldData;
    void DefineProperties(rtl::TFiler* Filer) override {
        TCustomDADataSet::DefineProperties(Filer);
        Filer->DefineProperty(
            "Data", nullptr, [this](rtl::TWriter& W) { W.WriteString(OldData); }, true);
    }
};

class TOldFormSQL : public TCustomDASQL {
public:
    using TCustomDASQL::TCustomDASQL;
    AnsiString OldData;
    void DefineProperties(rtl::TFiler* Filer) override {
        TCustomDASQL::DefineProperties(Filer);
        Filer->DefineProperty(
            "Data", nullptr, [this](rtl::TWriter& W) { W.WriteString(OldData); }, true);
    }
};

struct TModule {
    TModule() : Root(rtl::Create<rtl::TComponent>(nullptr)) { Root->SetName("dmMain"); }
    template <class TDS, class TSQL>
    void Add() {
        DataSet = rtl::Create<TDS>(Root.get());
        DataSet->SetName("qList");
        Sql = rtl::Create<TSQL>(Root.get());
        Sql->SetName("sqlMark");
    }
    rtl::TOwnedPtr<rtl::TComponent> Root;
    TCustomDADataSet* DataSet = nullptr;
    TCustomDASQL* Sql = nullptr;
};

rtl::TMemoryStream* OldForm(const AnsiString& DataSetBytes, const AnsiString& SqlBytes) {
    TModule old;
    old.Add<TOldFormDataSet, TOldFormSQL>();
    static_cast<TOldFormDataSet*>(old.DataSet)->OldData = DataSetBytes;
    static_cast<TOldFormSQL*>(old.Sql)->OldData = SqlBytes;
    auto* stream = rtl::Create<rtl::TMemoryStream>();
    rtl::WriteComponentToStream(old.Root.get(), *stream);
    stream->SetPosition(0);
    return stream;
}

}  // namespace

TEST(OldMacroFormStream, TheOlderDataPropertyFillsTheMacrosTheTextMade) {
    rtl::TOwnedPtr<rtl::TMemoryStream> stream(
        OldForm(OldMacroBytes({{"tab", "sources", true}, {"cond", "id > 3", false}}),
                OldMacroBytes({{"TAB", "shelves", true}})));
    TModule read;
    read.Add<TCustomDADataSet, TCustomDASQL>();
    read.DataSet->SetSQL("SELECT id FROM &tab WHERE &cond");
    read.Sql->SetSQL("UPDATE &tab SET kind = 7");
    rtl::ReadComponentFromStream(read.Root.get(), *stream);

    EXPECT_EQ(read.DataSet->MacroByName("tab")->Value(), "sources");
    EXPECT_EQ(read.DataSet->MacroByName("cond")->Value(), "id > 3");
    EXPECT_FALSE(read.DataSet->MacroByName("cond")->Active());
    EXPECT_EQ(read.Sql->Macros()->MacroByName("tab")->Value(), "shelves");

    // Nothing is written in that form.
    rtl::TMemoryStream again;
    rtl::WriteComponentToStream(read.Root.get(), again);
    const std::string written(static_cast<const char*>(again.Memory()), static_cast<size_t>(again.Size()));
    // A property name goes as its 32-bit length and its text.
    EXPECT_EQ(written.find(std::string("\x04\0\0\0Data", 8)), std::string::npos);
    EXPECT_NE(written.find("MacroData"), std::string::npos);
}

TEST(OldMacroFormStream, AMacroTheTextNoLongerMakesIsReported) {
    rtl::TOwnedPtr<rtl::TMemoryStream> stream(OldForm(OldMacroBytes({{"gone", "1", true}}), OldMacroBytes({})));
    TModule read;
    read.Add<TCustomDADataSet, TCustomDASQL>();
    read.DataSet->SetSQL("SELECT id FROM &tab");
    ExpectMessage([&] { rtl::ReadComponentFromStream(read.Root.get(), *stream); }, "qList: Macro gone not found");
}
