/*
 * Checks how a provider turns specific-option lines such as SQLite.BusyTimeout=350 into property
 * calls on the objects it configures. The recording objects from test_provider.h log each property
 * id and value they are sent, and Collect folds a log into the last value and send count per id.
 * SetObjectProps walks the provider's option list in name order. It sends each option listed for
 * the object's exact class, with the line's value or the option's default, and stops at the first
 * value it cannot convert. Further tests cover option kinds and events, line splitting, handlers
 * registered for classes known only by name, and TSpecificOptionsHolder's prefixing.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/access/CRServerEnumerator.h"
#include "data/access/DBAccess_Updater.h"
#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "test_provider.h"

using namespace components;
using uptest::TPropLog;
using uptest::TRecConnection;
using uptest::TTestProvider;

namespace {

// The last value sent for each property id, and how often each id was sent.
struct TSent {
    // Keyed by property id. A later send of the same id overwrites the value while Counts keeps
    // the total, so a count above one shows a repeated send.
    std::map<int, Variant> Values;
    std::map<int, int> Counts;
};

// Folds the log in its order, so for an id sent twice the value kept is the last one.
TSent Collect(const TPropLog& Log) {
    TSent s;
    for (const auto& [prop, value] : Log) {
        s.Values[prop] = value;
        ++s.Counts[prop];
    }
    return s;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Provider.reset(rtl::Create<TTestProvider>(nullptr));
        Conn.reset(rtl::Create<TRecConnection>());
        Lines.reset(rtl::Create<rtl::TStringList>());
    }
    // Clears the previous log first, so the result reflects only this application of the given
    // lines.
    TSent Apply(std::initializer_list<const char*> lines) {
        Lines->Clear();
        for (const char* l : lines) Lines->Add(l);
        Conn->Log.clear();
        Provider->SetObjectProps(Conn.get(), Lines.get());
        return Collect(Conn->Log);
    }
    rtl::TOwnedPtr<TTestProvider> Provider;
    rtl::TOwnedPtr<TRecConnection> Conn;
    rtl::TOwnedPtr<rtl::TStringList> Lines;
};

// All seven connection options go out exactly once, though only four lines name them. BusyTimeout,
// ForeignKeys and the two flags set to True take the given values. ClientLibrary goes out empty,
// EncryptionAlgorithm goes out as taDefault, and the MySQL line adds nothing.
TEST_F(OptionsTest, SendsEveryOptionWithGivenValuesOrDefaultsAndIgnoresOtherProviders) {
    TSent s = Apply({"SQLite.BusyTimeout=350", "SQLite.ReadUncommitted=True", "SQLite.EnableSharedCache=True",
                     "SQLite.ForeignKeys=False", "MySQL.OptimizedBigint=True"});
    ASSERT_EQ(s.Values.size(), 7u);
    for (const auto& [prop, count] : s.Counts) EXPECT_EQ(count, 1) << prop;
    EXPECT_EQ(s.Values[1007].AsInteger(), 350);
    EXPECT_TRUE(s.Values[1008].AsBoolean());
    EXPECT_TRUE(s.Values[1006].AsBoolean());
    EXPECT_FALSE(s.Values[1013].AsBoolean());
    EXPECT_FALSE(s.Values[1005].AsBoolean());
    EXPECT_EQ(s.Values[1002].AsAnsiString(), "");
    EXPECT_EQ(s.Values[1016].AsInteger(), uptest::taDefault);
    // Options go out in name order.
    std::vector<int> order;
    for (const auto& [prop, value] : Conn->Log) order.push_back(prop);
    // The ids follow the option names' alphabetical order, not their numeric order, so
    // BusyTimeout's 1007 comes before ClientLibrary's 1002, and EncryptionAlgorithm's 1016 before
    // ForeignKeys' 1013.
    EXPECT_EQ(order, (std::vector<int>{1005, 1007, 1002, 1006, 1016, 1013, 1008}));
}

// Only the first matching line counts, so a later invalid value such as abc is never read. Prefix
// and name match without regard to case but are not trimmed, while the value is trimmed, so " 42 "
// gives 42. A line without = has no name, a line with another provider's prefix is skipped, and
// with no match BusyTimeout still goes out once, as 0.
TEST_F(OptionsTest, LineMatchingTable) {
    struct Case {
        std::vector<const char*> Lines;
        int Expected;  // BusyTimeout sent
    };
    const Case cases[] = {
        {{"SQLite.BusyTimeout=350", "SQLite.BusyTimeout=350"}, 350},
        {{"SQLite.BusyTimeout=1", "SQLite.BusyTimeout=2"}, 1},
        {{"SQLite.BusyTimeout=1", "SQLite.BusyTimeout=abc"}, 1},  // later lines are not read
        {{"sqlite.busytimeout=5"}, 5},
        {{"BusyTimeout=6"}, 6},  // no prefix: any provider
        {{"MySQL.BusyTimeout=7"}, 0},
        {{"MySQL.BusyTimeout=7", "SQLite.BusyTimeout=8"}, 8},
        {{"SQLite.BusyTimeout =9"}, 0},  // the name is not trimmed
        {{" SQLite.BusyTimeout=9"}, 0},
        {{"SQLite.BusyTimeout"}, 0},  // no "=": no name
        {{"SQLite.BusyTimeout= 42 "}, 42},
        {{"SQLite.Unknown=1", "SQLite.BusyTimeout=-5"}, -5},
        {{}, 0},
    };
    for (const Case& c : cases) {
        Lines->Clear();
        for (const char* l : c.Lines) Lines->Add(l);
        Conn->Log.clear();
        Provider->SetObjectProps(Conn.get(), Lines.get());
        TSent s = Collect(Conn->Log);
        // Printing the first line identifies a failed row; an empty row prints nothing.
        EXPECT_EQ(s.Values[1007].AsInteger(), c.Expected) << (c.Lines.empty() ? "" : c.Lines[0]);
        EXPECT_EQ(s.Counts[1007], 1);
    }
}

// Booleans and enumerations are trimmed and matched without regard to case. Strings keep their
// spaces and everything after the first =. An enumeration arrives as an unsigned char holding its
// ordinal, here 4 for taAES256 and 2 for taAES128. Comparing VType as well checks that the kind of
// value is right, not only its text.
TEST_F(OptionsTest, ValueConversionTable) {
    struct Case {
        const char* Line;
        int Prop;
        Variant Expected;
    };
    const Case cases[] = {
        {"SQLite.ForeignKeys=FALSE", 1013, false},
        {"SQLite.ForeignKeys= true ", 1013, true},
        {"SQLite.ClientLibrary= lib.so ", 1002, " lib.so "},  // strings are taken as written
        {"SQLite.ClientLibrary=a=b", 1002, "a=b"},
        {"SQLite.EncryptionAlgorithm=taAES256", 1016, static_cast<unsigned char>(4)},
        {"SQLite.EncryptionAlgorithm= TAaes128", 1016, static_cast<unsigned char>(2)},
        {"SQLite.BusyTimeout=2147483647", 1007, 2147483647},
    };
    for (const Case& c : cases) {
        TSent s = Apply({c.Line});
        EXPECT_EQ(s.Values[c.Prop].VType(), c.Expected.VType()) << c.Line;
        EXPECT_EQ(s.Values[c.Prop].AsAnsiString(), c.Expected.AsAnsiString()) << c.Line;
    }
}

// Each bad value raises with the value as written and the option's name. For BusyTimeout this
// includes empty text, a number past the 32-bit range, and -2147483647, while -5 passes in the
// matching table.
TEST_F(OptionsTest, BadValuesRaiseAndStopTheApplication) {
    struct Case {
        const char* Line;
        const char* Message;
    };
    const Case cases[] = {
        {"SQLite.BusyTimeout=abc", "Invalid value: abc for option BusyTimeout"},
        {"SQLite.BusyTimeout=-2147483647", "Invalid value: -2147483647 for option BusyTimeout"},
        {"SQLite.BusyTimeout=", "Invalid value:  for option BusyTimeout"},
        {"SQLite.BusyTimeout=99999999999", "Invalid value: 99999999999 for option BusyTimeout"},
        {"SQLite.ForeignKeys=yes", "Invalid value: yes for option ForeignKeys"},
        {"SQLite.EncryptionAlgorithm=AES", "Invalid value: AES for option EncryptionAlgorithm"},
    };
    for (const Case& c : cases) {
        Lines->Clear();
        Lines->Add(c.Line);
        Conn->Log.clear();
        try {
            Provider->SetObjectProps(Conn.get(), Lines.get());
            ADD_FAILURE() << c.Line;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Options before the bad one in name order were sent, later ones were not.
    Apply({});
    Lines->Clear();
    Lines->Add("SQLite.BusyTimeout=abc");
    Conn->Log.clear();
    EXPECT_THROW(Provider->SetObjectProps(Conn.get(), Lines.get()), rtl::Exception);
    TSent s = Collect(Conn->Log);
    // 1005 sorts before BusyTimeout and was sent before the failure. BusyTimeout itself, and
    // ForeignKeys after it, never reached the connection.
    EXPECT_EQ(s.Counts.count(1005), 1u);
    EXPECT_EQ(s.Counts.count(1007), 0u);
    EXPECT_EQ(s.Counts.count(1013), 0u);
}

// Each application starts again from the defaults. Dropping the ForeignKeys=False line sends true
// again, and an empty list sends BusyTimeout as 0.
TEST_F(OptionsTest, RemovedLineReturnsTheOptionToItsDefault) {
    EXPECT_FALSE(Apply({"SQLite.ForeignKeys=False", "SQLite.BusyTimeout=10"}).Values[1013].AsBoolean());
    TSent s = Apply({"SQLite.BusyTimeout=10"});
    EXPECT_TRUE(s.Values[1013].AsBoolean());
    EXPECT_EQ(s.Values[1007].AsInteger(), 10);
    EXPECT_EQ(Apply({}).Values[1007].AsInteger(), 0);
}

// Differs from TRecConnection only in class, to show that options listed for TRecConnection skip a
// subclass.
class TSubConnection : public TRecConnection {
    RTL_CLASS(TSubConnection, TRecConnection)
};

// Stands for a class of a unit above this one, known here only by name.
class TDAScriptProcessor : public rtl::TObject {
    RTL_CLASS(TDAScriptProcessor, rtl::TObject)
};
// The Step option below lists this class, and it has no SetProp override of its own here, so its
// Log fills only through a registered handler.
class TMyScriptProcessor : public TDAScriptProcessor {
    RTL_CLASS(TMyScriptProcessor, TDAScriptProcessor)
public:
    uptest::TPropLog Log;
};
class TScriptProvider : public TTestProvider {
public:
    using TTestProvider::TTestProvider;
    // Built on the first call and kept in FScriptOptions, so later calls return the same list.
    // Step is an integer option with default 7 and property id 900, listed for TMyScriptProcessor.
    TOptionsList* GetScriptOptions() override {
        if (!FScriptOptions) {
            FScriptOptions.reset(NewOptionsList());
            FScriptOptions->AddOption(
                rtl::Adopt(new TIntegerOption("Step", 7, {&TMyScriptProcessor::StaticClass()}, 900)));
        }
        return FScriptOptions.get();
    }
};

TEST(OptionObjects, ApplyOnlyToTheirExactClassesAndReachTheRecordSetCommand) {
    rtl::TOwnedPtr<TTestProvider> provider(rtl::Create<TTestProvider>(nullptr));
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("SQLite.FetchAll=True");
    lines->Add("SQLite.BusyTimeout=3");

    // A subclass of the listed class gets nothing.
    rtl::TOwnedPtr<TSubConnection> sub(rtl::Create<TSubConnection>());
    provider->SetObjectProps(sub.get(), lines.get());
    EXPECT_TRUE(sub->Log.empty());

    // A record set gets the dataset options, then its own command gets them again.
    rtl::TOwnedPtr<uptest::TRecRecordSet> rs(rtl::Create<uptest::TRecRecordSet>());
    // With true as the third argument, the record set logs two ids and its own command logs two as
    // well, with id 22 true in both.
    provider->SetObjectProps(rs.get(), lines.get(), true);
    TSent own = Collect(rs->Log);
    TSent cmd = Collect(rs->RecCommand()->Log);
    EXPECT_EQ(own.Values.size(), 2u);
    EXPECT_TRUE(own.Values[22].AsBoolean());
    EXPECT_TRUE(own.Values[51].AsBoolean());
    EXPECT_EQ(cmd.Values.size(), 2u);
    EXPECT_TRUE(cmd.Values[22].AsBoolean());

    // A command alone gets the SQL options, which are none here.
    rtl::TOwnedPtr<uptest::TRecCommand> command(rtl::Create<uptest::TRecCommand>());
    // No SQL options are defined for a command on its own, so nothing reaches its log.
    provider->SetObjectProps(command.get(), lines.get());
    EXPECT_TRUE(command->Log.empty());
}

// Without a handler, the provider sends Step nowhere even though the option lists the processor's
// class. The handler is registered under the base class name TDAScriptProcessor, yet it serves the
// derived processor.
TEST(OptionObjects, KindsAboveThisLayerAreReachedThroughRegisteredHandlers) {
    rtl::TOwnedPtr<TScriptProvider> provider(rtl::Create<TScriptProvider>(nullptr));
    rtl::TOwnedPtr<TMyScriptProcessor> processor(rtl::Create<TMyScriptProcessor>());
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("SQLite.Step=3");

    provider->SetObjectProps(processor.get(), lines.get());
    EXPECT_TRUE(processor->Log.empty());

    // The handler list is process-wide: take the handler away again however the test ends.
    struct TUnregister {
        // Registering nullptr removes the handler. Running it from a destructor covers the early
        // return of a failed ASSERT too.
        ~TUnregister() { TUniProvider::RegisterSetPropHandler("TDAScriptProcessor", nullptr); }
    } unregister;
    TUniProvider::RegisterSetPropHandler("TDAScriptProcessor", [](rtl::TObject* Obj, int Prop, const Variant& V) {
        // The handler gets the object as TObject and casts it. The log then shows id 900 with the
        // line's value 3, not Step's default 7.
        static_cast<TMyScriptProcessor*>(Obj)->Log.emplace_back(Prop, V);
        return true;
    });
    provider->SetObjectProps(processor.get(), lines.get());
    ASSERT_EQ(processor->Log.size(), 1u);
    EXPECT_EQ(processor->Log[0].first, 900);
    EXPECT_EQ(processor->Log[0].second.AsInteger(), 3);
}

// Records every property it is sent, so the test can see which connection options reach an
// enumerator.
class TRecEnumerator : public daccess::TCRServerEnumerator {
    RTL_CLASS(TRecEnumerator, daccess::TCRServerEnumerator)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        Log.emplace_back(Prop, Value);
        return true;
    }
    uptest::TPropLog Log;
};
class TEnumeratorProvider : public TTestProvider {
public:
    using TTestProvider::TTestProvider;
    // Adds Host once to the connection option list, listed only for TRecEnumerator with id 800.
    // The FindOption check keeps repeated calls from adding it again.
    TOptionsList* GetConnectionOptions() override {
        TOptionsList* list = TTestProvider::GetConnectionOptions();
        if (!list->FindOption("Host"))
            list->AddOption(rtl::Adopt(new TStringOption("Host", "", {&TRecEnumerator::StaticClass()}, 800)));
        return list;
    }
};

TEST(OptionObjects, AServerEnumeratorTakesTheConnectionOptionsMadeForIt) {
    rtl::TOwnedPtr<TEnumeratorProvider> provider(rtl::Create<TEnumeratorProvider>(nullptr));
    rtl::TOwnedPtr<TRecEnumerator> enumerator(rtl::Create<TRecEnumerator>());
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("SQLite.Host=archive");
    lines->Add("SQLite.BusyTimeout=3");

    // BusyTimeout does not list the enumerator's class, so of the two lines only Host is sent.
    provider->SetObjectProps(enumerator.get(), lines.get());
    ASSERT_EQ(enumerator->Log.size(), 1u) << "only the option listed for the enumerator's class";
    EXPECT_EQ(enumerator->Log[0].first, 800);
    EXPECT_EQ(enumerator->Log[0].second.AsAnsiString(), "archive");
}

class TRecService : public daccess::TDADataSetService {
    RTL_CLASS(TRecService, daccess::TDADataSetService)
public:
    using TDADataSetService::TDADataSetService;
    bool SetProp(int Prop, const Variant& Value) override {
        Log.emplace_back(Prop, Value);
        return true;
    }
    uptest::TPropLog Log;
};
class TServiceProvider : public TTestProvider {
public:
    using TTestProvider::TTestProvider;
    // Adds KeySequence once to the dataset option list, listed only for TRecService with id 810,
    // and guarded like Host above.
    TOptionsList* GetDataSetOptions() override {
        TOptionsList* list = TTestProvider::GetDataSetOptions();
        if (!list->FindOption("KeySequence"))
            list->AddOption(rtl::Adopt(new TStringOption("KeySequence", "", {&TRecService::StaticClass()}, 810)));
        return list;
    }
};

TEST(OptionObjects, ADataSetServiceTakesTheDataSetOptionsMadeForIt) {
    rtl::TOwnedPtr<TServiceProvider> provider(rtl::Create<TServiceProvider>(nullptr));
    rtl::TOwnedPtr<VUdeVizov> query(rtl::Create<VUdeVizov>(nullptr));
    rtl::TOwnedPtr<TRecService> service(rtl::Create<TRecService>(query.get()));
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("SQLite.FetchAll=True");
    lines->Add("SQLite.KeySequence=gen_id");

    // FetchAll is a dataset option too, but it does not list TRecService, so only KeySequence
    // arrives.
    provider->SetObjectProps(service.get(), lines.get());
    ASSERT_EQ(service->Log.size(), 1u) << "only the option listed for the service's class";
    EXPECT_EQ(service->Log[0].first, 810);
    EXPECT_EQ(service->Log[0].second.AsAnsiString(), "gen_id");
}

TEST(OptionKinds, TextsAndValueLists) {
    TBooleanOption b("B", false, {}, 1);
    TIntegerOption i("I", 0, {}, 2);
    TStringOption s("S", "", {}, 3);
    TEnumeratorOption e("E", static_cast<unsigned char>(0), {}, 4, "_TMode", {"_mdRead", "_mdWrite"});
    EXPECT_EQ(b.ValueToText(true), "True");
    EXPECT_EQ(i.ValueToText(-12), "-12");
    EXPECT_EQ(s.ValueToText("x y"), "x y");
    // An enumeration whose type name starts with "_" drops the first character of its names.
    EXPECT_EQ(e.ValueToText(static_cast<unsigned char>(1)), "mdWrite");
    // IsValidText trims and ignores case when matching the shortened names, and rejects the full
    // name with its underscore. TextToValue turns a shortened name back into its ordinal.
    EXPECT_TRUE(e.IsValidText(" MDWRITE "));
    EXPECT_FALSE(e.IsValidText("_mdWrite"));
    EXPECT_EQ(e.TextToValue("mdWrite").AsInteger(), 1);
    rtl::TOwnedPtr<rtl::TStringList> values(rtl::Create<rtl::TStringList>());
    e.GetValuesList(values.get());
    // GetValuesList gives the shortened names in ordinal order, and the boolean kind lists False
    // before True.
    EXPECT_EQ(values->CommaText(), "mdRead,mdWrite");
    values->Clear();
    b.GetValuesList(values.get());
    EXPECT_EQ(values->CommaText(), "False,True");
}

// An option's own events stand in for the object's set-property operation and for the kind's list
// of permitted texts.
TEST(OptionEvents, TakeThePlaceOfTheHandlerAndTheKindsList) {
    // Mode has an OnSetValue event, so its trimmed value goes to the event together with the
    // target object instead of to the lambda. Size has no event and no line, so it reaches SetProp
    // with its default 4.
    rtl::TOwnedPtr<TRecConnection> conn(rtl::Create<TRecConnection>());
    rtl::TOwnedPtr<TOptionsList> list(rtl::Create<TOptionsList>("SQLite"));
    auto* mode = new TBooleanOption("Mode", false, {&TRecConnection::StaticClass()}, 901);
    list->AddOption(rtl::Adopt(mode));
    list->AddOption(rtl::Adopt(new TIntegerOption("Size", 4, {&TRecConnection::StaticClass()}, 902)));
    std::vector<std::pair<rtl::TObject*, Variant>> received;
    mode->OnSetValue = [&](rtl::TObject* Obj, const Variant& Value) { received.emplace_back(Obj, Value); };
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("SQLite.Mode= true");
    list->ApplyOptions(lines.get(), conn.get(),
                       [&](int Prop, const Variant& Value) { return conn->SetProp(Prop, Value); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, conn.get());
    EXPECT_TRUE(received[0].second.AsBoolean());
    EXPECT_EQ(conn->Log, (uptest::TPropLog{{902, Variant(4)}}))
        << "only the option without an event reaches the handler";

    rtl::TOwnedPtr<rtl::TStringList> values(rtl::Create<rtl::TStringList>());
    // The event is passed the option itself, and its list replaces the boolean kind's False,True
    // list entirely.
    mode->OnGetValuesList = [&](TOption* Option, rtl::TStrings* List) {
        EXPECT_EQ(Option, mode);
        List->Add("On");
    };
    mode->GetValuesList(values.get());
    EXPECT_EQ(values->CommaText(), "On");
}

// The prefix runs up to the first dot and the name up to the first =, so A.B.C keeps B.C as its
// name and a leading dot gives an empty prefix. A line without = yields nothing at all, not even
// its prefix.
TEST(OptionLines, SplitTable) {
    struct Case {
        const char* Line;
        const char* Prefix;
        const char* Name;
        const char* Value;
    };
    const Case cases[] = {
        {"SQLite.Mode=a.b", "SQLite", "Mode", "a.b"},
        {"Mode=a.b", "", "Mode", "a.b"},
        {"SQLite.BusyTimeout", "", "", ""},
        {".X=1", "", "X", "1"},
        {"A.B.C=1", "A", "B.C", "1"},
        {"=1", "", "", "1"},
    };
    for (const Case& c : cases) {
        TOptionLine l = TOptionsList::SplitOptionLine(c.Line);
        EXPECT_EQ(l.Prefix, c.Prefix) << c.Line;
        EXPECT_EQ(l.Name, c.Name) << c.Line;
        EXPECT_EQ(l.Value, c.Value) << c.Line;
    }
}

// The holder asks its callback for the provider only for a line that splits with no prefix. That
// happens here for BusyTimeout=1, Mode=a.b and SQLite.BusyTimeout, whose missing = leaves it
// unsplit, so it gains a second prefix. The empty line is stored as it is without asking.
TEST(SpecificOptions, UnprefixedLinesGetTheProviderNameAndChangesAreWatched) {
    rtl::TOwnedPtr<TTestProvider> provider(rtl::Create<TTestProvider>(nullptr));
    int asked = 0;
    rtl::TOwnedPtr<TSpecificOptionsHolder> holder(rtl::Create<TSpecificOptionsHolder>([&]() -> TUniProvider* {
        ++asked;
        return provider.get();
    }));
    TSpecificOptionsList* v = holder->Values();
    EXPECT_FALSE(holder->IsModified());
    v->Add("BusyTimeout=1");
    v->Add("SQLite.Mode=a.b");
    v->Add("Mode=a.b");
    v->Add("SQLite.BusyTimeout");
    v->Add("");
    v->Add("MySQL.OptimizedBigint=True");
    EXPECT_EQ(v->Text(),
              "SQLite.BusyTimeout=1\r\nSQLite.Mode=a.b\r\nSQLite.Mode=a.b\r\nSQLite.SQLite.BusyTimeout\r\n\r\n"
              "MySQL.OptimizedBigint=True\r\n");
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(holder->IsModified());

    // SetStrings and SetText pass through the same prefixing. FindOptionLine matches a bare name
    // against lines with the provider's prefix and returns -1 when no line matches.
    v->SetStrings(1, "Direct=True");
    EXPECT_EQ(v->Strings(1), "SQLite.Direct=True");
    v->SetText("ForeignKeys=False\nSQLite.BusyTimeout=2");
    EXPECT_EQ(v->Count(), 2);
    EXPECT_EQ(v->Strings(0), "SQLite.ForeignKeys=False");

    EXPECT_EQ(v->FindOptionLine("ForeignKeys"), 0);
    EXPECT_EQ(v->FindOptionLine("SQLite.BusyTimeout"), 1);
    EXPECT_EQ(v->FindOptionLine("MySQL.ForeignKeys"), -1);
}

// A prefixed line is stored without calling the callback. An unprefixed line with no provider
// raises EDatabaseError and is not added, and an exception from the callback itself also leaves
// the list unchanged.
TEST(SpecificOptions, UnprefixedLineWithoutProviderRaisesAndStoresNothing) {
    rtl::TOwnedPtr<TSpecificOptionsHolder> holder(
        rtl::Create<TSpecificOptionsHolder>([]() -> TUniProvider* { return nullptr; }));
    holder->Values()->Add("SQLite.BusyTimeout=1");  // prefixed lines never ask
    try {
        holder->Values()->Add("BusyTimeout=1");
        ADD_FAILURE();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Provider is not defined");
    }
    EXPECT_EQ(holder->Values()->Count(), 1);

    // An owner's own refusal travels out of the provider callback unchanged.
    rtl::TOwnedPtr<TSpecificOptionsHolder> other(
        rtl::Create<TSpecificOptionsHolder>([]() -> TUniProvider* { RaiseProviderNotRegistered("MySQL"); }));
    EXPECT_THROW(other->Values()->Add("X=1"), rtl::Exception);
    EXPECT_EQ(other->Values()->Count(), 0);
}

}  // namespace
