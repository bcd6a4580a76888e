/*
 * Registers SQLite as a provider of the universal components and tells them which SQLite class
 * plays each role: connection, transaction, command, record set, loader, metadata, formatter and
 * the rest. The option lists are built on first request, then cached in the provider's fields and
 * handed out on later calls. The formatter gets a function table and a macro table, each built
 * once per process and shared by every formatter. TLiteUtils reaches from a universal connection
 * to its SQLite connection so callers can add SQL functions. Registration happens through a
 * function-local static, so repeated calls register only once.
 */
#include "data/sqlite/SQLiteUniProvider.h"

#include "data/access/CRConnectionPool.h"
#include "data/sqlite/LiteConstsUni.h"
#include "data/sqlite/LiteDataTypeMapUni.h"
#include "data/sqlite/LiteParserUni.h"
#include "data/sqlite/LiteServicesUni.h"
#include "data/sqlite/LiteServicesUni_Processors.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"

namespace sqlite {

using components::TBooleanOption;
using components::TEnumeratorOption;
using components::TIntegerOption;
using components::TOptionsList;
using components::TStringOption;

// =============================================================================================
// Provider

const rtl::ClassRef& TSQLiteUniProvider::GetConnectionParametersClass() {
    return daccess::TCRConnectionParameters::StaticClass();
}

const daccess::TCRConnectionPoolManagerClass& TSQLiteUniProvider::GetConnectionPoolingManagerClass() {
    return daccess::TCRConnectionPoolManager::StaticClass();
}

const daccess::TCRConnectionClass& TSQLiteUniProvider::GetConnectionClass() { return TSQLiteConnection::StaticClass(); }

const rtl::ClassRef& TSQLiteUniProvider::GetServerEnumeratorClass() { return TLiteServerEnumerator::StaticClass(); }

const daccess::TCRTransactionClass& TSQLiteUniProvider::GetTransactionClass() {
    return TSQLiteTransaction::StaticClass();
}

const store::TParserClass& TSQLiteUniProvider::GetParserClass() { return TLiteParser::StaticClass(); }

const daccess::TCRCommandClass& TSQLiteUniProvider::GetCommandClass() { return TSQLiteCommand::StaticClass(); }

const daccess::TCRRecordSetClass& TSQLiteUniProvider::GetRecordSetClass() { return TSQLiteRecordSet::StaticClass(); }

const store::TDataSetServiceClass& TSQLiteUniProvider::GetDataSetServiceClass() {
    return TCustomLiteDataSetService::StaticClass();
}

const daccess::TCRLoaderClass& TSQLiteUniProvider::GetLoaderClass() { return TSQLiteLoader::StaticClass(); }

const store::TFieldTypeMap& TSQLiteUniProvider::GetFieldTypeMapClass() { return TCustomLiteFieldTypeMap::Instance(); }

const daccess::TCRMetaDataClass& TSQLiteUniProvider::GetMetaDataClass() { return TSQLiteMetaData::StaticClass(); }

const components::TConnectDialogServiceClass& TSQLiteUniProvider::GetConnectDialogServiceClass() {
    return TLiteConnectDialogService::StaticClass();
}

const components::TUniSqlFormatterClass& TSQLiteUniProvider::GetSqlFormatterClass() {
    return TLiteFormatter::StaticClass();
}

const rtl::ClassRef& TSQLiteUniProvider::GetConverterManagerClass() { return TLiteConverterManager::StaticClass(); }

const rtl::ClassRef& TSQLiteUniProvider::GetScriptProcessorClass() { return TLiteScriptProcessor::StaticClass(); }

const rtl::ClassRef& TSQLiteUniProvider::GetDumpProcessorClass() { return TCustomLiteDumpProcessor::StaticClass(); }

// Only the three blob-like types have a parameter object here; any other type raises the
// unknown-data-type error instead of returning a class.
const components::TParamObjectClass& TSQLiteUniProvider::GetParamObjectClass(db::TFieldType DataType) {
    switch (DataType) {
        case db::ftBlob:
        case db::ftMemo:
        case db::ftWideMemo: return components::CompressedBlobParamObjectClass();
        default: throw rtl::Exception(SUnknownDataType);
    }
}

// Any type that GetParamObjectClass rejects throws before an object is made.
store::TSharedObject* TSQLiteUniProvider::CreateParamObject(db::TFieldType DataType) {
    store::TSharedObject* made = GetParamObjectClass(DataType).Create();
    // The same blob class serves all three types, so a wide memo is told here that its content is
    // Unicode; the flag is set only when the object really is a TBlob.
    if (DataType == db::ftWideMemo)
        if (auto* blob = dynamic_cast<store::TBlob*>(made)) blob->SetIsUnicode(true);
    return made;
}

// The list is built once, on first request, and cached in FConnectionOptions for every later call.
TOptionsList* TSQLiteUniProvider::GetConnectionOptions() {
    if (!FConnectionOptions) {
        // The list stays in an owning pointer until it is complete, so if any AddOption throws,
        // the partial list is freed and FConnectionOptions stays empty for the next attempt.
        rtl::TOwnedPtr<TOptionsList> list(NewOptionsList());
        // Each option applies only to the SQLite connection class.
        const std::vector<const rtl::ClassRef*> conn{&TSQLiteConnection::StaticClass()};
        // The string options default to an empty string.
        const Variant none{AnsiString()};
        list->AddOption(rtl::Adopt(new TBooleanOption("ASCIIDataBase", Variant(false), conn, pidASCIIDataBase)));
        list->AddOption(rtl::Adopt(new TIntegerOption("BusyTimeout", Variant(0), conn, pidBusyTimeout)));
        list->AddOption(rtl::Adopt(new TStringOption("ClientLibrary", none, conn, pidClientLibrary)));
        list->AddOption(rtl::Adopt(new TStringOption("DateFormat", none, conn, pidDateFormat)));
        list->AddOption(rtl::Adopt(new TBooleanOption("DefaultCollations", Variant(true), conn, pidDefaultCollations)));
        list->AddOption(
            rtl::Adopt(new TBooleanOption("EnableSharedCache", Variant(false), conn, pidEnableSharedCache)));
        list->AddOption(rtl::Adopt(new TStringOption("EncryptionKey", none, conn, pidEncryptionKey)));
        list->AddOption(rtl::Adopt(new TBooleanOption("ReadUncommitted", Variant(false), conn, pidReadUncommitted)));
        list->AddOption(rtl::Adopt(new TBooleanOption("ForeignKeys", Variant(true), conn, pidForeignKeys)));
        list->AddOption(rtl::Adopt(new TStringOption("TimeFormat", none, conn, pidTimeFormat)));
        list->AddOption(rtl::Adopt(new TBooleanOption("UseUnicode", Variant(false), conn, pidUseUnicode)));
        list->AddOption(rtl::Adopt(new TBooleanOption("Direct", Variant(false), conn, pidDirect)));
        list->AddOption(
            rtl::Adopt(new TBooleanOption("ForceCreateDatabase", Variant(false), conn, pidForceCreateDatabase)));
        // The enumerator option stores the default as a byte and lists the names of the
        // TLiteEncryptionAlgorithm values, ending with the default.
        list->AddOption(rtl::Adopt(new TEnumeratorOption(
            "EncryptionAlgorithm", Variant(static_cast<unsigned char>(leDefault)), conn, pidEncryptionAlgorithm,
            "TLiteEncryptionAlgorithm",
            {"leTripleDES", "leBlowfish", "leAES128", "leAES192", "leAES256", "leCast128", "leRC4", "leDefault"})));
        // The list is published only after every option has been added.
        FConnectionOptions = std::move(list);
    }
    return FConnectionOptions.get();
}

TOptionsList* TSQLiteUniProvider::GetSQLOptions() { return EnsureList(FSQLOptions); }

// Built and cached like the connection options, but its two options apply only to the SQLite
// record set class.
TOptionsList* TSQLiteUniProvider::GetDataSetOptions() {
    if (!FDataSetOptions) {
        rtl::TOwnedPtr<TOptionsList> list(NewOptionsList());
        const std::vector<const rtl::ClassRef*> rs{&TSQLiteRecordSet::StaticClass()};
        list->AddOption(
            rtl::Adopt(new TBooleanOption("ExtendedFieldsInfo", Variant(true), rs, daccess::pidExtendedFieldsInfo)));
        list->AddOption(rtl::Adopt(new TBooleanOption("FetchAll", Variant(false), rs, daccess::pidFetchAll)));
        FDataSetOptions = std::move(list);
    }
    return FDataSetOptions.get();
}

const TCustomLiteFieldTypeMap& TCustomLiteFieldTypeMap::Instance() {
    // A function-local static, so it is created on first use, once, even with concurrent callers.
    static const TCustomLiteFieldTypeMap map;
    return map;
}

// =============================================================================================
// Formatter

namespace {

// Builds an owned string list holding the given lines in order.
rtl::TOwnedPtr<rtl::TStringList> NewTable(std::initializer_list<const char*> Lines) {
    rtl::TOwnedPtr<rtl::TStringList> table(rtl::Create<rtl::TStringList>());
    for (const char* line : Lines) table->Add(line);
    return table;
}

}  // namespace

const rtl::TStrings* LiteFunctions() {
    // Each line maps a neutral name to a template; %s takes the arguments in order and %n:s takes
    // argument n counted from zero. DATEADD with arguments a, b, c gives DATE(c, TRIM('b a')). The
    // table is built once, on first call.
    static const rtl::TOwnedPtr<rtl::TStringList> table = NewTable({
        "CHAR_LENGTH=LENGTH(%s)",
        "SUBSTRING=SUBSTR(%s, %s, %s)",
        "CONCAT=%s || %s",
        "TRIM=TRIM(%s)",
        "CURRENT_DATE=CURRENT_DATE",
        // The engine refuses a modifier with a leading blank, and arguments come as written.
        "DATEADD=DATE(%2:s, TRIM('%1:s %0:s'))",
        "__DATE_TIME_LITERAL=%s",
        "__DATE_LITERAL=%s",
        "__TIME_LITERAL=%s",
        "TODATE=CAST(%s AS VARCHAR)",
        "TONUMBER=CAST(%s AS DOUBLE)",
        "TOCHAR=CAST(%s AS VARCHAR)",
    });
    return table.get();
}

const rtl::TStrings* LiteMacros() {
    // Predefined macros as "NAME=value" lines, built once like the function table.
    static const rtl::TOwnedPtr<rtl::TStringList> table = NewTable({
        "PROVIDER=SQLite",
        "SQLITE=",
        "DATETIME=TEXT",
        "DOUBLE=DOUBLE",
        "VARCHAR=VARCHAR",
    });
    return table.get();
}

// Every formatter gets the same two process-wide tables.
TLiteFormatter::TLiteFormatter() {
    SetFunctions(LiteFunctions());
    SetPredefinedMacros(LiteMacros());
}

// =============================================================================================
// Utilities

TSQLiteConnection* TLiteUtils::GetSQLiteConnection(daccess::TCustomDAConnection* Connection) {
    // With no provider connection behind the universal connection, this counts as a closed
    // connection.
    daccess::TCRConnection* connection = daccess::TDBAccessUtils::GetIConnection(Connection);
    if (!connection) throw rtl::Exception(SConnectionIsClosed);
    // The provider connection may belong to another provider; the error names the expected class
    // and the actual one.
    auto* lite = dynamic_cast<TSQLiteConnection*>(connection);
    if (!lite)
        throw rtl::Exception(rtl::Format(SIncorrectConnectionType,
                                         {AnsiString("TSQLiteConnection"), AnsiString(connection->ClassName())}));
    return lite;
}

void TLiteUtils::RegisterFunction(daccess::TCustomDAConnection* Connection, const AnsiString& Name,
                                  TLiteFunction Function, int ArgCount) {
    // Goes through GetSQLiteConnection, so it raises the same errors; the function is moved into
    // the connection's function manager.
    GetSQLiteConnection(Connection)->GetFunctionManager()->RegisterFunction(Name, ArgCount, std::move(Function));
}

// =============================================================================================
// Registration

namespace {

// Registers the provider while the program runs; the registry outlives it.
struct TRegistration {
    // Registration happens when the first caller of RegisterSQLiteUniProvider creates the static.
    TRegistration() { components::UniProviders().RegisterProvider(TSQLiteUniProvider::StaticClass()); }
    // Runs when statics are destroyed at program exit and takes the provider back out of the
    // registry.
    ~TRegistration() { components::UniProviders().UnRegisterProvider(TSQLiteUniProvider::StaticClass()); }
    // Copying is disabled so the class cannot register or unregister a second time.
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;
};

}  // namespace

// The function-local static is built once, so repeated calls do not register the provider again.
void RegisterSQLiteUniProvider() { static const TRegistration registration; }

}  // namespace sqlite
