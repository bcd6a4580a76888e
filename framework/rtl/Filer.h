// Form streaming of the properties an object defines for itself (DefineProperties): a writer puts
// a component tree's defined properties into a stream, a reader puts them back into components of
// the same names. Every value carries its kind, so a reader tells a damaged stream from a good one.
#pragma once

#include <functional>
#include <string>

#include "framework/rtl/Classes.h"
#include "framework/rtl/Exceptions.h"

namespace rtl {

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;

// The kinds of value in the stream.
enum class TValueType : uint8_t { vaNull, vaList, vaInt, vaString, vaFalse, vaTrue, vaCollection };

class TFiler : public TObject {
    RTL_CLASS(TFiler, TObject)
public:
    explicit TFiler(TStream& Stream) : FStream(Stream) {}
    // What the written object is compared with (an inherited form's object); null when none.
    TPersistent* Ancestor() const noexcept { return FAncestor; }
    void SetAncestor(TPersistent* Value) noexcept { FAncestor = Value; }
    // Defines a property by its name, how it is read and written, and whether it is written.
    virtual void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;

protected:
    TStream& FStream;
    TPersistent* FAncestor = nullptr;
};

class TWriter : public TFiler {
    RTL_CLASS(TWriter, TFiler)
public:
    using TFiler::TFiler;
    void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;

    void WriteInteger(int64_t Value);
    void WriteString(const AnsiString& Value);
    void WriteBoolean(bool Value);
    void WriteListBegin();
    void WriteListEnd();
    // Each item as a list of the properties it defines.
    void WriteCollection(TCollection* Value);
    // Instance's defined properties, without a list around them.
    void WriteProperties(TPersistent* Instance);
    // The component's class and name, its defined properties and then the components it owns.
    void WriteComponent(TComponent* Component);

private:
    void WriteValue(TValueType Value);
    void WriteRaw(const AnsiString& Text);
};

class TReader : public TFiler {
    RTL_CLASS(TReader, TFiler)
public:
    using TFiler::TFiler;
    void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;

    // A value of another kind raises EReadError "Invalid property value".
    int64_t ReadInteger();
    AnsiString ReadString();
    bool ReadBoolean();
    void ReadListBegin();
    void ReadListEnd();
    bool EndOfList();
    TValueType NextValue();
    // Replaces the collection's items by those in the stream.
    void ReadCollection(TCollection* Value);
    // Reads properties into Instance up to the end of their list; a name Instance does not define
    // raises EReadError "Property %s does not exist".
    void ReadProperties(TPersistent* Instance);
    // Reads what WriteComponent wrote into Component and the components it owns, found by name.
    // Each is marked as loading while it is read and told Loaded afterwards.
    void ReadComponent(TComponent* Component);

private:
    TValueType ReadValue();
    AnsiString ReadRaw();
    void ReadInto(TComponent* Component, std::vector<TComponent*>& Read);
    const AnsiString* FPropName = nullptr;
    bool FPropFound = false;
};

// A property that refers to a component of Root (the form) by its name. Only a named component
// Root owns can be found again, so no other is written; a name Root does not hold, or holds for
// a component of another kind, raises EReadError "Invalid property value".
template <class T>
void DefineReference(TFiler* Filer, const AnsiString& Name, TComponent* Root, T* Current, std::function<void(T*)> Set) {
    const bool stored = Current && Root && Current->Owner() == Root && !Current->Name().empty();
    Filer->DefineProperty(
        Name,
        [Root, Set](TReader& R) {
            const AnsiString name = R.ReadString();
            T* found = Root ? dynamic_cast<T*>(Root->FindComponent(name)) : nullptr;
            if (!found) throw EReadError("Invalid property value");
            Set(found);
        },
        [Current](TWriter& W) { W.WriteString(Current->Name()); }, stored);
}

// Writes Root and what it owns into Stream, and reads them back into a tree of the same shape.
void WriteComponentToStream(TComponent* Root, TStream& Stream);
void ReadComponentFromStream(TComponent* Root, TStream& Stream);

}  // namespace rtl
