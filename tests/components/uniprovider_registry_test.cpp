/*
 * Exercises the process-wide provider registry returned by UniProviders(): lookup of registered
 * instances by name, the fixed table of provider descriptors, the error texts for unknown or
 * unregistered names, concurrent registration and lookup, and the defaults of a bare provider and
 * of the connect-dialog service. Every test shares that one registry, so each must leave the "DBF"
 * provider unregistered. The first test checks this on entry, and TDBFRegistration's destructor
 * undoes the registration even when an assertion leaves the scope early. MessageOf turns a thrown
 * rtl::Exception into its text so that table-driven cases can compare messages.
 */
#include <gtest/gtest.h>

#include <thread>

#include "data/components/UniConsts.h"
#include "test_provider.h"

using namespace components;

namespace {

// Registers the test provider under "DBF" for one test and always takes it away again.
struct TDBFRegistration {
    TDBFRegistration() { UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass()); }
    ~TDBFRegistration() { UniProviders().UnRegisterProvider(uptest::TDBFProvider::StaticClass()); }
};

// Returns the message of the rtl::Exception that f throws. If f returns normally it gives "<no
// exception>", so a call that should have failed shows up as a text mismatch instead of passing;
// other exception types propagate and fail the test.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

TEST(ProviderRegistry, FindsRegisteredProvidersByNameWithoutRegardToCase) {
    // Fails if an earlier test left DBF registered in the shared registry.
    EXPECT_EQ(UniProviders().GetProvider("DBF"), nullptr);
    {
        TDBFRegistration reg;
        TUniProvider* p = UniProviders().GetProvider("DBF");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ProviderName(), "DBF");
        EXPECT_EQ(p->Owner(), nullptr);
        // Lookup ignores case but not surrounding spaces: "dbf" finds the same instance, while "
        // DBF" and "DBF " find nothing.
        EXPECT_EQ(UniProviders().GetProvider("dbf"), p);
        EXPECT_EQ(UniProviders().GetProvider(" DBF"), nullptr);
        EXPECT_EQ(UniProviders().GetProvider("DBF "), nullptr);
        // Registering again replaces the instance.
        UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass());
        EXPECT_NE(UniProviders().GetProvider("DBF"), nullptr);
    }
    // The destructor's single UnRegisterProvider removes DBF although RegisterProvider ran twice,
    // so registrations are not counted.
    EXPECT_EQ(UniProviders().GetProvider("DBF"), nullptr);
    // A name the descriptor table knows but nobody registered, and a name not in the table at all,
    // both give nullptr here rather than an exception.
    EXPECT_EQ(UniProviders().GetProvider("MySQL"), nullptr);
    EXPECT_EQ(UniProviders().GetProvider("Foo"), nullptr);
}

TEST(ProviderRegistry, HoldsTheKnownNamesOnceEach) {
    // Thirteen descriptors make up the built-in table.
    const int count = UniProviders().Count();
    EXPECT_EQ(count, 13);
    // A descriptor whose name matches an existing entry in another case is ignored: the count
    // stays the same, and below "SQLITE" still yields the original short name rather than "X".
    UniProviders().RegisterProviderDesc("sqlite", "X", "x", "x", "");
    EXPECT_EQ(UniProviders().Count(), count);
    // Matching is case-insensitive and the descriptor keeps its canonical spelling;
    // GetProviderDesc throws for unknown names (see Errors), so d needs no null check.
    TUniProviderDesc* d = UniProviders().GetProviderDesc("sql server");
    EXPECT_EQ(d->ProviderName(), "SQL Server");
    EXPECT_EQ(d->ProviderShortName(), "SQLServer");
    EXPECT_EQ(d->PackageName(), "msprovider");
    EXPECT_EQ(d->AssemblyName(), "Ostrevik.Marbelon.SQLServer");
    EXPECT_EQ(UniProviders().GetProviderDesc("SQLITE")->ProviderShortName(), "SQLite");
    // FindProviderDesc is the non-throwing lookup: nullptr for an unknown name.
    EXPECT_EQ(UniProviders().FindProviderDesc("Foo"), nullptr);
}

TEST(ProviderRegistry, Errors) {
    struct Case {
        std::function<void()> Call;
        const char* Message;
    };
    // A provider class whose name has no entry in the table.
    static constexpr char kFoo[] = "Foo";
    using TFooProvider = uptest::TTestProviderT<kFoo>;
    // For a known name, the not-registered text is built from the descriptor's canonical name and
    // short name, whatever case the caller used, so "sql server" yields the spelling stored in the
    // table.
    const Case cases[] = {
        {[] { UniProviders().GetProviderDesc("Foo"); }, "Foo is not a valid provider name"},
        {[] { UniProviders().RegisterProvider(TFooProvider::StaticClass()); }, "Foo is not a valid provider name"},
        {[] { UniProviders().UnRegisterProvider(TFooProvider::StaticClass()); }, "Foo is not a valid provider name"},
        {[] { RaiseProviderNotRegistered(""); }, "Provider is not defined"},
        {[] { RaiseProviderNotRegistered("Foo"); }, "Foo is not a valid provider name"},
        {[] { RaiseProviderNotRegistered("MySQL"); },
         "MySQL provider is not registered. You should add the MySQLUniProvider unit to the uses clause of any "
         "unit in your project or place the TMySQLUniProvider component on the form."},
        {[] { RaiseProviderNotRegistered("sql server"); },
         "SQL Server provider is not registered. You should add the SQLServerUniProvider unit to the uses clause of "
         "any unit in your project or place the TSQLServerUniProvider component on the form."},
        {[] { RaiseProviderNotRegistered("SQLite"); },
         "SQLite provider is not registered. You should add the SQLiteUniProvider unit to the uses clause of any "
         "unit in your project or place the TSQLiteUniProvider component on the form."},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageOf(c.Call), c.Message);
    // The empty-name case is raised as db::EDatabaseError.
    EXPECT_THROW(RaiseProviderNotRegistered(""), db::EDatabaseError);
    // The refused Foo registration left the table's size unchanged.
    EXPECT_EQ(UniProviders().Count(), 13);
}

TEST(ProviderRegistry, ConcurrentRegistrationAndLookup) {
    std::vector<std::thread> threads;
    // Thread 0 pairs every register with an unregister, while threads 1 to 3 only read
    // descriptors; the mixed traffic must complete and end with DBF absent.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass());
                    UniProviders().UnRegisterProvider(uptest::TDBFProvider::StaticClass());
                } else {
                    UniProviders().FindProviderDesc("dbf");
                    UniProviders().GetProviderDesc("ODBC");
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(UniProviders().GetProvider("DBF"), nullptr);
}

TEST(ProviderBase, AnswersAndParamObjects) {
    // A provider created with no owner.
    rtl::TOwnedPtr<uptest::TTestProvider> p(rtl::Create<uptest::TTestProvider>(nullptr));
    EXPECT_FALSE(p->IsDatabaseSupported());
    EXPECT_TRUE(p->IsOutParamsSupported());
    EXPECT_TRUE(p->IsPoolingSupported());
    EXPECT_EQ(p->GetCurrentSchema(), "");
    EXPECT_EQ(&p->GetAlerterClass(), &daccess::TCRDummyAlerter::StaticClass());
    // The base provider does not implement these and raises rtl::EAbstractError.
    EXPECT_THROW(p->GetCommandClass(), rtl::EAbstractError);
    EXPECT_THROW(p->GetSqlFormatterClass(), rtl::EAbstractError);
    // Asking the base class itself for its static name fails an assertion; only a concrete
    // provider supplies one.
    EXPECT_THROW(TUniProvider::GetProviderName(), rtl::EAssertionFailed);

    // The lists a provider does not define are empty, made once and named after the provider.
    TOptionsList* script = p->GetScriptOptions();
    EXPECT_EQ(script->Count(), 0);
    EXPECT_EQ(script->ProviderName(), "SQLite");
    // The second call returns the same pointer, so the list is made on first use and kept.
    EXPECT_EQ(p->GetScriptOptions(), script);
    EXPECT_EQ(p->GetConnectionOptions()->ProviderName(), "SQLite");

    struct Case {
        db::TFieldType Type;
        const char* Class;
        bool Unicode;
    };
    const Case cases[] = {
        {db::ftBlob, "TCompressedBlob", false}, {db::ftMemo, "TBlob", false}, {db::ftWideMemo, "TBlob", true}};
    for (const Case& c : cases) {
        // Each of the three blob-like field types maps to a parameter class: only ftBlob gets the
        // compressed blob, and only ftWideMemo a Unicode one.
        EXPECT_STREQ(p->GetParamObjectClass(c.Type).ClassName, c.Class);
        auto* blob = dynamic_cast<store::TBlob*>(p->CreateParamObject(c.Type));
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob->IsUnicode(), c.Unicode);
        EXPECT_EQ(blob->GetSize(), 0);
        EXPECT_EQ(dynamic_cast<store::TCompressedBlob*>(blob) != nullptr, c.Type == db::ftBlob);
        // The parameter object is given back through Release, not deleted.
        blob->Release();
    }
    // Any type outside the three blob kinds is refused with "Unknown data type".
    EXPECT_EQ(MessageOf([&] { p->GetParamObjectClass(db::ftString); }), "Unknown data type");
    EXPECT_EQ(MessageOf([&] { p->CreateParamObject(db::ftInteger); }), "Unknown data type");
}

TEST(ProviderBase, ConnectDialogServiceKnowsNoProperty) {
    rtl::TOwnedPtr<TConnectDialogService> s(rtl::Create<TConnectDialogService>());
    Variant v;
    try {
        // The service knows no property 1001; the assertion's text is the property number.
        s->SetProp(1001, true);
        // Reached only if SetProp did not throw.
        ADD_FAILURE();
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "1001");
    }
    EXPECT_THROW(s->GetProp(5, v), rtl::EAssertionFailed);
    EXPECT_EQ(s->ServerEnumerationKind(), 1);
    EXPECT_TRUE(s->DatabaseEnabled());
}

}  // namespace
