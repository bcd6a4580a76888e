// Copying a dataset's settings to another dataset, and the properties it writes into form
// resources besides its published ones.
#include <bit>
#include <cstring>
#include <functional>

#include "data/access/DBAccess_DataSet.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"

namespace daccess {

namespace {

// Every read path that meets a value it cannot accept ends here, so a malformed form resource
// fails with one read error instead of loading a guessed value.
[[noreturn]] void InvalidProperty() { throw rtl::EReadError("Invalid property value"); }

// Any rtl::Exception raised by the conversion becomes the same read error, so a boolean property
// holding an unusable value is reported as an invalid property value.
bool BoolProperty(const Variant& Value) {
    try {
        return Value.AsBoolean();
    } catch (const rtl::Exception&) {
        InvalidProperty();
    }
}

// The integer types whose values fit an Int64 payload; a 64-bit unsigned one goes as its bits.
bool IsSignedIntegerCode(int64_t Type) noexcept {
    // varUInt64 is absent on purpose: a value above the Int64 range would not pass through
    // AsInt64, so WriteVariant sends it through its own case as raw bits.
    switch (Type) {
        case rtl::varSmallint:
        case rtl::varInteger:
        case rtl::varShortInt:
        case rtl::varByte:
        case rtl::varWord:
        case rtl::varLongWord:
        case rtl::varInt64: return true;
        default: return false;
    }
}

// A value on a form filer: its type code, then its payload. Numbers go as their bits, so a
// parameter's value reads back exactly as it was.
template <class T>
AnsiString RawBytes(const T& Value) {
    // The result holds T's in-memory representation, sizeof Value bytes including any padding;
    // FromRawBytes takes it back by its length alone.
    return AnsiString(reinterpret_cast<const char*>(&Value), sizeof Value);
}

template <class T>
T FromRawBytes(const AnsiString& Bytes) {
    // A payload of any other length is refused, e.g. a 7-byte string for an 8-byte T, so memcpy
    // never reads past the string's end.
    if (Bytes.size() != sizeof(T)) InvalidProperty();
    T value;
    std::memcpy(&value, Bytes.data(), sizeof value);
    return value;
}

// Each accepted branch writes the type code first and then at most one payload; ReadVariant reads
// the code back and chooses its payload reader from it, so both functions must handle the same
// codes in the same way.
void WriteVariant(rtl::TWriter& W, const Variant& Value) {
    const rtl::TVarType type = Value.VType();
    // Handled before the switch so all seven small and signed codes share one Int64 payload;
    // ReadVariant converts that payload back to the recorded type.
    if (IsSignedIntegerCode(type)) {
        W.WriteInteger(type);
        W.WriteInteger(Value.AsInt64());
        return;
    }
    switch (type) {
        case rtl::varEmpty:
        // Empty and Null carry no payload: the type code alone is the value.
        case rtl::varNull: W.WriteInteger(type); return;
        case rtl::varBoolean:
            W.WriteInteger(type);
            W.WriteBoolean(Value.AsBoolean());
            return;
        case rtl::varUInt64:
            W.WriteInteger(type);
            // bit_cast keeps all 64 bits, so e.g. the largest unsigned value goes as -1 and
            // ReadVariant bit_casts it back to the same number.
            W.WriteInteger(std::bit_cast<int64_t>(Value.AsUInt64()));
            return;
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varDate:
            W.WriteInteger(type);
            // Single, Double and Date all go as the bits of a double; widening a Single to double
            // is exact, and ReadVariant narrows it again.
            W.WriteInteger(std::bit_cast<int64_t>(Value.AsDouble()));
            return;
        case rtl::varCurrency:
            W.WriteInteger(type);
            // The currency's scaled integer is written rather than a double, so no rounding
            // happens on the way.
            W.WriteInteger(Value.AsCurrency().Value);
            return;
        case rtl::varString:
            W.WriteInteger(type);
            W.WriteString(AnsiString(Value.StrRef()));
            return;
        case rtl::varOleStr: {
            const std::u16string_view text = Value.WideRef();
            W.WriteInteger(type);
            // The UTF-16 code units go as raw bytes, two per character, e.g. "ab" becomes a 4-byte
            // string; ReadVariant refuses a payload of odd length.
            W.WriteString(AnsiString(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
            return;
        }
        case rtl::varFMTBcd:
            W.WriteInteger(type);
            W.WriteString(RawBytes(Value.AsBcd()));
            return;
        case rtl::varSQLTimeStamp:
            W.WriteInteger(type);
            W.WriteString(RawBytes(Value.AsSQLTimeStamp()));
            return;
        default: break;
    }
    // Any other type that exposes a byte buffer goes as that buffer; on reading, only the code
    // varArray|varByte is accepted for such a payload.
    if (const rtl::TBytes* bytes = Value.BytesData()) {
        W.WriteInteger(type);
        W.WriteString(AnsiString(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return;
    }
    // Better no form than a form that reads back another value.
    throw rtl::EWriteError("Invalid property value");
}

Variant ReadVariant(rtl::TReader& R) {
    // Read as a wide integer and compared with the known codes before it is narrowed to TVarType.
    const int64_t type = R.ReadInteger();
    if (IsSignedIntegerCode(type)) {
        try {
            // Rebuilds the variant at its recorded type; if that conversion raises a variant or
            // convert error, the property is refused.
            return Variant(static_cast<long long>(R.ReadInteger())).AsType(static_cast<rtl::TVarType>(type));
        } catch (const rtl::EVariantError&) {
            InvalidProperty();
        } catch (const rtl::EConvertError&) {
            InvalidProperty();
        }
    }
    switch (type) {
        case rtl::varEmpty: return Variant();
        case rtl::varNull: return Variant::Null();
        case rtl::varBoolean: return Variant(R.ReadBoolean());
        case rtl::varUInt64: return Variant(static_cast<unsigned long long>(std::bit_cast<uint64_t>(R.ReadInteger())));
        // The payload holds a double's bits, as WriteVariant wrote them; the cast narrows it back
        // to Single.
        case rtl::varSingle: return Variant(static_cast<float>(std::bit_cast<double>(R.ReadInteger())));
        case rtl::varDouble: return Variant(std::bit_cast<double>(R.ReadInteger()));
        case rtl::varDate: return Variant::FromDate(std::bit_cast<double>(R.ReadInteger()));
        case rtl::varCurrency: return Variant(rtl::Currency::FromScaled(R.ReadInteger()));
        case rtl::varString: return Variant(R.ReadString());
        case rtl::varOleStr: {
            const AnsiString bytes = R.ReadString();
            // A UTF-16 payload must hold whole code units: e.g. 5 bytes is refused, 6 bytes gives
            // 3 characters.
            if (bytes.size() % sizeof(char16_t) != 0) InvalidProperty();
            // Sized in code units first, so the memcpy fills exactly bytes.size() bytes of it.
            WideString text(bytes.size() / sizeof(char16_t), u'\0');
            std::memcpy(text.data(), bytes.data(), bytes.size());
            return Variant(std::move(text));
        }
        case rtl::varFMTBcd: return Variant(FromRawBytes<rtl::TBcd>(R.ReadString()));
        case rtl::varSQLTimeStamp: return Variant(FromRawBytes<rtl::TSQLTimeStamp>(R.ReadString()));
        case rtl::varArray | rtl::varByte: {
            const AnsiString bytes = R.ReadString();
            return Variant::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
        // Any type code not handled above is refused.
        default: InvalidProperty();
    }
}

// An outer list of items, each an inner list of name and value pairs, with no counts: ReadItems
// relies on the list end markers alone. An empty Items vector writes just the two outer markers.
void WriteItems(rtl::TWriter& W, const std::vector<TStreamedItem>& Items) {
    W.WriteListBegin();
    for (const TStreamedItem& item : Items) {
        W.WriteListBegin();
        for (const TStreamedProperty& prop : item) {
            W.WriteString(prop.Name);
            WriteVariant(W, prop.Value);
        }
        W.WriteListEnd();
    }
    W.WriteListEnd();
}

std::vector<TStreamedItem> ReadItems(rtl::TReader& R) {
    std::vector<TStreamedItem> items;
    R.ReadListBegin();
    // EndOfList only looks at the next marker; ReadListEnd consumes it after each loop.
    while (!R.EndOfList()) {
        R.ReadListBegin();
        TStreamedItem item;
        while (!R.EndOfList()) {
            TStreamedProperty prop;
            // Name, then value, in the order WriteItems wrote them.
            prop.Name = R.ReadString();
            prop.Value = ReadVariant(R);
            item.push_back(std::move(prop));
        }
        R.ReadListEnd();
        items.push_back(std::move(item));
    }
    R.ReadListEnd();
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// "MacroData"

std::vector<TStreamedItem> WriteMacroData(const TMacros& Macros) {
    // One item per macro in collection order; ReadMacroData rebuilds the collection in that same
    // order.
    std::vector<TStreamedItem> items;
    for (int i = 0; i < Macros.Count(); ++i) {
        const TMacro* m = Macros.Items(i);
        TStreamedItem item;
        // Name and Value are always written, even when empty.
        item.push_back({"Name", Variant(m->Name())});
        item.push_back({"Value", Variant(m->Value())});
        // Active is written only when it differs from its default.
        if (!m->Active()) item.push_back({"Active", Variant(false)});
        items.push_back(std::move(item));
    }
    return items;
}

void ReadMacroData(TMacros& Macros, const std::vector<TStreamedItem>& Items) {
    struct TRead {
        AnsiString Name;
        AnsiString Value;
        // Defaults to true, matching WriteMacroData, which writes Active only when it is false.
        bool Active = true;
    };
    // Everything is read before the collection changes.
    std::vector<TRead> read;
    for (const TStreamedItem& item : Items) {
        TRead m;
        for (const TStreamedProperty& prop : item) {
            if (prop.Name == "Name")
                m.Name = rtl::VarToStr(prop.Value);
            else if (prop.Name == "Value")
                m.Value = rtl::VarToStr(prop.Value);
            else if (prop.Name == "Active")
                m.Active = BoolProperty(prop.Value);
            else
                InvalidProperty();
        }
        // An item with no properties still yields a macro: empty name and value, active.
        read.push_back(std::move(m));
    }
    Macros.BeginUpdate();
    // EndUpdate runs even when Clear, Add or a setter throws, so the update count stays balanced.
    rtl::TryFinally(
        [&] {
            // Cleared before adding: the form's macros replace whatever the collection held.
            Macros.Clear();
            for (const TRead& m : read) {
                auto* macro = static_cast<TMacro*>(Macros.Add());
                macro->SetName(m.Name);
                macro->SetValue(m.Value);
                macro->SetActive(m.Active);
            }
        },
        [&] { Macros.EndUpdate(); });
}

// The older binary form of the macros, still met in form resources written long ago; it is
// never written.
void ReadOldMacroData(TMacros& Macros, const Variant& Data) {
    rtl::TBytes bytes;
    try {
        bytes = Data.AsBytes();
    } catch (const rtl::Exception&) {
        InvalidProperty();
    }
    rtl::TMemoryStream stream;
    // An empty buffer is not written, leaving the stream empty.
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Rewound so ReadBinaryData starts at the first byte just written.
    stream.SetPosition(0);
    Macros.ReadBinaryData(&stream);
}

// With an ancestor (an inherited form) only a difference from the ancestor's macros is written;
// without one, any macro at all is written and an empty collection is not.
bool MacroDataNeedsWriting(const TMacros& Macros, const TMacros* Ancestor) {
    if (Ancestor) return !Macros.IsEqual(Ancestor);
    return Macros.Count() > 0;
}

// ---------------------------------------------------------------------------------------------
// Form properties

void DefineFormProperties(rtl::TFiler* Filer, std::initializer_list<const char*> Names,
                          const std::vector<TFormProperty>& Written,
                          const std::function<void(const TFormProperty&)>& Read) {
    // Every name is defined, with a reader, whatever is written; a writer is called only for names
    // that WriteFormProperties produced an entry for.
    for (const char* name : Names) {
        const TFormProperty* written = nullptr;
        // A plain linear search; if Written holds a name twice, the later entry is the one used.
        for (const TFormProperty& p : Written)
            if (p.Name == name) written = &p;
        Filer->DefineProperty(
            name,
            [name, &Read](rtl::TReader& R) {
                // Name set, items and value empty; exactly one of the two is filled below, chosen
                // by what the stream holds next.
                TFormProperty p{name, {}, {}};
                // A list marker means a collection written by WriteItems; anything else is one
                // variant written by WriteVariant.
                if (R.NextValue() == rtl::TValueType::vaList)
                    p.Items = ReadItems(R);
                else
                    p.Value = ReadVariant(R);
                Read(p);
            },
            [written](rtl::TWriter& W) {
                // An empty Value marks a collection entry, matching how WriteFormProperties fills
                // either Items or Value for each entry.
                if (written->Value.IsEmpty())
                    WriteItems(W, written->Items);
                else
                    WriteVariant(W, written->Value);
            },
            written != nullptr);
    }
}

namespace {

// The older binary form of the macros: read from a form, never written. Its bytes come as a
// string or as a byte-array value.
void DefineOldMacroData(rtl::TFiler* Filer, const std::function<void(const TFormProperty&)>& Read) {
    Filer->DefineProperty(
        "Data",
        [&Read](rtl::TReader& R) {
            Variant bytes;
            // A bare string token holds the raw bytes; they are wrapped as a byte-array variant so
            // ReadOldMacroData can take them with AsBytes.
            if (R.NextValue() == rtl::TValueType::vaString) {
                const AnsiString raw = R.ReadString();
                bytes = Variant::FromBytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
            } else {
                bytes = ReadVariant(R);
            }
            // Empty items and the bytes as Value: the shape ReadFormProperty expects for "Data".
            Read({"Data", {}, bytes});
        },
        nullptr, false);
}

}  // namespace

// Only entries worth storing are produced; DefineFormProperties marks every other name as having
// no data, so it is left out of the form.
std::vector<TFormProperty> TCustomDADataSet::WriteFormProperties(const TCustomDADataSet* Ancestor) const {
    std::vector<TFormProperty> out;
    // Compared with the ancestor's parameters, so an inherited form stores only what differs.
    if (ParamDataNeedsWriting(*Params(), Ancestor ? Ancestor->Params() : nullptr))
        out.push_back({"ParamData", WriteParamData(*Params()), {}});
    if (MacroDataNeedsWriting(*Macros(), Ancestor ? Ancestor->Macros() : nullptr))
        out.push_back({"MacroData", WriteMacroData(*Macros()), {}});
    // The stored procedure name and query flag live on the internal SQL component; each is stored
    // only when set.
    if (!FDataSQL->FStoredProcName.empty())
        out.push_back({"CommandStoredProcName", {}, Variant(FDataSQL->FStoredProcName)});
    // Written only when true: a form without the entry leaves the flag as it was.
    if (FDataSQL->FStoredProcIsQuery) out.push_back({"StoredProcIsQuery", {}, Variant(true)});
    return out;
}

void TCustomDADataSet::ReadFormProperty(const TFormProperty& Property) {
    // Macros read from a form come with the form's parameters, not ones to derive again from the
    // expanded text.
    if (Property.Name == "ParamData") {
        ReadParamData(*Params(), Property.Items);
    } else if (Property.Name == "MacroData") {
        // keep sets FKeepParams for the read and restores it when it leaves scope, even on a
        // throw; while it is set, SQLTextChanged leaves the parameters as they are.
        rtl::TScopedValue<bool> keep(FDataSQL->FKeepParams, true);
        ReadMacroData(*Macros(), Property.Items);
    } else if (Property.Name == "Data") {
        rtl::TScopedValue<bool> keep(FDataSQL->FKeepParams, true);
        ReadOldMacroData(*Macros(), Property.Value);
    } else if (Property.Name == "CommandStoredProcName") {
        FDataSQL->FStoredProcName = rtl::VarToStr(Property.Value);
    } else if (Property.Name == "StoredProcIsQuery") {
        FDataSQL->FStoredProcIsQuery = BoolProperty(Property.Value);
    } else {
        // A name outside the five handled here is refused.
        InvalidProperty();
    }
}

void TCustomDADataSet::DefineProperties(rtl::TFiler* Filer) {
    store::TMemDataSet::DefineProperties(Filer);
    std::vector<TFormProperty> written;
    // Only a writer needs the values: when reading, written stays empty and the readers fill the
    // dataset.
    if (dynamic_cast<rtl::TWriter*>(Filer))
        written = WriteFormProperties(dynamic_cast<const TCustomDADataSet*>(Filer->Ancestor()));
    const auto read = [this](const TFormProperty& Property) { ReadFormProperty(Property); };
    DefineFormProperties(Filer, {"ParamData", "MacroData", "CommandStoredProcName", "StoredProcIsQuery"}, written,
                         read);
    // "Data" gets no writer and no data, so it is only ever read.
    DefineOldMacroData(Filer, read);
}

// ---------------------------------------------------------------------------------------------
// Copying

void TCustomDADataSet::AssignTo(rtl::TPersistent* Dest) {
    // The base copies its own settings first; a destination of another class receives only those.
    store::TMemDataSet::AssignTo(Dest);
    auto* dest = dynamic_cast<TCustomDADataSet*>(Dest);
    if (!dest) return;
    dest->SetConnection(FConnection);
    dest->SetTransaction(FTransaction);
    dest->SetUpdateTransaction(FUpdateTransaction);
    dest->FDataSQL->SetParamCheck(FDataSQL->ParamCheck());
    dest->SetSQL(SQL());
    // Each update statement is copied by kind; SetUpdateSQL rescans the destination's macros when
    // one changes.
    for (TStatementType t : {stInsert, stUpdate, stDelete, stLock, stRefresh}) dest->SetUpdateSQL(t, UpdateSQL(t));
    dest->SetFilterSQL(FFilterSQL);
    // After the text, which derives parameters and macros of its own.
    dest->Macros()->Assign(Macros());
    dest->Params()->Assign(Params());
    dest->SetDebug(FDebug);
    dest->SetFetchRows(FFetchRows);
    dest->SetUniDirectional(FUniDirectional);
    dest->SetAutoCommit(FAutoCommit);
    dest->SetRefreshOptions(FRefreshOptions);
    dest->SetUpdatingTable(FUpdatingTable);
    dest->SetKeyFields(FKeyFields);
    dest->SetLockMode(FLockMode);
    dest->SetDMLRefresh(FDMLRefresh);
    // Options, type map and encryption are assigned into the destination's own objects rather than
    // shared with it.
    dest->Options()->Assign(FOptions.get());
    dest->DataTypeMap()->Assign(FDataTypeMap.get());
    dest->Encryption()->Assign(FEncryption.get());
    if (dest->FDataSQL) {
        dest->FDataSQL->FStoredProcName = FDataSQL->FStoredProcName;
        dest->FDataSQL->FStoredProcIsQuery = FDataSQL->FStoredProcIsQuery;
    }
}

// ---------------------------------------------------------------------------------------------
// The SQL command component's own form properties and copy

std::vector<TFormProperty> TCustomDASQL::WriteFormProperties(const TCustomDASQL* Ancestor) const {
    std::vector<TFormProperty> out;
    if (ParamDataNeedsWriting(*FParams, Ancestor ? Ancestor->FParams.get() : nullptr))
        out.push_back({"ParamData", WriteParamData(*FParams), {}});
    if (MacroDataNeedsWriting(*FMacros, Ancestor ? Ancestor->FMacros.get() : nullptr))
        out.push_back({"MacroData", WriteMacroData(*FMacros), {}});
    if (!FStoredProcName.empty()) out.push_back({"CommandStoredProcName", {}, Variant(FStoredProcName)});
    // Unlike the dataset, the SQL component stores StoredProcIsQuery whether it is true or false.
    out.push_back({"StoredProcIsQuery", {}, Variant(FStoredProcIsQuery)});
    return out;
}

void TCustomDASQL::ReadFormProperty(const TFormProperty& Property) {
    // Macros read from a form come with the form's parameters, not ones to derive again from the
    // expanded text.
    if (Property.Name == "ParamData") {
        ReadParamData(*FParams, Property.Items);
    } else if (Property.Name == "MacroData") {
        // As for the dataset: the guard keeps the form's parameters while the macros are rebuilt.
        rtl::TScopedValue<bool> keep(FKeepParams, true);
        ReadMacroData(*FMacros, Property.Items);
    } else if (Property.Name == "Data") {
        rtl::TScopedValue<bool> keep(FKeepParams, true);
        ReadOldMacroData(*FMacros, Property.Value);
    } else if (Property.Name == "CommandStoredProcName") {
        FStoredProcName = rtl::VarToStr(Property.Value);
    } else if (Property.Name == "StoredProcIsQuery") {
        FStoredProcIsQuery = BoolProperty(Property.Value);
    } else {
        InvalidProperty();
    }
}

void TCustomDASQL::DefineProperties(rtl::TFiler* Filer) {
    // The component base, not the memory dataset, defines its properties first here.
    rtl::TComponent::DefineProperties(Filer);
    std::vector<TFormProperty> written;
    if (dynamic_cast<rtl::TWriter*>(Filer))
        written = WriteFormProperties(dynamic_cast<const TCustomDASQL*>(Filer->Ancestor()));
    const auto read = [this](const TFormProperty& Property) { ReadFormProperty(Property); };
    DefineFormProperties(Filer, {"ParamData", "MacroData", "CommandStoredProcName", "StoredProcIsQuery"}, written,
                         read);
    DefineOldMacroData(Filer, read);
}

void TCustomDASQL::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TCustomDASQL*>(Dest);
    // A destination of another class gets the component base's AssignTo, and none of the settings
    // below are copied.
    if (!dest) {
        rtl::TComponent::AssignTo(Dest);
        return;
    }
    dest->SetConnection(FConnection);
    dest->SetParamCheck(FParamCheck);
    dest->SetSQL(FSQL);
    // After the text, which derives parameters and macros of its own.
    dest->FMacros->Assign(FMacros.get());
    dest->FParams->Assign(FParams.get());
    dest->SetDebug(FDebug);
    dest->SetAutoCommit(FAutoCommit);
    dest->FStoredProcName = FStoredProcName;
    dest->FStoredProcIsQuery = FStoredProcIsQuery;
}

}  // namespace daccess
