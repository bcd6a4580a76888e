/*
 * Makes program-written functions callable from SQL: each descriptor is registered with the
 * connection's engine under its name and argument count, and the engine then calls
 * LiteFunctionCallback, which finds the descriptor through the call's user data. Call turns the
 * engine's arguments into variants, DoCall runs the held function, and TSQLiteTypes::SetResult
 * hands the returned variant back as an integer, float, text, blob or null result.
 * TSQLiteFunctionManager owns the descriptors and replaces one registered again under the same
 * name and argument count; while closed it only lists them until RegisterAll runs. An rtl
 * exception thrown by a function is kept on the connection, and any exception makes the statement
 * fail with a message.
 */
#include "data/sqlite/LiteFunctionUni.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/LiteConstsUni.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace sqlite {

using namespace store;
using rtl::Variant;

// --- descriptors ---

TCustomLiteFunctionDesc::TCustomLiteFunctionDesc(TSQLiteConnection* Connection, const AnsiString& Name, int ArgCount)
    : FConnection(Connection),
      FName(Name),
      FArgCount(ArgCount),
      FTextEncoding(Connection->IsUTF8() ? SQLITE_UTF16 : SQLITE_UTF8) {}

// A connection in its UTF-8 mode asks the engine for UTF-16 texts, any other mode for UTF-8;
// Register calls this each time, so a change of mode between connects is followed.
void TCustomLiteFunctionDesc::FollowTextMode() noexcept {
    FTextEncoding = FConnection->IsUTF8() ? SQLITE_UTF16 : SQLITE_UTF8;
}

// Builds one variant per argument from the engine's type for that value; a type outside the five
// storage classes throws, and the callback turns that into a statement error.
void TCustomLiteFunctionDesc::Call(sqlite3_context* Context, int ArgCount, sqlite3_value** Args) {
    TSQLite3API* api = FConnection->API();
    TLiteFunctionArgs args;
    args.reserve(static_cast<size_t>(ArgCount));
    for (int i = 0; i < ArgCount; ++i) {
        sqlite3_value* v = Args[i];
        switch (api->sqlite3_value_type(v)) {
            case SQLITE_INTEGER: args.emplace_back(static_cast<long long>(api->sqlite3_value_int64(v))); break;
            case SQLITE_FLOAT: args.emplace_back(api->sqlite3_value_double(v)); break;
            case SQLITE_TEXT:
                if (FConnection->IsUTF8()) {
                    auto* p = static_cast<const char16_t*>(api->sqlite3_value_text16(v));
                    // The length is asked after the text, as the engine requires, so it counts the
                    // bytes of the UTF-16 form just made; 10 bytes give 5 code units.
                    int n = api->sqlite3_value_bytes16(v) / 2;
                    // A null pointer from the engine reads as the empty text.
                    WideString w(p ? p : u"", p ? static_cast<size_t>(n) : 0);
                    // Kept wide only when the connection uses Unicode; otherwise converted to an
                    // 8-bit text.
                    if (FConnection->UseUnicode())
                        args.emplace_back(std::move(w));
                    else
                        args.emplace_back(rtl::WideToAnsi(w));
                } else {
                    auto* p = reinterpret_cast<const char*>(api->sqlite3_value_text(v));
                    int n = api->sqlite3_value_bytes(v);
                    // Built from the byte count, not from a terminating zero.
                    args.emplace_back(AnsiString(p ? p : "", p ? static_cast<size_t>(n) : 0));
                }
                break;
            case SQLITE_BLOB: {
                auto* p = static_cast<const uint8_t*>(api->sqlite3_value_blob(v));
                int n = api->sqlite3_value_bytes(v);
                // A null blob pointer, as for a zero-length blob, gives no bytes.
                args.push_back(Variant::FromBytes(p, p ? static_cast<size_t>(n) : 0));
                break;
            }
            case SQLITE_NULL: args.push_back(Variant::Null()); break;
            default: throw rtl::Exception(SUnknownDataType);
        }
    }
    Variant result = DoCall(args);
    FConnection->GetTypes()->SetResult(Context, result);
}

Variant TLiteFunctionDesc::DoCall(const TLiteFunctionArgs& Args) {
    // A descriptor holding no function returns SQL NULL.
    if (!FFunction) return Variant::Null();
    return FFunction(Args);
}

// --- engine callback ---

namespace {
// The engine's user-data entry point, taken from the table of the connection that registered a
// function: the callback has nothing else to reach the engine through before it knows the function.
std::atomic<decltype(&::sqlite3_user_data)> GUserData{nullptr};
}  // namespace

void LiteFunctionCallback(sqlite3_context* Context, int ArgCount, sqlite3_value** Args) {
    // Each early return sets no result, and the engine then uses NULL as the function's value.
    if (!Context) return;
    // Null until the first Register stores the entry point.
    auto userData = GUserData.load();
    if (!userData) return;
    auto* desc = static_cast<TCustomLiteFunctionDesc*>(userData(Context));
    if (!desc) return;
    TSQLiteConnection* connection = desc->Connection();
    TSQLite3API* api = connection->API();
    // An exception must not unwind through the engine's C frames: the statement fails with its
    // message, and the connection keeps the exception itself to raise once the engine returns.
    try {
        desc->Call(Context, ArgCount, Args);
    } catch (const rtl::Exception& e) {
        connection->SetPendingError(e.Clone());
        // Converted because the engine takes the error text as UTF-8.
        rtl::UTF8String msg = rtl::AnsiToUTF8(e.Message());
        api->sqlite3_result_error(Context, msg.c_str(), static_cast<int>(msg.size()));
    } catch (const std::exception& e) {
        // Only the message reaches the statement; this exception is not kept on the connection.
        rtl::UTF8String msg = rtl::AnsiToUTF8(e.what());
        api->sqlite3_result_error(Context, msg.c_str(), static_cast<int>(msg.size()));
    } catch (...) {
        // Not one of ours: the statement still fails, with a message of its own.
        api->sqlite3_result_error(Context, "Unknown error", -1);
    }
}

// --- manager ---

TSQLiteFunctionManager::~TSQLiteFunctionManager() {
    try {
        UnregisterAll();
    } catch (...) {
        // A destructor cannot report; the connection that held the functions is closing anyway.
    }
}

void TSQLiteFunctionManager::Register(TCustomLiteFunctionDesc* Desc) {
    TSQLite3API* api = FConnection->API();
    // Stored on every registration and shared by every connection in the process: the last
    // registering connection's table supplies it.
    GUserData.store(api->sqlite3_user_data);
    Desc->FollowTextMode();
    AnsiString name = FConnection->EncodeString(Desc->Name());
    // With no step or final routine the function is a scalar one, and the descriptor itself is its
    // user data.
    FConnection->Check(api->sqlite3_create_function(api->SQLite, name.c_str(), Desc->ArgCount(), Desc->TextEncoding(),
                                                    Desc, &LiteFunctionCallback, nullptr, nullptr));
}

void TSQLiteFunctionManager::Unregister(TCustomLiteFunctionDesc* Desc) {
    // A closed connection has nothing registered in the engine to remove.
    if (!FConnection->GetConnected()) return;
    TSQLite3API* api = FConnection->API();
    // Encoded as at registration so that a non-ASCII name reaches the same registration.
    AnsiString name = FConnection->EncodeString(Desc->Name());
    // The engine refuses while a statement runs and keeps the description: it must then stay.
    FConnection->Check(api->sqlite3_create_function(api->SQLite, name.c_str(), Desc->ArgCount(), Desc->TextEncoding(),
                                                    nullptr, nullptr, nullptr, nullptr));
}

void TSQLiteFunctionManager::RegisterFunction(const AnsiString& Name, int ArgCount, TLiteFunction Function) {
    for (size_t i = 0; i < FItems.size(); ++i) {
        // The name must match exactly and the argument count too, so one name can hold several
        // overloads by count; only the first match is replaced.
        if (FItems[i]->Name() == Name && FItems[i]->ArgCount() == ArgCount) {
            Unregister(FItems[i].get());
            FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    rtl::TOwnedPtr<TCustomLiteFunctionDesc> desc(
        rtl::Create<TLiteFunctionDesc>(FConnection, Name, ArgCount, std::move(Function)));
    // Added while closed, it is registered by RegisterAll at the next connect.
    if (FConnection->GetConnected()) Register(desc.get());
    FItems.push_back(std::move(desc));
}

void TSQLiteFunctionManager::RegisterAll() {
    if (!FConnection->GetConnected()) return;
    for (auto& d : FItems) Register(d.get());
}

void TSQLiteFunctionManager::UnregisterAll() {
    if (FConnection->GetConnected())
        for (auto& d : FItems) Unregister(d.get());
    // The list is cleared even while closed; the engine holds nothing to remove then.
    FItems.clear();
}

// --- result types ---

TMemDataType TSQLiteTypes::GetVarType(rtl::TVarType VarType) {
    // Maps the variant's type to the memory type that picks the storage class in SetResult; a type
    // not listed gives mdtUnknown, which ends as text.
    switch (VarType) {
        case rtl::varSmallint: return mdtInt16;
        case rtl::varInteger: return mdtInt32;
        case rtl::varSingle:
        case rtl::varDouble: return mdtFloat;
        case rtl::varCurrency: return mdtCurrency;
        case rtl::varDate: return mdtDateTime;
        case rtl::varBoolean: return mdtBoolean;
        case rtl::varShortInt:
        case rtl::varByte: return mdtInt8;
        case rtl::varWord: return mdtUInt16;
        case rtl::varLongWord: return mdtUInt32;
        case rtl::varInt64: return mdtInt64;
        // Their own text forms follow the locale: a decimal comma, a day-first date.
        case rtl::varFMTBcd: return mdtFmtBCD;
        case rtl::varSQLTimeStamp: return mdtSQLTimeStamp;
        case 257: return mdtBytes;
        // Byte arrays and by-reference variants both go over as variable bytes.
        case rtl::varArray | rtl::varByte:
        case rtl::varByRef: return mdtVarBytes;
        default: return mdtUnknown;
    }
}

// Integers and booleans become INTEGER, fractional and currency types FLOAT, byte types BLOB, date
// and time types TEXT with IsDate set, and every other type, strings and unknown ones included,
// TEXT.
int TSQLiteTypes::GetStorageClass(TMemDataType DataType, bool& IsDate) {
    IsDate = false;
    switch (DataType) {
        case mdtInt8:
        case mdtInt16:
        case mdtInt32:
        case mdtUInt16:
        case mdtBoolean:
        case mdtInt64:
        case mdtUInt32: return SQLITE_INTEGER;
        case mdtFloat:
        case mdtCurrency:
        case mdtBCD:
        case mdtFmtBCD: return SQLITE_FLOAT;
        case mdtBlob:
        case mdtBytes:
        case mdtVarBytes: return SQLITE_BLOB;
        case mdtDate:
        case mdtTime:
        case mdtDateTime:
        case mdtSQLTimeStamp: IsDate = true; return SQLITE_TEXT;
        default: return SQLITE_TEXT;
    }
}

void TSQLiteTypes::SetResult(sqlite3_context* Context, const Variant& Value) {
    TSQLite3API* api = FConnection->API();
    // An unassigned value is no null: it reads as the empty text, as it converts to text anywhere.
    if (Value.IsNull()) {
        api->sqlite3_result_null(Context);
        return;
    }
    // The variant type picks a memory type, and that picks the storage class.
    TMemDataType dt = GetVarType(Value.VType());
    bool isDate = false;
    int sc = GetStorageClass(dt, isDate);
    switch (sc) {
        case SQLITE_INTEGER: {
            // The engine keeps 64 bits: a wider value is handed over whole, not cut to 32. True is
            // 1, as the provider binds it, not the -1 of the variant's own integer form.
            const bool isBool = Value.VType() == rtl::varBoolean;
            api->sqlite3_result_int64(Context, isBool ? (Value.AsBoolean() ? 1 : 0) : Value.AsInt64());
            break;
        }
        // Currency and BCD values go over as AsDouble returns them.
        case SQLITE_FLOAT: api->sqlite3_result_double(Context, Value.AsDouble()); break;
        case SQLITE_TEXT: {
            AnsiString text;
            if (isDate) {
                rtl::TDateTime d = Value.AsDateTime();
                // The colons are quoted so the format writes them literally; no fraction of a
                // second is written.
                const char* fmt = "yyyy-mm-dd hh':'nn':'ss";
                text = FConnection->EncodeString(rtl::FormatDateTime(fmt, d));
            } else if (Value.IsPointer()) {
                // A pointer variant is accepted only when it holds a TBlob; its wide text is used.
                auto* obj = static_cast<TSharedObject*>(Value.AsPointer());
                auto* blob = dynamic_cast<TBlob*>(obj);
                if (!blob) throw rtl::Exception(SCannotConvertType);
                text = FConnection->EncodeWideString(blob->GetAsWideString());
            } else {
                // Every other value goes over as its wide text, encoded for the connection's text
                // mode.
                text = FConnection->EncodeWideString(Value.AsWideString());
            }
            // SQLITE_TRANSIENT makes the engine copy the text, which is local to this call.
            api->sqlite3_result_text(Context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case SQLITE_BLOB: {
            TBytes bytes;
            if (Value.IsByteArray()) {
                bytes = Value.AsBytes();
            } else if (Value.IsPointer()) {
                auto* blob = dynamic_cast<TBlob*>(static_cast<TSharedObject*>(Value.AsPointer()));
                if (!blob) throw rtl::Exception(SCannotConvertType);
                // The blob's pieces are merged first so GetAsBytes returns its whole content.
                blob->MergePieces();
                bytes = blob->GetAsBytes();
            } else {
                // A value of another kind goes over as the bytes of its 8-bit text.
                AnsiString s = Value.AsAnsiString();
                bytes.assign(s.begin(), s.end());
            }
            // Transient here too, since the bytes live only until this function returns.
            api->sqlite3_result_blob(Context, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
    }
}

}  // namespace sqlite
