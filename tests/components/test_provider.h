// A small provider for the tests of the provider layer: provider objects that record every property
// they are sent, and option lists shaped like a real provider's.
#pragma once

#include <utility>
#include <vector>

#include "data/components/UniProvider.h"
#include "framework/rtl/Ownership.h"
#include "tests/support/fake_provider.h"

namespace uptest {

using rtl::AnsiString;
using rtl::Variant;

using TPropLog = std::vector<std::pair<int, Variant>>;

// Appends each property id and value it is sent to Log, in call order and with duplicates kept,
// and accepts every id by returning true.
class TRecConnection : public fake::TFakeConnection {
    RTL_CLASS(TRecConnection, fake::TFakeConnection)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        Log.emplace_back(Prop, Value);
        return true;
    }
    TPropLog Log;
};

// Keeps the same log of (property id, value) pairs as TRecConnection, for commands.
class TRecCommand : public fake::TFakeCommand {
    RTL_CLASS(TRecCommand, fake::TFakeCommand)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        Log.emplace_back(Prop, Value);
        return true;
    }
    TPropLog Log;
};

// Logs its own properties like the other recording classes, and builds a recording command as its
// command.
class TRecRecordSet : public fake::TFakeRecordSet {
    RTL_CLASS(TRecRecordSet, fake::TFakeRecordSet)
public:
    // Replaces the base's command with a TRecCommand, which is what RecCommand's static_cast
    // depends on.
    void CreateCommand() override { SetCommand(rtl::Create<TRecCommand>()); }
    bool SetProp(int Prop, const Variant& Value) override {
        Log.emplace_back(Prop, Value);
        return true;
    }
    // The static_cast is valid only while the command is the one CreateCommand made.
    TRecCommand* RecCommand() const { return static_cast<TRecCommand*>(GetCommand()); }
    TPropLog Log;
};

// Declared in the same order as the name list given to the EncryptionAlgorithm option, so each
// enumerator's value is its index there; taDefault is 7.
enum TTestAlgorithm { taTripleDES, taBlowfish, taAES128, taAES192, taAES256, taCast128, taRC4, taDefault };

// Named after one of the registry's entries so that its lines carry a real prefix.
template <const char* ProvName>
class TTestProviderT : public components::TUniProvider {
    RTL_CLASS(TTestProviderT, components::TUniProvider)
public:
    explicit TTestProviderT(rtl::TComponent* Owner) : TUniProvider(Owner) {}
    // Gives each instantiation the name bound to it at compile time, either "SQLite" or "DBF"
    // here.
    static AnsiString GetProviderName() { return ProvName; }

    components::TOptionsList* GetConnectionOptions() override {
        // Built on the first call and kept in FConnectionOptions, so later calls return the same
        // list with the same option objects.
        if (!FConnectionOptions) {
            FConnectionOptions.reset(NewOptionsList());
            // Every connection option is tied to TRecConnection alone.
            const std::vector<const rtl::ClassRef*> conn{&TRecConnection::StaticClass()};
            auto* list = FConnectionOptions.get();
            list->AddOption(rtl::Adopt(new components::TBooleanOption("ASCIIDataBase", false, conn, 1005)));
            list->AddOption(rtl::Adopt(new components::TIntegerOption("BusyTimeout", 0, conn, 1007)));
            list->AddOption(rtl::Adopt(new components::TStringOption("ClientLibrary", "", conn, 1002)));
            list->AddOption(rtl::Adopt(new components::TBooleanOption("EnableSharedCache", false, conn, 1006)));
            list->AddOption(rtl::Adopt(new components::TBooleanOption("ReadUncommitted", false, conn, 1008)));
            list->AddOption(rtl::Adopt(new components::TBooleanOption("ForeignKeys", true, conn, 1013)));
            list->AddOption(rtl::Adopt(new components::TEnumeratorOption(
                "EncryptionAlgorithm", static_cast<unsigned char>(taDefault), conn, 1016, "TTestAlgorithm",
                {"taTripleDES", "taBlowfish", "taAES128", "taAES192", "taAES256", "taCast128", "taRC4", "taDefault"})));
        }
        return FConnectionOptions.get();
    }
    components::TOptionsList* GetSQLOptions() override { return EnsureList(FSQLOptions); }
    components::TOptionsList* GetDataSetOptions() override {
        // Built once on first use, like the connection options.
        if (!FDataSetOptions) {
            FDataSetOptions.reset(NewOptionsList());
            // The dataset options are tied to both the recording record set and the recording
            // command.
            const std::vector<const rtl::ClassRef*> rs{&TRecRecordSet::StaticClass(), &TRecCommand::StaticClass()};
            FDataSetOptions->AddOption(rtl::Adopt(new components::TBooleanOption("ExtendedFieldsInfo", true, rs, 51)));
            FDataSetOptions->AddOption(rtl::Adopt(new components::TBooleanOption("FetchAll", false, rs, 22)));
        }
        return FDataSetOptions.get();
    }
};

// Both are arrays with their own storage, so each can serve as the template argument of
// TTestProviderT.
inline constexpr char kSQLite[] = "SQLite";
inline constexpr char kDBF[] = "DBF";
using TTestProvider = TTestProviderT<kSQLite>;
using TDBFProvider = TTestProviderT<kDBF>;

// A provider whose connections run several transactions at once.
class TSeveralTransactionsProvider : public TDBFProvider {
    RTL_CLASS(TSeveralTransactionsProvider, TDBFProvider)
public:
    explicit TSeveralTransactionsProvider(rtl::TComponent* Owner) : TDBFProvider(Owner) {}
    // Reports that one connection can run several transactions at once; the TDBFProvider base does
    // not override this.
    bool IsMultipleTransactionsSupported() override { return true; }
    // This provider's connection, transaction, command, record set and metadata classes are the
    // plain fakes, not the recording ones.
    const daccess::TCRConnectionClass& GetConnectionClass() override { return fake::TFakeConnection::StaticClass(); }
    const daccess::TCRTransactionClass& GetTransactionClass() override { return fake::TFakeTransaction::StaticClass(); }
    const store::TParserClass& GetParserClass() override { return store::TSQLParser::StaticClass(); }
    const daccess::TCRCommandClass& GetCommandClass() override { return fake::TFakeCommand::StaticClass(); }
    const daccess::TCRRecordSetClass& GetRecordSetClass() override { return fake::TFakeRecordSet::StaticClass(); }
    const store::TDataSetServiceClass& GetDataSetServiceClass() override {
        return daccess::TDADataSetService::StaticClass();
    }
    const store::TFieldTypeMap& GetFieldTypeMapClass() override { return daccess::TDAFieldTypeMap::Instance(); }
    const daccess::TCRMetaDataClass& GetMetaDataClass() override { return fake::TFakeMetaData::StaticClass(); }
    const components::TUniSqlFormatterClass& GetSqlFormatterClass() override {
        return components::TUniSqlFormatter::StaticClass();
    }
};

}  // namespace uptest
