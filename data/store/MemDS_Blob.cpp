// Blob streams of the memory dataset and the service's rowset attribute writers.
#include <algorithm>

#include "data/store/CRXml.h"
#include "data/store/MemDS.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

using namespace db;

// ---------------------------------------------------------------------------------------------
// TBlobStream

rtl::TStream* TMemDataSet::NewBlobStream(TField* Field, TBlobStreamMode Mode) {
    // The class references answer with a few pointer comparisons; a memo is read this way on
    // every row of a scan.
    if (!Field || !Field->InheritsFrom(&TBlobField::StaticClass())) throw EInvalidCast(SInvalidCast);
    // Only the field's class is checked here. The TBlobStream constructor decides whether the mode
    // is allowed, and for a write mode it can raise when the field is read-only or the dataset is
    // not being edited.
    return rtl::Create<TBlobStream>(static_cast<TBlobField*>(Field), Mode);
}

// What a read stream would give, without making one: a memo is read this way on every row of a
// scan.
template <class C>
static Variant ReadStoreText(TData* Data, int FieldNo, const void* Buffer, bool AsUnicode, bool FromRollback) {
    // A null buffer means the current state has no record, so the result is an empty text and
    // nothing is read. The size is in bytes; for char16_t it is divided by two, so 7 bytes give 3
    // characters and only 6 bytes are read.
    const int64_t size = Buffer ? Data->GetBlobSize(FieldNo, Buffer, AsUnicode, FromRollback) : 0;
    const size_t count = size > 0 ? static_cast<size_t>(size) / sizeof(C) : 0;
    C* chars = nullptr;
    Variant v = Variant::UninitTextOf(count, &chars);
    const int64_t want = static_cast<int64_t>(count * sizeof(C));
    auto* dest = reinterpret_cast<uint8_t*>(chars);
    // ReadBlob can return fewer bytes than asked, so reading resumes at offset done until want
    // bytes are in. A result of zero or less before that raises, so the result never holds
    // unfilled characters.
    for (int64_t done = 0; done < want;) {
        const int64_t n = Data->ReadBlob(FieldNo, Buffer, AsUnicode, FromRollback, dest + done, want - done, done);
        if (n <= 0) throw rtl::EReadError("Stream read error");
        done += n;
    }
    return v;
}

// Uses the same store arguments as a read stream opened on the field. The buffer is the one for
// the current state, and the rollback copy is read only in dsOldValue. Wide chooses the unit of
// the returned text, while asUnicode tells the store how the field holds its text.
Variant TMemDataSet::ReadBlobText(TField* Field, bool Wide) {
    if (!Field || !Field->InheritsFrom(&TBlobField::StaticClass())) throw EInvalidCast(SInvalidCast);
    const int fieldNo = FieldNoOfDesc(Field);
    const bool asUnicode = Field->InheritsFrom(&TWideMemoField::StaticClass());
    const TRecordBuffer buf = StateRecordBuffer();
    const bool fromRollback = State() == dsOldValue;
    return Wide ? ReadStoreText<char16_t>(FIRecordSet.get(), fieldNo, buf, asUnicode, fromRollback)
                : ReadStoreText<char>(FIRecordSet.get(), fieldNo, buf, asUnicode, fromRollback);
}

// The stream works on the record buffer of the dataset's current state. Without one it stays
// closed, and every read, write and size call then does nothing or returns 0.
TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode) {
    TDataSet* dataSet = Field->DataSet();
    if (!dataSet || !dataSet->InheritsFrom(&TMemDataSet::StaticClass()))
        rtl::AssertFail(SAssertionFailure, MemDSUnit, __LINE__);
    FDataSet = static_cast<TMemDataSet*>(dataSet);
    FFieldNo = static_cast<uint16_t>(FDataSet->FieldNoOfDesc(Field));
    FAsUnicode = Field->InheritsFrom(&TWideMemoField::StaticClass());
    FBuffer = FDataSet->StateRecordBuffer();
    if (!FBuffer) return;
    // Write modes are checked only while the field is not yet marked modified: a read-only field
    // raises, and so does any state other than edit, insert or new value.
    if (!Field->Modified() && Mode != bmRead) {
        if (Field->ReadOnly()) DatabaseErrorFmt(msg::SFieldReadOnly, {Field->DisplayNameA()}, FDataSet);
        TDataSetState s = FDataSet->State();
        if (s != dsEdit && s != dsInsert && s != dsNewValue) DatabaseError(msg::SNotEditing, FDataSet);
    }
    FOpened = true;
    // bmWrite cuts the blob at the current position before anything is written, dropping the old
    // contents from that point on.
    if (Mode == bmWrite) Truncate();
}

// The field is marked modified and deFieldChange is sent only if a write, SetSize or Truncate went
// through. Errors are handled here because a destructor must not let an exception escape.
TBlobStream::~TBlobStream() {
    try {
        if (FOpened && FModified) FField->SetModified(true);
        if (FModified) FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
    } catch (...) {
        rtl::HandleException();
    }
}

// This is evaluated on each call, so the stream follows the dataset's state. Only reads and sizes
// use it; SetSize always passes false.
bool TBlobStream::FromRollback() const { return FDataSet->State() == dsOldValue; }

// Count is clipped to the bytes left after FPosition: with a size of 10, position 8 and Count
// 4096, two bytes are read. A position at or past the end, or a negative one, reads 0. The
// position advances by what the store reports.
int64_t TBlobStream::Read(void* Buffer, int64_t Count) {
    if (!FOpened || FPosition < 0) return 0;
    Count = std::min(Count, Size() - FPosition);
    if (Count <= 0) return 0;
    int64_t n =
        FDataSet->IRecordSet()->ReadBlob(FFieldNo, FBuffer, AsUnicode(), FromRollback(), Buffer, Count, FPosition);
    FPosition += n;
    return n;
}

// Writes at FPosition and advances it by Count, not by any count from the store.
int64_t TBlobStream::Write(const void* Buffer, int64_t Count) {
    // A read stream may share its blob with the stored record: writing through it would change
    // the store behind the dataset's back.
    if (!FOpened || FMode == bmRead || FPosition < 0 || Count <= 0) return 0;
    FDataSet->IRecordSet()->WriteBlob(FFieldNo, FBuffer, AsUnicode(), Buffer, Count, FPosition);
    FPosition += Count;
    FModified = true;
    return Count;
}

// There is no range check. A negative position makes later reads, writes and truncates do nothing
// until a seek back. soEnd counts from the current size: Offset -3 on a 10-byte blob gives 7.
int64_t TBlobStream::Seek(int64_t Offset, rtl::TSeekOrigin Origin) {
    switch (Origin) {
        case rtl::soBeginning: FPosition = Offset; break;
        case rtl::soCurrent: FPosition += Offset; break;
        case rtl::soEnd: FPosition = Offset + Size(); break;
    }
    return FPosition;
}

// The size is asked from the store on each call, so it reflects earlier writes and truncates.
int64_t TBlobStream::Size() {
    if (!FOpened) return 0;
    return FDataSet->IRecordSet()->GetBlobSize(FFieldNo, FBuffer, AsUnicode(), FromRollback());
}

// A negative size is ignored, and the position is left unchanged.
void TBlobStream::SetSize(int64_t NewSize) {
    if (!FOpened || FMode == bmRead || NewSize < 0) return;
    FDataSet->IRecordSet()->SetBlobSize(FFieldNo, FBuffer, AsUnicode(), false, NewSize);
    FModified = true;
}

// Keeps the bytes before FPosition and drops the rest.
void TBlobStream::Truncate() {
    if (!FOpened || FMode == bmRead || FPosition < 0) return;
    FDataSet->IRecordSet()->TruncateBlob(FFieldNo, FBuffer, AsUnicode(), FPosition);
    FModified = true;
}

// ---------------------------------------------------------------------------------------------
// Rowset attributes

namespace {

// Decimal text of an integer, widened for use as an XML attribute value.
WideString Num(int64_t Value) { return rtl::AnsiToWide(rtl::IntToStr(Value)); }

// Used as dt:maxLength for memos and plain blobs, whose length is not taken from the desc. It is
// the largest signed 32-bit value.
const char16_t* const MaxLongLength = u"2147483647";

// Swaps the locale's decimal separator for a point: with a comma separator, "3,5" becomes "3.5".
AnsiString WithPoint(AnsiString Text) {
    std::replace(Text.begin(), Text.end(), rtl::FormatSettings().DecimalSeparator, '.');
    return Text;
}

// Left-pads with zeros up to Width: Pad(7, 2) gives "07". Longer text is kept whole, so Pad(123,
// 2) gives "123".
WideString Pad(int Value, int Width) {
    AnsiString s = rtl::IntToStr(Value);
    if (static_cast<int>(s.size()) < Width) s.insert(0, static_cast<size_t>(Width) - s.size(), '0');
    return rtl::AnsiToWide(s);
}

// Writes two uppercase digits per byte, high nibble first: the bytes 0x1F 0xA0 give "1FA0".
WideString Hex(const uint8_t* Data, size_t Count) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    WideString out;
    out.reserve(Count * 2);
    for (size_t i = 0; i < Count; ++i) {
        out += digits[Data[i] >> 4];
        out += digits[Data[i] & 0x0F];
    }
    return out;
}

}  // namespace

// Maps the store type of a column to dt:type and rs: schema attributes. Size is written as the
// byte length; Length is written as the precision or character length, and Scale as rs:scale. A
// type that is not listed raises.
void TDataSetService::WriteFieldSchema(TField* Field, TFieldDesc* FieldDesc, XmlWriter& Writer) {
    const bool blobClass = dynamic_cast<TBlobField*>(Field) != nullptr;
    auto attr = [&Writer](const char16_t* Name, const WideString& Value) { WriteXmlAttribute(Writer, Name, Value); };
    const WideString size = Num(FieldDesc->Size);
    const WideString length = Num(FieldDesc->Length);
    const WideString scale = Num(FieldDesc->Scale);
    switch (FieldDesc->DataType) {
        case mdtUnknown:
        case mdtVariant: attr(u"dt:type", u"string"); break;
        case mdtString:
        case mdtMemo:
        case mdtExtString:
        case mdtWideString:
        case mdtExtWideString:
        case mdtWideMemo: {
            const TMemDataType t = FieldDesc->DataType;
            attr(u"dt:type", u"string");
            // Memos get the largest length, and other strings their desc Length.
            attr(u"dt:maxLength", t == mdtMemo || t == mdtWideMemo ? WideString(MaxLongLength) : length);
            // Only the narrow kinds get rs:dbtype "str"; the wide kinds leave it unset.
            if (t == mdtString || t == mdtMemo || t == mdtExtString) attr(u"rs:dbtype", u"str");
            // rs:long is written only for fields of a blob class whose desc is not fixed.
            if (blobClass && !FieldDesc->Fixed) attr(u"rs:long", u"true");
            break;
        }
        case mdtInt8:
            attr(u"dt:type", u"i1");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case mdtInt16:
            attr(u"dt:type", u"i2");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", u"5");
            break;
        case mdtInt32:
            attr(u"dt:type", u"int");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", u"10");
            break;
        case mdtFloat:
            // Above 7 digits the column is a double with its desc size; up to 7 it is r4 with 4
            // bytes, and both write Length as precision.
            if (FieldDesc->Length > 7) {
                attr(u"dt:type", u"float");
                attr(u"dt:maxLength", size);
            } else {
                attr(u"dt:type", u"r4");
                attr(u"dt:maxLength", u"4");
            }
            attr(u"rs:precision", length);
            break;
        case mdtDate:
        case mdtTime:
            attr(u"dt:type", FieldDesc->DataType == mdtDate ? u"date" : u"time");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case mdtDateTime:
            attr(u"dt:type", u"datetime");
            attr(u"rs:dbtype", u"variantdate");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case mdtUInt16:
            attr(u"dt:type", u"ui2");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case mdtBoolean:
            attr(u"dt:type", u"boolean");
            attr(u"dt:maxLength", size);
            break;
        case mdtInt64:
            attr(u"dt:type", u"i8");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", u"19");
            break;
        case mdtCurrency:
        case mdtBCD:
            attr(u"dt:type", u"number");
            attr(u"rs:dbtype", u"currency");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case mdtBlob:
        case mdtBytes:
        case mdtVarBytes:
        case mdtExtVarBytes:
            attr(u"dt:type", u"bin.hex");
            attr(u"dt:maxLength", FieldDesc->DataType == mdtBlob ? WideString(MaxLongLength) : length);
            if (blobClass && !FieldDesc->Fixed) attr(u"rs:long", u"true");
            break;
        case mdtUInt32:
            attr(u"dt:type", u"ui4");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case mdtFmtBCD:
            attr(u"dt:type", u"number");
            attr(u"rs:dbtype", u"numeric");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case mdtGuid:
            attr(u"dt:type", u"uuid");
            attr(u"dt:maxLength", u"16");
            break;
        case mdtUInt8:
            attr(u"dt:type", u"ui1");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        default: DatabaseError(SDataTypeNotSupported, FDataSet);
    }
    // Unknown and variant columns are written as plain strings and so never get rs:fixedlength.
    if (FieldDesc->Fixed && FieldDesc->DataType != mdtUnknown && FieldDesc->DataType != mdtVariant)
        attr(u"rs:fixedlength", u"true");
    // Only a required field that is writable is declared not nullable.
    if (Field->Required() && !Field->ReadOnly()) attr(u"rs:maybenull", u"false");
}

// With NameOverride, the XML name is the override and the desc name moves to rs:name; otherwise
// name carries the desc name.
void TDataSetService::WriteFieldAttributes(TField* Field, TFieldDesc* FieldDesc, XmlWriter& Writer,
                                           const WideString& NameOverride) {
    if (!NameOverride.empty()) {
        WriteXmlAttribute(Writer, u"name", NameOverride);
        WriteXmlAttribute(Writer, u"rs:name", FieldDesc->Name);
    } else {
        WriteXmlAttribute(Writer, u"name", FieldDesc->Name);
    }
    WriteXmlAttribute(Writer, u"rs:number", Num(FieldDesc->FieldNo));
    // A read-only field gets neither rs:nullable nor rs:writeunknown.
    if (!Field->Required() && !Field->ReadOnly()) WriteXmlAttribute(Writer, u"rs:nullable", u"true");
    if (!Field->ReadOnly()) WriteXmlAttribute(Writer, u"rs:writeunknown", u"true");
    if (!FieldDesc->ColumnName.empty()) WriteXmlAttribute(Writer, u"rs:basecolumn", FieldDesc->ColumnName);
    if (FieldDesc->KeyColumn) WriteXmlAttribute(Writer, u"rs:keycolumn", u"true");
    // Autoincrement comes from the dataset's own desc of the field when there is a dataset, which
    // may not be the desc passed in. Without a dataset, the passed desc is used.
    TFieldDesc* own = FDataSet ? FDataSet->FieldDescOf(Field) : FieldDesc;
    if (own && own->AutoIncrement) WriteXmlAttribute(Writer, u"rs:autoincrement", u"true");
}

// Builds the rowset text of a value. Integers use the field text, floats, currency and BCD use a
// point, dates and times use zero-padded parts, and binary values use hex.
void TDataSetService::FieldValueToXml(TField* Field, TFieldDesc* FieldDesc, WideString& Text) {
    auto ansi = [&Text](const AnsiString& s) { Text = rtl::AnsiToWide(s); };
    switch (FieldDesc->DataType) {
        case mdtInt8:
        case mdtInt16:
        case mdtInt32:
        case mdtUInt16:
        case mdtInt64:
        case mdtUInt32:
        case mdtUInt8: ansi(Field->AsString()); break;
        case mdtFloat: ansi(WithPoint(rtl::FloatToStr(Field->AsFloat()))); break;
        case mdtDate:
        case mdtDateTime: {
            int y, mo, d, h, mi, sec, ms;
            rtl::DecodeDateTime(Field->AsDateTime(), y, mo, d, h, mi, sec, ms);
            // Milliseconds are dropped, and an mdtDate value is written with its time part as
            // well, giving the form yyyy-mm-ddThh:mm:ss.
            Text = Pad(y, 4) + u"-" + Pad(mo, 2) + u"-" + Pad(d, 2) + u"T" + Pad(h, 2) + u":" + Pad(mi, 2) + u":" +
                   Pad(sec, 2);
            break;
        }
        case mdtTime: {
            int h, mi, sec, ms;
            rtl::DecodeTime(Field->AsDateTime(), h, mi, sec, ms);
            Text = Pad(h, 2) + u":" + Pad(mi, 2) + u":" + Pad(sec, 2);
            break;
        }
        // The boolean is written as text rather than as a number.
        case mdtBoolean: ansi(rtl::BoolToStr(Field->AsBoolean(), true)); break;
        case mdtCurrency:
        case mdtBCD: ansi(WithPoint(rtl::CurrToStr(Field->AsCurrency()))); break;
        case mdtBlob: {
            // Piece by piece, so a large blob is not copied whole first.
            Text.clear();
            // The stream is freed when the case ends. Reading stops at the first read of 0, so a
            // blob with no record buffer gives empty text.
            rtl::TOwnedPtr<rtl::TStream> stream(Field->DataSet()->CreateBlobStream(Field, bmRead));
            // Each full piece adds 8192 hex characters to Text.
            uint8_t piece[4096];
            for (int64_t n; (n = stream->Read(piece, sizeof piece)) > 0;) Text += Hex(piece, static_cast<size_t>(n));
            break;
        }
        case mdtBytes:
        case mdtVarBytes:
        case mdtExtVarBytes: {
            rtl::Variant v = Field->Value();
            Text.clear();
            // A value that is not a byte array, such as null, leaves the text empty.
            if (v.IsByteArray()) {
                const rtl::TBytes& b = *v.BytesData();
                Text = Hex(b.data(), b.size());
            }
            break;
        }
        // A rowset number is written with a point whatever the locale, as floats and currency are.
        case mdtFmtBCD: ansi(WithPoint(rtl::BcdToStr(Field->AsBCD()))); break;
        // Wide string and wide memo fields keep their UTF-16 text; all other fields go through
        // AsString and are widened.
        default:
            if (dynamic_cast<TWideStringField*>(Field) || dynamic_cast<TWideMemoField*>(Field))
                Text = Field->AsWideString();
            else
                ansi(Field->AsString());
    }
}

}  // namespace store
