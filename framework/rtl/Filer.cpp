// Writing and reading defined properties of a component tree.
#include "framework/rtl/Filer.h"

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"

namespace rtl {

namespace {
// Messages for EReadError; Format fills %s with the property or component name.
constexpr const char* SInvalidPropertyValue = "Invalid property value";
constexpr const char* SUnknownProperty = "Property %s does not exist";
constexpr const char* SComponentNotFound = "Component %s not found";
// Text longer than this in a stream is taken as damage, not allocated.
constexpr int32_t MaxStreamedText = 64 * 1024 * 1024;

// Marks a component as being read for the life of the guard.
class TReadingGuard {
public:
    // Both flags are set, but the destructor clears only csReading. csLoading stays on after the
    // guard, and ReadComponent clears it only when reading fails.
    explicit TReadingGuard(TComponent* C) : FC(C) {
        FC->SetComponentStateFlag(csReading, true);
        FC->SetComponentStateFlag(csLoading, true);
    }
    ~TReadingGuard() { FC->SetComponentStateFlag(csReading, false); }
    TReadingGuard(const TReadingGuard&) = delete;
    TReadingGuard& operator=(const TReadingGuard&) = delete;

private:
    TComponent* FC;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// TWriter

void TWriter::DefineProperty(const AnsiString& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    // A property goes out as its name, as a vaString value, followed by whatever WriteData writes;
    // ReadData has no use when writing.
    if (!HasData || !WriteData) return;
    WriteString(Name);
    WriteData(*this);
}

void TWriter::WriteValue(TValueType Value) {
    // Each value kind is one byte, its enum value.
    const auto b = static_cast<uint8_t>(Value);
    FStream.WriteBuffer(&b, 1);
}

void TWriter::WriteRaw(const AnsiString& Text) {
    // A length as a 32-bit integer in memory order, then the bytes, with no kind byte; "ab" takes
    // 4 + 2 bytes.
    const auto n = static_cast<int32_t>(Text.size());
    FStream.WriteBuffer(&n, sizeof n);
    if (n > 0) FStream.WriteBuffer(Text.data(), n);
}

void TWriter::WriteInteger(int64_t Value) {
    WriteValue(TValueType::vaInt);
    // The vaInt byte, then the 8 bytes of the value in memory order.
    FStream.WriteBuffer(&Value, sizeof Value);
}

void TWriter::WriteString(const AnsiString& Value) {
    WriteValue(TValueType::vaString);
    WriteRaw(Value);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteListBegin() { WriteValue(TValueType::vaList); }

void TWriter::WriteListEnd() { WriteValue(TValueType::vaNull); }

void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(TValueType::vaCollection);
    // A null collection is written as an empty one: vaCollection followed at once by vaNull.
    for (int i = 0; Value && i < Value->Count(); ++i) {
        WriteListBegin();
        WriteProperties(Value->Items(i));
        WriteListEnd();
    }
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) { Instance->DefineProperties(this); }

void TWriter::WriteComponent(TComponent* Component) {
    // Class and name go out without kind bytes; ReadInto reads them back with ReadRaw in the same
    // order.
    WriteRaw(Component->ClassName());
    WriteRaw(Component->Name());
    WriteProperties(Component);
    // Ends the property list; the vaNull at the end of this method closes the list of children.
    WriteListEnd();
    for (int i = 0; i < Component->ComponentCount(); ++i) {
        TComponent* child = Component->Components(i);
        // Only named components can be found again when read.
        if (child->Name().empty()) continue;
        // Each child is opened by vaList. Its own record ends with the child's closing vaNull, so
        // no further end is written here.
        WriteListBegin();
        WriteComponent(child);
    }
    WriteListEnd();
}

// ---------------------------------------------------------------------------------------------
// TReader

TValueType TReader::ReadValue() {
    uint8_t b = 0;
    FStream.ReadBuffer(&b, 1);
    // Bytes above vaCollection (6) are no value kind and mark the stream as damaged.
    if (b > static_cast<uint8_t>(TValueType::vaCollection)) throw EReadError(SInvalidPropertyValue);
    return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
    const TValueType v = ReadValue();
    // Peeks by stepping back over the byte just read, so the stream must allow seeking.
    FStream.Seek(-1, soCurrent);
    return v;
}

AnsiString TReader::ReadRaw() {
    int32_t n = 0;
    FStream.ReadBuffer(&n, sizeof n);
    // Negative or oversized lengths are rejected before anything is allocated.
    if (n < 0 || n > MaxStreamedText) throw EReadError(SInvalidPropertyValue);
    AnsiString s(static_cast<size_t>(n), '\0');
    if (n > 0) FStream.ReadBuffer(s.data(), n);
    return s;
}

int64_t TReader::ReadInteger() {
    if (ReadValue() != TValueType::vaInt) throw EReadError(SInvalidPropertyValue);
    int64_t v = 0;
    FStream.ReadBuffer(&v, sizeof v);
    return v;
}

AnsiString TReader::ReadString() {
    if (ReadValue() != TValueType::vaString) throw EReadError(SInvalidPropertyValue);
    return ReadRaw();
}

bool TReader::ReadBoolean() {
    const TValueType v = ReadValue();
    if (v != TValueType::vaTrue && v != TValueType::vaFalse) throw EReadError(SInvalidPropertyValue);
    return v == TValueType::vaTrue;
}

void TReader::ReadListBegin() {
    if (ReadValue() != TValueType::vaList) throw EReadError(SInvalidPropertyValue);
}

void TReader::ReadListEnd() {
    if (ReadValue() != TValueType::vaNull) throw EReadError(SInvalidPropertyValue);
}

bool TReader::EndOfList() { return NextValue() == TValueType::vaNull; }

void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
    // Only the first definition whose name equals the property being read runs. Outside
    // ReadProperties, FPropName is null and nothing runs.
    if (FPropFound || !FPropName || *FPropName != Name || !ReadData) return;
    FPropFound = true;
    ReadData(*this);
}

void TReader::ReadCollection(TCollection* Value) {
    if (ReadValue() != TValueType::vaCollection) throw EReadError(SInvalidPropertyValue);
    // TEnd pairs BeginUpdate with EndUpdate even when reading an item throws.
    Value->BeginUpdate();
    struct TEnd {
        TCollection* C;
        ~TEnd() { C->EndUpdate(); }
    } end{Value};
    // Existing items are removed before the stream's items are added.
    Value->Clear();
    while (!EndOfList()) {
        ReadListBegin();
        ReadProperties(Value->Add());
        ReadListEnd();
    }
    ReadListEnd();
}

void TReader::ReadProperties(TPersistent* Instance) {
    while (!EndOfList()) {
        const AnsiString name = ReadString();
        // The outer property's name and flag are saved because ReadData may itself call
        // ReadProperties, for example for a collection's items, and that call reuses these fields.
        const AnsiString* savedName = FPropName;
        const bool savedFound = FPropFound;
        FPropName = &name;
        FPropFound = false;
        // TRestore is declared after name, so it is destroyed first and FPropName never points to
        // a destroyed string once the iteration ends.
        struct TRestore {
            TReader* R;
            const AnsiString* Name;
            bool Found;
            ~TRestore() {
                R->FPropName = Name;
                R->FPropFound = Found;
            }
        } restore{this, savedName, savedFound};
        Instance->DefineProperties(this);
        // No definition matched this name, so its value stays unread and the stream cannot be read
        // further.
        if (!FPropFound) throw EReadError(Format(SUnknownProperty, {name}));
    }
}

void TReader::ReadInto(TComponent* Component, std::vector<TComponent*>& Read) {
    const AnsiString className = ReadRaw();
    const AnsiString name = ReadRaw();
    // The stored class must match; the stored name is not checked against the component's own
    // name.
    if (className != Component->ClassName()) throw EReadError(SInvalidPropertyValue);
    (void)name;
    {
        // Each component is recorded once it is marked, so ReadComponent can clear csLoading on it
        // if a later step throws.
        TReadingGuard guard(Component);
        Read.push_back(Component);
        ReadProperties(Component);
    }
    ReadListEnd();
    while (!EndOfList()) {
        ReadListBegin();
        // The child's class and name come first: peek them to find it.
        const int64_t start = FStream.Position();
        ReadRaw();
        const AnsiString childName = ReadRaw();
        FStream.SetPosition(start);
        TComponent* child = Component->FindComponent(childName);
        // Only components that Component finds by name can be read into; the stream cannot create
        // them.
        if (!child) throw EReadError(Format(SComponentNotFound, {childName}));
        ReadInto(child, Read);
    }
    ReadListEnd();
}

void TReader::ReadComponent(TComponent* Component) {
    std::vector<TComponent*> read;
    try {
        ReadInto(Component, read);
    } catch (...) {
        // On failure no component is told Loaded: each marked one has csLoading cleared and the
        // exception goes on.
        for (TComponent* c : read) c->SetComponentStateFlag(csLoading, false);
        throw;
    }
    // Loaded runs in reading order, a parent before the components it owns.
    for (TComponent* c : read) c->Loaded();
}

void WriteComponentToStream(TComponent* Root, TStream& Stream) {
    TWriter writer(Stream);
    writer.WriteComponent(Root);
}

void ReadComponentFromStream(TComponent* Root, TStream& Stream) {
    TReader reader(Stream);
    reader.ReadComponent(Root);
}

}  // namespace rtl
