// TData: field values between record buffers, external forms and variants; open and close.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/store/DAConsts.h"
#include "data/store/MemData_Internal.h"
#include "data/store/MemData_Store.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SqlTimSt.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

using rtl::Variant;

// Process-wide hooks shared by every store. BeginBusyWait, EndBusyWait and HostApplicationTitle
// call them only when they are set. An unset hook does nothing, or gives an empty title.
std::function<void()> TData::BeginBusyWaitProc;
std::function<void()> TData::EndBusyWaitProc;
std::function<AnsiString()> TData::HostApplicationTitleProc;

using namespace internal;

namespace {

// The plain form used by the variant writers when a variant's kind cannot go into the field's
// type.
[[noreturn]] void CannotConvert() { throw rtl::EConvertError(SCannotConvertType); }

// Appends the field's type number to the message, so the error says which stored type was refused.
[[noreturn]] void CannotConvert(TMemDataType DataType) {
    throw rtl::EConvertError(AnsiString(SCannotConvertType) + " " + std::to_string(DataType));
}

// A value outside the range of the field's slot: refuse rather than truncate.
[[noreturn]] void RangeError(const Variant& Value, rtl::TVarType To) {
    // The message names both variant types: the kind that was given and the kind of the slot it
    // did not fit.
    throw rtl::EVariantOverflowError("Overflow while converting variant of type (" + rtl::VarTypeAsText(Value.VType()) +
                                     ") into type (" + rtl::VarTypeAsText(To) + ")");
}

// Only the integer variant kinds count; boolean, float, currency and string kinds fall to the
// other branches of PutInteger and PutFloat.
bool IsIntegerVariant(rtl::TVarType t) noexcept {
    switch (t) {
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

// Trailing blanks and zeros of a zero-terminated text become zeros.
void TrimAnsiTail(char* s) noexcept {
    // Walks back from the terminator over blanks. For example, "ab  " becomes "ab" followed by
    // zeros. The text must already be zero-terminated.
    for (size_t n = std::strlen(s); n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0); --n) s[n - 1] = 0;
}

// The same walk over UTF-16 units, bounded by the terminator that WideLen finds.
void TrimWideTail(char16_t* s) noexcept {
    for (size_t n = WideLen(s); n > 0 && (s[n - 1] == u' ' || s[n - 1] == 0); --n) s[n - 1] = 0;
}

// Copies at most MaxLen characters; with ConvertEOL a lone LF becomes CR LF within the bound.
template <class C>
void CopyText(C* Dest, const C* Source, size_t MaxLen, bool ConvertEOL) noexcept {
    // Plain copy: it stops at MaxLen characters or at the source's terminator, then zeroes up to
    // and including index MaxLen. Dest must therefore hold MaxLen + 1 characters. For example,
    // MaxLen 5 and "abc" give three characters copied and indices 3 to 5 zeroed.
    if (!ConvertEOL) {
        size_t n = 0;
        if constexpr (sizeof(C) == 1)
            n = strnlen(Source, MaxLen);
        else
            while (n < MaxLen && Source[n]) ++n;
        std::memcpy(Dest, Source, n * sizeof(C));
        std::memset(Dest + n, 0, (MaxLen + 1 - n) * sizeof(C));
        return;
    }
    // d counts the characters already written to Dest; it never passes MaxLen.
    size_t d = 0;
    C prev = 0;
    for (size_t s = 0; Source[s] && d < MaxLen; ++s) {
        C c = Source[s];
        // A CR is put in front of each LF that does not already follow a CR. An LF whose CR pair
        // would not fit ends the copy. For example, MaxLen 4 and "abc\n" stop after "abc", because
        // d + 2 = 5 exceeds 4.
        if (ConvertEOL && c == C('\n') && prev != C('\r')) {
            if (d + 2 > MaxLen) break;
            Dest[d++] = C('\r');
        }
        // A CR LF pair already in the source passes unchanged, since prev is CR when the LF
        // arrives.
        Dest[d++] = c;
        prev = c;
    }
    // The rest is zeroed so that trimming never meets stale bytes of the caller's buffer.
    for (size_t i = d; i <= MaxLen; ++i) Dest[i] = 0;
}

// Milliseconds since 0001-01-01 as a TDateTime, rounded to whole milliseconds. A value before that
// day is refused naming the day and the time it would have, as any invalid time stamp is.
rtl::TDateTime MSecsToDateTime(double MSecs) {
    // NaN, infinities and magnitudes near the int64 limit are refused before llround, whose result
    // would be unspecified for them.
    if (!std::isfinite(MSecs) || std::fabs(MSecs) > 9.2e18) CannotConvert();
    // Rounds half away from zero, so 1.5 ms becomes 2.
    const int64_t whole = std::llround(MSecs);
    // The message's first %d gets the whole days and the second gets the leftover milliseconds,
    // both by truncating division. For example, whole = -1 gives 0 and -1.
    if (whole < 0) {
        AnsiString msg = SInvalidTimeStamp;
        msg.replace(msg.find("%d"), 2, std::to_string(whole / rtl::MSecsPerDay));
        msg.replace(msg.find("%d"), 2, std::to_string(whole % rtl::MSecsPerDay));
        throw rtl::EConvertError(msg);
    }
    return rtl::TimeStampToDateTime(rtl::MSecsToTimeStamp(whole));
}

// A scope guard: while On, reads of the blob see its rollback contents. The view is switched back
// when the scope ends, even if the read throws.
struct TRollbackView {
    TBlob* Blob;
    bool On;
    TRollbackView(TBlob* b, bool on) : Blob(b), On(on) {
        if (On) Blob->ViewRollback(true);
    }
    ~TRollbackView() {
        if (On) Blob->ViewRollback(false);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, open and close
// ---------------------------------------------------------------------------------------------

TData::TData() = default;

// Frees the filter expression, which points at field descriptors, before the members holding those
// descriptors are destroyed.
TData::~TData() { FreeFilterExpression(); }

// Both Bof and Eof with no records: the empty, unpositioned state that Open starts from and that
// FreeData returns to.
void TData::InitData() {
    FBof = true;
    FEof = true;
    FRecordCount = 0;
    FRecordNoOffset = 0;
}

// At this level releasing data only resets the counters and the Bof/Eof flags.
void TData::FreeData() { InitData(); }

// Builds the display name of an array element. For example, Index 3 gives u"[3]".
WideString TData::ArrayElementName(int Index) const { return u"[" + rtl::AnsiToWide(std::to_string(Index)) + u"]"; }

void TData::Prepare() {
    // FPrepared is set only if DoPrepare returns without throwing, so a failed prepare leaves the
    // store unprepared.
    DoPrepare();
    FPrepared = true;
}

void TData::Unprepare() {
    // Unpreparing an unprepared store does nothing. Fields the store made itself are dropped
    // before DoUnprepare runs.
    if (!FPrepared) return;
    FPrepared = false;
    if (FCreatesOwnFields) ClearFields();
    DoUnprepare();
}

void TData::Open() {
    // Opening an open store does nothing. The counters are reset before DoOpen so that it starts
    // from the empty state.
    if (FActive) return;
    InitData();
    try {
        DoOpen(0);
        try {
            // The filter is parsed after DoOpen because its expression refers to the field
            // descriptors present after opening. If parsing fails, the open is undone with
            // DoClose.
            ParseFilter(FFilterText);
        } catch (...) {
            DoClose();
            throw;
        }
    } catch (...) {
        // Any failure, in DoOpen or in parsing, resets the data and drops the expression. FActive
        // is set only after everything has succeeded.
        FreeData();
        FreeFilterExpression();
        throw;
    }
    FActive = true;
}

void TData::Close() {
    // The cleanup runs even if DoClose throws. Self-made fields survive while the store is
    // prepared, since Prepare may have created them.
    rtl::TScopeExit finish([this] {
        FActive = false;
        FreeData();
        if (FCreatesOwnFields && !FPrepared) ClearFields();
        FreeFilterExpression();
    });
    // DoClose runs only for an open store, but the cleanup above runs either way.
    if (FActive) DoClose();
}

void TData::Reopen() {
    // A plain close and open: all data is freed and the filter is parsed again.
    Close();
    Open();
}

void TData::InitFields() {
    // An open store re-reading its columns filters on: its expression is built again over the new
    // descriptors.
    const bool reparse = FCreatesOwnFields && FFilterExpression;
    // reparse must be captured before ClearFields, which frees the expression and so would make
    // the test false.
    if (FCreatesOwnFields) {
        {
            // Clearing is no change anyone hears of.
            rtl::TScopedValue<TNotifyStoreEvent> quiet(FieldsChangedEvent, nullptr);
            ClearFields();
        }
        DoInitFields();
        if (AfterInitFieldsEvent) AfterInitFieldsEvent();
        // Name uniqueness is enforced after the handler has run, so it also covers anything the
        // handler changed.
        FFields.MakeUniqueNames();
    }
    // The layout is recomputed whether or not the store owns its fields, so externally supplied
    // descriptors also get offsets and sizes.
    ApplyLayout();
    if (FieldsChangedEvent) FieldsChangedEvent();
    if (reparse) ParseFilter(FFilterText);
}

void TData::ApplyLayout() {
    const TRecordLayout layout = FFields.CalcLayout();
    // FLayout increments on every layout. A TTextPlace stamped with an older value is known to be
    // stale, as TextFilterAccepts checks.
    ++FLayout;
    FDataSize = layout.DataSize;
    FRecordSize = layout.RecordSize;
    FCalcRecordSize = layout.CalcRecordSize;
    FHasComplexFields = false;
    FHasBlobFields = false;
    FComplexSlots.clear();
    // Rebuilds FComplexSlots: for each complex field it stores its zero-based index, whether it
    // has a slot in the record, and whether it is a blob. CreateComplexFields and
    // FreeComplexFields walk only this list.
    for (int i = 0; i < FFields.Count(); ++i) {
        const TFieldDesc* f = FFields[i];
        const bool blob = IsBlobFieldType(f->DataType);
        if (blob) FHasBlobFields = true;
        if (!IsComplexFieldType(f->DataType)) continue;
        FHasComplexFields = true;
        FComplexSlots.push_back({i, IsRecordSlot(f), blob});
    }
}

void TData::ClearFields() {
    // The expression points at the descriptors.
    FreeFilterExpression();
    // The complex slot list refers to field indexes, so it is emptied together with the
    // descriptors.
    FComplexSlots.clear();
    FFields.Clear();
    if (FieldsChangedEvent) FieldsChangedEvent();
}

// ---------------------------------------------------------------------------------------------
// Single values
// ---------------------------------------------------------------------------------------------

TFieldDesc* TData::FieldOf(int FieldNo) const {
    // FieldNo is 1-based. Zero, a negative number or one past Count is an assertion failure, not a
    // soft error.
    if (FieldNo < 1 || FieldNo > FFields.Count()) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    return FFields[FieldNo - 1];
}

void TData::GetField(int FieldNo, const void* RecBuf, void* Dest, bool& IsBlank, bool NeedConvert) {
    TFieldDesc* field = FieldOf(FieldNo);
    // IsBlank comes from NullOf, which also repairs a blob's flag. With a null Dest the call only
    // reports null status.
    IsBlank = NullOf(field, FieldNo, RecBuf);
    if (!Dest) return;
    // A field with a converted type is read through the converter path. Such a field that is blank
    // or a child reports blank and leaves Dest untouched.
    if (const TMemDataType converted = NeedConvert ? ConvertedType(field) : mdtUnknown) {
        // Only a stored value has a converted one.
        if (IsBlank || field->HasParent()) {
            IsBlank = true;
            return;
        }
        GetConvertedData(field, Slot(RecBuf, field), Dest, converted);
        return;
    }
    TMemDataType t = field->DataType;
    // A blank scalar or external string/bytes field returns with Dest untouched. Blank blob and
    // variant fields still copy their slot below.
    if (IsBlank && (!IsComplexFieldType(t) || t == mdtExtString || t == mdtExtVarBytes || t == mdtExtWideString))
        return;
    // Child fields live in objects that no provider of this system creates: they read as blank.
    if (field->HasParent()) {
        IsBlank = true;
        return;
    }
    GetFieldData(field, Slot(RecBuf, field), Dest);
    // Only non-blank inline or heap strings are trimmed, and only when TrimFor says so for this
    // field.
    if (!IsBlank && TrimFor(field)) {
        if (t == mdtString || t == mdtExtString)
            TrimAnsiTail(static_cast<char*>(Dest));
        else if (t == mdtWideString || t == mdtExtWideString)
            TrimWideTail(static_cast<char16_t*>(Dest));
    }
}

// Turns a record slot into the field's external form. Strings need Length + 1 characters in Dest.
// Date gives an int32 day, Time gives int32 milliseconds of the day, and DateTime gives double
// milliseconds.
void TData::GetFieldData(const TFieldDesc* Field, const void* Source, void* Dest) {
    switch (Field->DataType) {
        case mdtString:
            CopyText(static_cast<char*>(Dest), static_cast<const char*>(Source), Field->Length, NeedConvertEOL());
            break;
        case mdtDate: GetDateFromBuf(Source, Field, dkDate, Dest); break;
        case mdtTime: GetDateFromBuf(Source, Field, dkTime, Dest); break;
        case mdtDateTime: GetDateFromBuf(Source, Field, dkMSecs, Dest); break;
        case mdtVariant: {
            // The slot holds a pointer to a shared variant object. A null pointer reads as an
            // empty variant.
            auto* obj = static_cast<TVariantObject*>(ReadPtr(Source));
            *static_cast<Variant*>(Dest) = obj ? obj->Value : Variant();
            break;
        }
        case mdtExtString: {
            auto* s = static_cast<const char*>(ReadPtr(Source));
            if (!s) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
            CopyText(static_cast<char*>(Dest), s, Field->Length, NeedConvertEOL());
            break;
        }
        case mdtExtWideString: {
            auto* s = static_cast<const char16_t*>(ReadPtr(Source));
            if (!s) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
            CopyText(static_cast<char16_t*>(Dest), s, Field->Length, NeedConvertEOL());
            break;
        }
        case mdtExtVarBytes: {
            auto* b = static_cast<const uint8_t*>(ReadPtr(Source));
            // A heap bytes buffer starts with a 16-bit count, and a null pointer reads as count 0.
            // A positive Length caps the copy, so with Length 10 a stored 12 gives 10 bytes.
            // Length 0 means no cap.
            uint16_t len = b ? Load<uint16_t>(b) : 0;
            // The caller's buffer holds Length bytes after the count.
            if (Field->Length > 0 && len > Field->Length) len = Field->Length;
            Store<uint16_t>(Dest, len);
            if (len) std::memcpy(static_cast<uint8_t*>(Dest) + 2, b + 2, len);
            break;
        }
        // The 32-bit unsigned slot is widened to 64 bits, so Dest needs eight bytes.
        case mdtUInt32: Store<uint64_t>(Dest, Load<uint32_t>(Source)); break;
        case mdtWideString:
            CopyText(static_cast<char16_t*>(Dest), static_cast<const char16_t*>(Source), Field->Length,
                     NeedConvertEOL());
            break;
        case mdtFmtBCD: std::memcpy(Dest, Source, sizeof(rtl::TBcd)); break;
        // Every other type is copied as Size raw bytes; for blobs that is the object pointer.
        default: std::memcpy(Dest, Source, static_cast<size_t>(Field->Size)); break;
    }
}

void TData::GetConvertedData(const TFieldDesc* Field, const void* Source, void* Dest, TMemDataType Converted) {
    switch (Converted) {
        case mdtExtString:
        case mdtExtWideString:
        case mdtExtVarBytes: {
            // The converter makes a heap value; the reader takes its external form, as of a
            // stored one, and the heap value goes.
            void* held = nullptr;
            // held receives a string-heap buffer. Dest gets a copy as long as the converted text,
            // plus its terminator, or of the counted bytes.
            GetFieldData(Field, Source, &held, true);
            if (Converted == mdtExtString) {
                const char* s = held ? static_cast<const char*>(held) : "";
                std::memcpy(Dest, s, std::strlen(s) + 1);
            } else if (Converted == mdtExtWideString) {
                const char16_t* s = held ? static_cast<const char16_t*>(held) : u"";
                std::memcpy(Dest, s, (WideLen(s) + 1) * sizeof(char16_t));
            } else {
                const uint16_t len = held ? Load<uint16_t>(held) : 0;
                Store<uint16_t>(Dest, len);
                if (len) std::memcpy(static_cast<uint8_t*>(Dest) + 2, static_cast<const uint8_t*>(held) + 2, len);
            }
            // The temporary buffer is disposed on every branch; when held is null, DisposeBuf
            // receives null.
            FStringHeap.DisposeBuf(held);
            break;
        }
        case mdtUInt32: {
            // Its external form is 64 bits wide, as for a stored one.
            uint32_t v = 0;
            // The converter writes four bytes; they are widened so the caller sees the same
            // eight-byte form as an unconverted read.
            GetFieldData(Field, Source, &v, true);
            Store<uint64_t>(Dest, v);
            break;
        }
        default: GetFieldData(Field, Source, Dest, true); break;
    }
}

void TData::PutConvertedData(const TFieldDesc* Field, void* Dest, const void* Source, bool NoRound,
                             TMemDataType Converted) {
    // For heap forms a temporary heap copy of Source is made, and the address of its pointer is
    // what the converting writer receives, matching a slot's layout.
    void* held = nullptr;
    switch (Converted) {
        case mdtExtString: held = FStringHeap.AllocStr(static_cast<const char*>(Source)); break;
        case mdtExtWideString: held = FStringHeap.AllocWideStr(static_cast<const char16_t*>(Source)); break;
        case mdtExtVarBytes: {
            const uint16_t len = Load<uint16_t>(Source);
            // Two bytes for the count word plus the counted bytes, copied as one block.
            held = FStringHeap.AllocBuf(len + 2);
            std::memcpy(held, Source, static_cast<size_t>(len) + 2);
            break;
        }
        case mdtUInt32: {
            const uint64_t v = Load<uint64_t>(Source);
            // Values above 4294967295 are refused before narrowing. For example, 4294967296
            // throws, while 4294967295 is written.
            if (v > std::numeric_limits<uint32_t>::max()) throw rtl::EConvertError(AnsiString(SCannotConvertType));
            const uint32_t narrow = static_cast<uint32_t>(v);
            PutFieldData(Field, Dest, &narrow, NoRound, true);
            return;
        }
        default: PutFieldData(Field, Dest, Source, NoRound, true); return;
    }
    try {
        PutFieldData(Field, Dest, &held, NoRound, true);
    } catch (...) {
        FStringHeap.DisposeBuf(held);
        throw;
    }
    FStringHeap.DisposeBuf(held);
}

TMemDataType TData::ComparedConvertedType(const TFieldDesc* Field) const {
    // Comparison by converted value happens only when the store converts fields, and only for
    // scalar, date and text types. Other types return mdtUnknown, so callers compare the stored
    // value.
    if (!FConvertsFields) return mdtUnknown;
    const TMemDataType t = ConvertedType(Field);
    switch (t) {
        case mdtInt8:
        case mdtUInt8:
        case mdtInt16:
        case mdtUInt16:
        case mdtInt32:
        case mdtUInt32:
        case mdtInt64:
        case mdtBoolean:
        case mdtFloat:
        case mdtCurrency:
        case mdtBCD:
        case mdtFmtBCD:
        case mdtDate:
        case mdtTime:
        case mdtDateTime:
        case mdtString:
        case mdtExtString:
        case mdtWideString:
        case mdtExtWideString: return t;
        default: return mdtUnknown;
    }
}

bool TData::GetComparedValue(const TFieldDesc* Field, const void* RecBuf, Variant& Value) {
    const TMemDataType type = ComparedConvertedType(Field);
    // Callers must first have found a comparable converted type; asking for any other field is an
    // assertion failure.
    if (type == mdtUnknown) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    // Child and null fields give false, with Value untouched.
    if (Field->HasParent() || NullOf(Field, Field->FieldNo, RecBuf)) return false;
    const uint8_t* slot = Slot(RecBuf, Field);
    try {
        if (type == mdtExtString || type == mdtExtWideString) {
            void* held = nullptr;
            GetFieldData(Field, slot, &held, true);
            if (type == mdtExtString)
                Value = Variant(AnsiString(held ? static_cast<const char*>(held) : ""));
            else
                Value = Variant(held ? WideString(static_cast<const char16_t*>(held)) : WideString());
            FStringHeap.DisposeBuf(held);
            return true;
        }
        if (type == mdtString || type == mdtWideString) {
            // Sized in char16_t units: ConvertedLength + 2 elements hold a wide string of
            // ConvertedLength + 1 characters with its terminator, and are ample for an ANSI one. A
            // negative length counts as 0.
            const size_t chars = static_cast<size_t>(std::max(ConvertedLength(Field), 0)) + 1;
            std::vector<char16_t> buf(chars + 1, 0);
            GetFieldData(Field, slot, buf.data(), true);
            // The ANSI text is bounded by the buffer's character count, so a missing terminator
            // cannot run past it.
            if (type == mdtString)
                Value = Variant(AnsiString(reinterpret_cast<const char*>(buf.data()),
                                           strnlen(reinterpret_cast<const char*>(buf.data()), chars)));
            else
                Value = Variant(WideString(buf.data()));
            return true;
        }
        // A zeroed, 8-aligned scratch area into which the converter writes a scalar external form,
        // read back below by type.
        alignas(8) uint8_t buf[64] = {};
        GetFieldData(Field, slot, buf, true);
        switch (type) {
            case mdtInt8: Value = Variant(Load<int8_t>(buf)); break;
            case mdtUInt8: Value = Variant(Load<uint8_t>(buf)); break;
            case mdtInt16: Value = Variant(Load<int16_t>(buf)); break;
            case mdtUInt16: Value = Variant(Load<uint16_t>(buf)); break;
            case mdtInt32: Value = Variant(Load<int32_t>(buf)); break;
            case mdtUInt32: Value = Variant(Load<uint32_t>(buf)); break;
            case mdtInt64: Value = Variant(static_cast<long long>(Load<int64_t>(buf))); break;
            // A boolean's external form is a 16-bit word, and any nonzero value means true.
            case mdtBoolean: Value = Variant(Load<int16_t>(buf) != 0); break;
            case mdtFloat:
            case mdtCurrency: Value = Variant(Load<double>(buf)); break;
            // The BCD external form is a scaled 64-bit currency value.
            case mdtBCD: Value = Variant(rtl::Currency::FromScaled(Load<int64_t>(buf))); break;
            case mdtFmtBCD: Value = Variant(Load<rtl::TBcd>(buf)); break;
            // The external day number counts from the time-stamp epoch; subtracting DateDelta
            // gives the TDateTime day.
            case mdtDate: Value = Variant::FromDate(static_cast<double>(Load<int32_t>(buf) - rtl::DateDelta)); break;
            // Milliseconds of the day divided by MSecsPerDay give the day fraction. For example,
            // half a day's milliseconds give 0.5.
            case mdtTime:
                Value =
                    Variant::FromDate(static_cast<double>(Load<int32_t>(buf)) / static_cast<double>(rtl::MSecsPerDay));
                break;
            // DateTime: milliseconds rounded to whole, then turned into a TDateTime through a time
            // stamp.
            default:
                Value =
                    Variant::FromDate(rtl::TimeStampToDateTime(rtl::MSecsToTimeStamp(std::llround(Load<double>(buf)))));
                break;
        }
        return true;
    } catch (const rtl::Exception&) {
        // The reader of the field is told; a comparison only places the value.
        return false;
    }
}

bool TData::FieldText(int FieldNo, const void* RecBuf, std::string_view& Text, bool& IsBlank) {
    // A fast path that hands out a view instead of a copy. False means the caller must read the
    // long way: out of range, not a single-byte string, a child, a converted field, a null heap
    // pointer, or a line break to convert.
    if (FieldNo < 1 || FieldNo > FFields.Count()) return false;
    const TFieldDesc* field = FFields[FieldNo - 1];
    const TMemDataType t = field->DataType;
    // A converted field's text is not what the record keeps.
    if ((t != mdtString && t != mdtExtString) || field->HasParent() || ConvertedType(field)) return false;
    Text = {};
    // What NullOf answers for text: the flag alone.
    IsBlank = *NullFlag(RecBuf, FieldNo) == 1;
    if (IsBlank) return true;
    const uint8_t* slot = Slot(RecBuf, field);
    // The view points into the record or into the string heap, so it is valid only while that
    // record's value stays unchanged.
    const char* s = t == mdtString ? reinterpret_cast<const char*>(slot) : static_cast<const char*>(ReadPtr(slot));
    if (!s) return false;
    // Inline text stops at its first zero within Length; heap text is cut at Length characters.
    size_t n = t == mdtString ? strnlen(s, static_cast<size_t>(field->Length))
                              : std::min(TStringHeap::TextLength(s), static_cast<size_t>(field->Length));
    // An LF would need a CR inserted, which a view over the stored bytes cannot show.
    if (NeedConvertEOL() && std::memchr(s, '\n', n)) return false;
    // Only spaces are trimmed here, unlike GetField, which also clears zeros, and
    // GetFieldAsVariant, which trims control characters.
    if (TrimFor(field))
        while (n > 0 && s[n - 1] == ' ') --n;
    Text = std::string_view(s, n);
    return true;
}

bool TData::TextPlace(int FieldNo, TTextPlace& Place) {
    if (FieldNo < 1 || FieldNo > FFields.Count()) return false;
    const TFieldDesc* field = FFields[FieldNo - 1];
    if ((field->DataType != mdtString && field->DataType != mdtExtString) || field->HasParent() || ConvertedType(field))
        return false;
    Place.Offset = field->Offset;
    Place.Length = field->Length;
    // Null flags follow the data area, one byte per field. For example, with FDataSize 40, field
    // 3's flag is at byte 42.
    Place.NullFlag = FDataSize + FieldNo - 1;
    Place.Trim = TrimFor(field);
    Place.Indirect = field->DataType == mdtExtString;
    Place.ConvertEOL = NeedConvertEOL();
    // Stamping the current layout lets a later caller see that the place has gone stale.
    Place.Layout = FLayout;
    return true;
}

void TData::PutField(int FieldNo, void* RecBuf, const void* Source, bool NoRound, bool NeedConvert) {
    TFieldDesc* field = FieldOf(FieldNo);
    // A null Source marks the field null; for a blob in the record, that also clears the blob.
    if (!Source) {
        SetNull(FieldNo, RecBuf, true);
        return;
    }
    // Child fields have no slot of their own to write.
    if (field->HasParent()) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    uint8_t* slot = Slot(RecBuf, field);
    if (const TMemDataType converted = NeedConvert ? ConvertedType(field) : mdtUnknown)
        PutConvertedData(field, slot, Source, NoRound, converted);
    else
        PutFieldData(field, slot, Source, NoRound);
    // After a write the flag is 0. When SetEmptyStrToNull is on, an empty text of any of the four
    // string types sets it to 1 instead; other types are never nulled here.
    bool empty = false;
    if (SetEmptyStrToNull) {
        switch (field->DataType) {
            case mdtString: empty = slot[0] == 0; break;
            case mdtExtString: {
                auto* s = static_cast<const char*>(ReadPtr(slot));
                empty = !s || s[0] == 0;
                break;
            }
            case mdtExtWideString: {
                auto* s = static_cast<const char16_t*>(ReadPtr(slot));
                empty = !s || s[0] == 0;
                break;
            }
            case mdtWideString: empty = Load<char16_t>(slot) == 0; break;
            default: break;
        }
    }
    *NullFlag(RecBuf, FieldNo) = empty ? 1 : 0;
}

// Writes a value in the field's own form into its record slot: strings cut to the slot, floats
// rounded to the field's scale unless NoRound, heap strings and variants replacing (and freeing)
// the old ones. A VarBytes length past the slot is refused: every later read would overrun.
void TData::PutFieldData(const TFieldDesc* Field, void* Dest, const void* Source, bool NoRound) {
    switch (Field->DataType) {
        case mdtString: {
            // Size includes the terminator, so Size 11 takes at most 10 characters. A shorter
            // source stops at its own zero.
            size_t max = Field->Size > 0 ? static_cast<size_t>(Field->Size - 1) : 0;
            auto* d = static_cast<char*>(Dest);
            size_t n = strnlen(static_cast<const char*>(Source), max);
            std::memcpy(d, Source, n);
            d[n] = 0;
            break;
        }
        case mdtFloat: {
            double v = Load<double>(Source);
            // Rounding goes through fixed text with Scale decimals. For example, 1.23456 at Scale
            // 2 becomes "1.23" and then 1.23. Non-finite values pass unchanged.
            if (!NoRound && Field->Scale > 0 && std::isfinite(v))
                v = rtl::StrToFloat(rtl::FloatToStrF(v, rtl::ffFixed, 18, Field->Scale));
            Store<double>(Dest, v);
            break;
        }
        case mdtDate: PutDateToBuf(Dest, Field, dkDate, Source); break;
        case mdtTime: PutDateToBuf(Dest, Field, dkTime, Source); break;
        case mdtDateTime: PutDateToBuf(Dest, Field, dkMSecs, Source); break;
        case mdtVariant: {
            // The variant object of the slot is reused; one is created only on the first write
            // into a null slot.
            auto* obj = static_cast<TVariantObject*>(ReadPtr(Dest));
            if (!obj) {
                obj = CreateSharedObject<TVariantObject>();
                WritePtr(Dest, obj);
            }
            obj->Value = *static_cast<const Variant*>(Source);
            break;
        }
        case mdtExtString: {
            // The old buffer is freed and the slot nulled before allocating, so a throwing
            // allocation leaves null, not a pointer to the freed buffer.
            FStringHeap.DisposeBuf(ReadPtr(Dest));
            WritePtr(Dest, nullptr);
            WritePtr(Dest, FStringHeap.AllocStr(static_cast<const char*>(Source)));
            break;
        }
        case mdtExtWideString: {
            FStringHeap.DisposeBuf(ReadPtr(Dest));
            WritePtr(Dest, nullptr);
            WritePtr(Dest, FStringHeap.AllocWideStr(static_cast<const char16_t*>(Source)));
            break;
        }
        case mdtExtVarBytes: {
            FStringHeap.DisposeBuf(ReadPtr(Dest));
            WritePtr(Dest, nullptr);
            // A null Source leaves the slot null. Otherwise the count is capped at Length as on
            // reading; Length 0 means no cap.
            if (Source) {
                uint16_t len = Load<uint16_t>(Source);
                if (Field->Length > 0 && len > Field->Length) len = Field->Length;
                auto* buf = static_cast<uint8_t*>(FStringHeap.AllocBuf(len + 2));
                Store<uint16_t>(buf, len);
                if (len) std::memcpy(buf + 2, static_cast<const uint8_t*>(Source) + 2, len);
                WritePtr(Dest, buf);
            }
            break;
        }
        // A Size below 2 leaves no room even for the length word.
        case mdtVarBytes:
            // Readers take as many bytes as the length word says: one beyond the slot would make
            // every later read run past the record.
            if (Load<uint16_t>(Source) > Field->Length || Field->Size < 2)
                rtl::AssertFail(SInvalidDataSize, MemDataUnit, __LINE__);
            // The whole slot is copied, so Source must supply Size bytes, not just the counted
            // ones.
            std::memcpy(Dest, Source, static_cast<size_t>(Field->Size));
            break;
        case mdtUInt32: {
            uint64_t v = Load<uint64_t>(Source);
            if (v > std::numeric_limits<uint32_t>::max()) throw rtl::EConvertError(AnsiString(SCannotConvertType));
            Store<uint32_t>(Dest, static_cast<uint32_t>(v));
            break;
        }
        case mdtWideString: {
            size_t max = Field->Length;
            // The limit is the smaller of Length and the slot's room less its terminator. For
            // example, Length 20 and Size 22 give 10 characters.
            if (Field->Size > 0 && max > static_cast<size_t>(Field->Size / 2 - 1)) max = Field->Size / 2 - 1;
            auto* d = static_cast<char16_t*>(Dest);
            auto* s = static_cast<const char16_t*>(Source);
            size_t n = 0;
            while (n < max && s[n]) ++n;
            std::memcpy(d, s, n * 2);
            d[n] = 0;
            break;
        }
        default: std::memcpy(Dest, Source, static_cast<size_t>(Field->Size)); break;
    }
}

bool TData::GetNull(int FieldNo, const void* RecBuf) { return NullOf(FieldOf(FieldNo), FieldNo, RecBuf); }

bool TData::NullOf(const TFieldDesc* field, int FieldNo, const void* RecBuf) {
    // A child field always reads as null, whatever its flag says.
    if (field->HasParent()) return true;
    uint8_t* flag = NullFlag(RecBuf, FieldNo);
    bool isNull = *flag == 1;
    // A blob that has content under a null flag makes the flag 0 in the record itself. The flag
    // then follows blob writes that bypassed it.
    if (isNull && IsBlobFieldType(field->DataType) && IsRecordSlot(field)) {
        auto* blob = static_cast<TBlob*>(ReadPtr(Slot(RecBuf, field)));
        if (blob && !blob->IsEmpty()) {
            *flag = 0;
            isNull = false;
        }
    }
    return isNull;
}

void TData::SetNull(int FieldNo, void* RecBuf, bool Value) {
    TFieldDesc* field = FieldOf(FieldNo);
    if (field->HasParent()) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    *NullFlag(RecBuf, FieldNo) = Value ? 1 : 0;
    // Setting null also empties a blob kept in the record. Clearing null leaves the blob's
    // contents as they are.
    if (Value && IsBlobFieldType(field->DataType) && IsRecordSlot(field)) {
        auto* blob = static_cast<TBlob*>(ReadPtr(Slot(RecBuf, field)));
        if (blob) blob->Clear();
    }
}

// The slot holds a TDateTime double; Kind chooses which external form Dest receives. An unknown
// Kind is an assertion failure.
void TData::GetDateFromBuf(const void* Source, const TFieldDesc* /*Field*/, int Kind, void* Dest) {
    double dt = Load<double>(Source);
    switch (Kind) {
        case dkMSecs:
            Store<double>(Dest, static_cast<double>(rtl::TimeStampToMSecs(rtl::DateTimeToTimeStamp(dt))));
            break;
        case dkDateTime: Store<double>(Dest, dt); break;
        // The time part of the time stamp is milliseconds since midnight.
        case dkTime: Store<int32_t>(Dest, rtl::DateTimeToTimeStamp(dt).Time); break;
        case dkDate: Store<int32_t>(Dest, rtl::DateTimeToTimeStamp(dt).Date); break;
        default: rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    }
}

// The reverse of GetDateFromBuf: each external form becomes the TDateTime double that the slot
// stores.
void TData::PutDateToBuf(void* Dest, const TFieldDesc* /*Field*/, int Kind, const void* Source) {
    double dt = 0;
    switch (Kind) {
        case dkMSecs: dt = MSecsToDateTime(Load<double>(Source)); break;
        case dkDateTime: dt = Load<double>(Source); break;
        case dkTime: {
            rtl::TTimeStamp ts;
            ts.Time = Load<int32_t>(Source);
            // With DateDelta as the day, the TDateTime's date part is zero, so the slot holds only
            // the time of day.
            ts.Date = rtl::DateDelta;
            dt = rtl::TimeStampToDateTime(ts);
            break;
        }
        case dkDate: {
            rtl::TTimeStamp ts;
            ts.Date = Load<int32_t>(Source);
            // A date field stores midnight of its day.
            ts.Time = 0;
            dt = rtl::TimeStampToDateTime(ts);
            break;
        }
        default: rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    }
    Store<double>(Dest, dt);
}

void TData::GetFieldValue(int FieldNo, const void* RecBuf, Variant& Value) {
    // The null check, including the blob repair, comes first, because GetFieldAsVariant never
    // looks at the flag.
    if (GetNull(FieldNo, RecBuf)) {
        Value = Variant::Null();
        return;
    }
    GetFieldAsVariant(FieldOf(FieldNo), RecBuf, Value);
}

Variant TData::GetFieldValue(int FieldNo, const void* RecBuf) {
    Variant v;
    GetFieldValue(FieldNo, RecBuf, v);
    return v;
}

// Contract: Field is one of this store's descriptors and RecBuf a record of its layout (or Source
// the slot to read instead). Value gets the slot's value in the field's variant type, Null for a
// child field read from the record; the null flag is not looked at here, callers check it first.
void TData::GetFieldAsVariant(const TFieldDesc* Field, const void* RecBuf, Variant& Value, const void* Source) {
    if (!Source) {
        if (Field->HasParent()) {
            Value = Variant::Null();
            return;
        }
        Source = Slot(RecBuf, Field);
    }
    switch (Field->DataType) {
        case mdtInt8: Value = Variant(Load<int8_t>(Source)); break;
        case mdtUInt8: Value = Variant(Load<uint8_t>(Source)); break;
        case mdtInt16: Value = Variant(Load<int16_t>(Source)); break;
        case mdtUInt16: Value = Variant(Load<uint16_t>(Source)); break;
        case mdtInt32: Value = Variant(Load<int32_t>(Source)); break;
        case mdtUInt32: Value = Variant(Load<uint32_t>(Source)); break;
        case mdtInt64: Value = Variant(Load<int64_t>(Source)); break;
        // Stored booleans are 16-bit words, and any nonzero value reads as true.
        case mdtBoolean: Value = Variant(Load<uint16_t>(Source) != 0); break;
        case mdtFloat:
        case mdtCurrency: Value = Variant(Load<double>(Source)); break;
        case mdtBCD: Value = Variant(rtl::Currency::FromScaled(Load<int64_t>(Source))); break;
        // Dates go through their external form, which is what the stored TDateTime means to a
        // reader of the field: the day of a date, the time of day of a time.
        case mdtDate: {
            int32_t day;
            GetDateFromBuf(Source, Field, dkDate, &day);
            Value = Variant::FromDate(static_cast<double>(day - rtl::DateDelta));
            break;
        }
        case mdtTime: {
            int32_t ms;
            GetDateFromBuf(Source, Field, dkTime, &ms);
            Value = Variant::FromDate(static_cast<double>(ms) / static_cast<double>(rtl::MSecsPerDay));
            break;
        }
        case mdtDateTime: {
            double ms;
            GetDateFromBuf(Source, Field, dkMSecs, &ms);
            Value = Variant::FromDate(MSecsToDateTime(ms));
            break;
        }
        case mdtString:
        case mdtGuid:
        case mdtExtString: {
            // A GUID is held inline like a string, but is never trimmed.
            const char* s = Field->DataType == mdtExtString ? static_cast<const char*>(ReadPtr(Source))
                                                            : static_cast<const char*>(Source);
            AnsiString text;
            // Inline text is bounded by Size, since it may fill the slot without a zero; heap text
            // ends at its terminator.
            if (s)
                text.assign(
                    s, Field->DataType == mdtExtString ? std::strlen(s) : strnlen(s, static_cast<size_t>(Field->Size)));
            if (Field->DataType != mdtGuid && TrimFor(Field)) TrimControlTail(text);
            Value = Variant(std::move(text));
            break;
        }
        case mdtWideString:
        case mdtExtWideString: {
            WideString text;
            if (Field->DataType == mdtExtWideString) {
                auto* s = static_cast<const char16_t*>(ReadPtr(Source));
                if (s) text.assign(s, WideLen(s));
            } else {
                const auto* p = static_cast<const uint8_t*>(Source);
                // Inline wide text stops at its first zero or after Size / 2 characters.
                size_t max = Field->Size > 0 ? static_cast<size_t>(Field->Size) / 2 : 0;
                for (size_t i = 0; i < max; ++i) {
                    char16_t c = Load<char16_t>(p + 2 * i);
                    if (!c) break;
                    text.push_back(c);
                }
            }
            if (TrimFor(Field)) TrimControlTail(text);
            Value = Variant(std::move(text));
            break;
        }
        case mdtMemo: {
            auto* blob = static_cast<TBlob*>(ReadPtr(Source));
            Value = Variant(blob ? blob->GetAsAnsiString() : AnsiString());
            break;
        }
        case mdtWideMemo: {
            auto* blob = static_cast<TBlob*>(ReadPtr(Source));
            Value = Variant(blob ? blob->GetAsWideString() : WideString());
            break;
        }
        case mdtVariant: {
            auto* obj = static_cast<TVariantObject*>(ReadPtr(Source));
            Value = obj ? obj->Value : Variant();
            break;
        }
        // Fixed bytes always give exactly Length bytes, whatever they hold.
        case mdtBytes: Value = Variant::FromBytes(static_cast<const uint8_t*>(Source), Field->Length); break;
        case mdtVarBytes: {
            // A length word that a provider left beyond the slot reads as the slot's bytes.
            const size_t room = Field->Size > 2 ? static_cast<size_t>(Field->Size - 2) : 0;
            // The count word is clamped to the slot's room. For example, Size 12 allows at most 10
            // bytes, even if the word says 50.
            const size_t len = std::min<size_t>(Load<uint16_t>(Source), room);
            Value = Variant::FromBytes(static_cast<const uint8_t*>(Source) + 2, len);
            break;
        }
        case mdtExtVarBytes: {
            auto* b = static_cast<const uint8_t*>(ReadPtr(Source));
            // Heap bytes give as many as their count word says; a null pointer gives an empty byte
            // array.
            if (b)
                Value = Variant::FromBytes(b + 2, Load<uint16_t>(b));
            else
                Value = Variant::FromBytes(nullptr, 0);
            break;
        }
        case mdtFmtBCD: Value = Variant(Load<rtl::TBcd>(Source)); break;
        case mdtSQLTimeStamp: Value = Variant(Load<rtl::TSQLTimeStamp>(Source)); break;
        // Types without a case here, mdtBlob among them, throw naming the type number.
        default: CannotConvert(Field->DataType);
    }
}

namespace {

// The integer slots: each refuses a value outside its own range rather than wrap it.
void PutInteger(const TFieldDesc* field, uint8_t* slot, const Variant& Value) {
    const rtl::TVarType vt = Value.VType();
    // Returns v unchanged when it fits in [lo, hi]. Otherwise it throws a range error naming the
    // slot's variant kind.
    auto checkRange = [&](int64_t v, int64_t lo, int64_t hi, rtl::TVarType to) {
        if (v < lo || v > hi) RangeError(Value, to);
        return v;
    };
    switch (field->DataType) {
        case mdtInt8:
        case mdtUInt8: {
            // Eight-bit fields accept any variant AsInt64 can read, unlike the 16-bit ones. For
            // example, -1 into an unsigned field throws, and 255 is written. The slot may be one
            // or two bytes wide.
            int64_t v = Value.AsInt64();
            if (field->DataType == mdtInt8)
                checkRange(v, INT8_MIN, INT8_MAX, rtl::varShortInt);
            else
                checkRange(v, 0, UINT8_MAX, rtl::varByte);
            if (field->Size == 1)
                slot[0] = static_cast<uint8_t>(v);
            else if (field->Size == 2)
                Store<int16_t>(slot, static_cast<int16_t>(v));
            else
                rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
            break;
        }
        case mdtInt16:
        case mdtUInt16: {
            // 16-bit fields accept only integer variant kinds, so floats and strings are refused.
            if (!IsIntegerVariant(vt)) CannotConvert();
            int64_t v = Value.AsInt64();
            if (field->DataType == mdtInt16)
                Store<int16_t>(slot, static_cast<int16_t>(checkRange(v, INT16_MIN, INT16_MAX, rtl::varSmallint)));
            else
                Store<uint16_t>(slot, static_cast<uint16_t>(checkRange(v, 0, UINT16_MAX, rtl::varWord)));
            break;
        }
        case mdtInt32: {
            int64_t v;
            // Integers are taken as they are. Floats round to nearest; the ±0.5 bounds admit
            // values that round into range, such as 2147483647.4, and checkRange catches the rest.
            // Strings are parsed as integers.
            if (IsIntegerVariant(vt)) {
                v = Value.AsInt64();
            } else if (vt == rtl::varSingle || vt == rtl::varDouble || vt == rtl::varCurrency) {
                double d = Value.AsDouble();
                if (!std::isfinite(d) || d < -2147483648.5 || d > 2147483647.5) RangeError(Value, rtl::varInteger);
                v = std::llrint(d);
            } else if (vt == rtl::varString || vt == rtl::varOleStr) {
                v = rtl::StrToInt(Value.AsAnsiString());
            } else {
                CannotConvert();
            }
            Store<int32_t>(slot, static_cast<int32_t>(checkRange(v, INT32_MIN, INT32_MAX, rtl::varInteger)));
            break;
        }
        case mdtInt64:
            // Int64 and UInt32 fields accept only their exact variant kind; no other integer kind
            // is widened into them.
            if (vt != rtl::varInt64) CannotConvert();
            Store<int64_t>(slot, Value.AsInt64());
            break;
        case mdtUInt32:
            if (vt != rtl::varLongWord) CannotConvert();
            Store<uint32_t>(slot, static_cast<uint32_t>(Value.AsInt64()));
            break;
        default: CannotConvert();
    }
}

// Floats round to the field's scale unless the caller keeps the value as given.
void PutFloat(const TFieldDesc* field, uint8_t* slot, const Variant& Value, bool NoRound) {
    const rtl::TVarType vt = Value.VType();
    auto roundScale = [&](double v) {
        if (!NoRound && field->Scale > 0 && std::isfinite(v))
            v = rtl::StrToFloat(rtl::FloatToStrF(v, rtl::ffFixed, 18, field->Scale));
        return v;
    };
    double d;
    // Integer variants are already whole and skip scale rounding. Float and string values are
    // rounded to the field's scale.
    if (IsIntegerVariant(vt))
        d = static_cast<double>(Value.AsInt64());
    else if (vt == rtl::varSingle || vt == rtl::varDouble || vt == rtl::varCurrency)
        d = roundScale(Value.AsDouble());
    else if (vt == rtl::varString || vt == rtl::varOleStr)
        d = roundScale(rtl::StrToFloat(Value.AsAnsiString()));
    else
        CannotConvert();
    Store<double>(slot, d);
}

// Text kept in the record itself: cut at the slot's room and at an embedded terminator.
void PutInlineText(const TFieldDesc* field, uint8_t* slot, const Variant& Value) {
    if (field->DataType == mdtWideString) {
        WideString s = Value.AsWideString();
        // The room is Size / 2 - 1 characters plus a terminator, so Size 8 holds 3 characters. The
        // copy also stops at any zero inside the variant's text.
        size_t max = field->Size > 2 ? static_cast<size_t>(field->Size / 2 - 1) : 0;
        size_t n = std::min(WideLen(s.c_str()), max);
        std::memcpy(slot, s.data(), n * 2);
        Store<char16_t>(slot + n * 2, 0);
        return;
    }
    AnsiString s = Value.AsAnsiString();
    size_t max = field->Size > 0 ? static_cast<size_t>(field->Size - 1) : 0;
    // ANSI text, including a GUID's, takes at most Size - 1 characters and stops at an embedded
    // zero.
    size_t n = std::min(strnlen(s.c_str(), s.size()), max);
    std::memcpy(slot, s.data(), n);
    slot[n] = 0;
}

// Bytes kept in the record itself; a value of the wrong size is the caller's fault.
void PutInlineBytes(const TFieldDesc* field, uint8_t* slot, const Variant& Value) {
    // Only byte-array variants are accepted; any other kind is an assertion failure.
    if (!Value.IsByteArray()) rtl::AssertFail(SInvalidVType, MemDataUnit, __LINE__);
    const TBytes* b = Value.BytesData();
    if (field->DataType == mdtBytes) {
        // Fixed bytes need exactly Length bytes; a shorter or longer array is an assertion
        // failure.
        if (!b || b->size() != field->Length) rtl::AssertFail(SInvalidDataSize, MemDataUnit, __LINE__);
        if (!b->empty()) std::memcpy(slot, b->data(), b->size());
        return;
    }
    size_t n = b ? b->size() : 0;
    // VarBytes takes up to Length bytes, behind a 16-bit count word.
    if (n > field->Length) rtl::AssertFail(SInvalidDataSize, MemDataUnit, __LINE__);
    Store<uint16_t>(slot, static_cast<uint16_t>(n));
    if (n) std::memcpy(slot + 2, b->data(), n);
}

// Values kept on the string heap: the old buffer goes before the new one is made, and the slot
// never points at a freed buffer in between.
void PutHeapValue(TStringHeap& Heap, const TFieldDesc* field, uint8_t* slot, const Variant& Value) {
    switch (field->DataType) {
        case mdtExtString: {
            AnsiString s = Value.AsAnsiString();
            Heap.DisposeBuf(Load<void*>(slot));
            Store<const void*>(slot, nullptr);
            // The stored heap text ends at the first zero of the variant's text.
            Store<const void*>(slot, Heap.AllocStr(s.c_str(), false, static_cast<int>(strnlen(s.c_str(), s.size()))));
            break;
        }
        case mdtExtWideString: {
            WideString s = Value.AsWideString();
            Heap.DisposeBuf(Load<void*>(slot));
            Store<const void*>(slot, nullptr);
            Store<const void*>(slot, Heap.AllocWideStr(s.c_str(), false, static_cast<int>(WideLen(s.c_str()))));
            break;
        }
        case mdtExtVarBytes: {
            if (!Value.IsByteArray()) rtl::AssertFail(SInvalidVType, MemDataUnit, __LINE__);
            const TBytes* b = Value.BytesData();
            size_t n = b ? b->size() : 0;
            // The count word is 16 bits, so more than 65535 bytes are refused, as is anything
            // beyond a positive Length.
            if (n > UINT16_MAX || (field->Length > 0 && n > field->Length))
                rtl::AssertFail(SInvalidDataSize, MemDataUnit, __LINE__);
            Heap.DisposeBuf(Load<void*>(slot));
            Store<const void*>(slot, nullptr);
            auto* buf = static_cast<uint8_t*>(Heap.AllocBuf(static_cast<int>(n) + 2));
            Store<uint16_t>(buf, static_cast<uint16_t>(n));
            if (n) std::memcpy(buf + 2, b->data(), n);
            Store<const void*>(slot, buf);
            break;
        }
        default: CannotConvert();
    }
}

}  // namespace

// Writes Value into the field's place in the record: null or empty clears it; numbers, dates, texts
// and blobs are converted to the field's type (an inline text ends at the field's size or its first
// NUL). NoRound keeps a float's digits past the field's scale.
void TData::PutFieldAsVariant(int FieldNo, void* RecBuf, const Variant& Value, bool NoRound) {
    TFieldDesc* field = FieldOf(FieldNo);
    // Null and Empty variants both mark the field null; for a blob that also clears it.
    if (Value.IsNull() || Value.IsEmpty()) {
        SetNull(FieldNo, RecBuf, true);
        return;
    }
    if (field->HasParent()) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    uint8_t* slot = Slot(RecBuf, field);
    const rtl::TVarType vt = Value.VType();
    // Each type goes to its writer. Every write that returns normally clears the null flag at the
    // end, even for an empty string, unlike PutField.
    switch (field->DataType) {
        case mdtString:
        case mdtGuid:
        case mdtWideString: PutInlineText(field, slot, Value); break;
        case mdtInt8:
        case mdtUInt8:
        case mdtInt16:
        case mdtUInt16:
        case mdtInt32:
        case mdtInt64:
        case mdtUInt32: PutInteger(field, slot, Value); break;
        case mdtFloat:
        case mdtCurrency: PutFloat(field, slot, Value, NoRound); break;
        case mdtDate:
        case mdtTime:
        // The slot keeps the variant's TDateTime double as given; a time's date part and a date's
        // time part are not cut off.
        case mdtDateTime: Store<double>(slot, Value.AsDouble()); break;
        case mdtBoolean:
            // Booleans accept only a boolean variant, so the integer 1 is refused.
            if (vt != rtl::varBoolean) CannotConvert();
            Store<uint16_t>(slot, Value.AsBoolean() ? 1 : 0);
            break;
        // The blob must already exist in the record; GetBlob asserts otherwise.
        case mdtBlob:
        case mdtMemo:
            // Text held by the variant is written from where it is.
            if (vt == rtl::varString)
                GetBlob(FieldNo, RecBuf)->SetAsAnsiString(Value.StrRef());
            else
                GetBlob(FieldNo, RecBuf)->SetAsAnsiString(Value.AsAnsiString());
            break;
        case mdtWideMemo: GetBlob(FieldNo, RecBuf)->SetAsWideString(Value.AsWideString()); break;
        case mdtVariant: PutFieldData(field, slot, &Value); break;
        case mdtExtString:
        case mdtExtWideString:
        case mdtExtVarBytes: PutHeapValue(FStringHeap, field, slot, Value); break;
        case mdtBytes:
        case mdtVarBytes: PutInlineBytes(field, slot, Value); break;
        // The BCD slot holds the scaled 64-bit currency value.
        case mdtBCD: Store<int64_t>(slot, Value.AsCurrency().Value); break;
        case mdtFmtBCD: {
            // FmtBCD goes through the variant's text form.
            rtl::TBcd bcd = rtl::StrToBcd(Value.AsAnsiString());
            std::memcpy(slot, &bcd, sizeof bcd);
            break;
        }
        case mdtSQLTimeStamp: {
            rtl::TSQLTimeStamp ts = Value.AsSQLTimeStamp();
            std::memcpy(slot, &ts, sizeof ts);
            break;
        }
        default: CannotConvert();
    }
    *NullFlag(RecBuf, FieldNo) = 0;
}

// ---------------------------------------------------------------------------------------------
// Record buffers and complex fields
// ---------------------------------------------------------------------------------------------

void* TData::AllocRecBuf() const {
    // The record area and the calculated area are allocated together, all zeros. Release the
    // buffer with FreeRecBuf, which matches the array new.
    auto* p = new uint8_t[static_cast<size_t>(FRecordSize + FCalcRecordSize)];
    std::memset(p, 0, static_cast<size_t>(FRecordSize + FCalcRecordSize));
    return p;
}

void TData::FreeRecBuf(void* RecBuf) const { delete[] static_cast<uint8_t*>(RecBuf); }

void TData::InitRecord(void* RecBuf) {
    // Zeroing only matters when slots hold pointers, so that none is taken for an object. The
    // calculated area is left as it is.
    if (FHasComplexFields) std::memset(RecBuf, 0, static_cast<size_t>(FRecordSize));
    // Every field starts null.
    for (int i = 1; i <= FFields.Count(); ++i) *NullFlag(RecBuf, i) = 1;
}

void TData::CreateComplexField(void* RecBuf, int Index, bool WithBlob) {
    // Index is zero-based, as stored in FComplexSlots.
    TFieldDesc* field = FFields[Index];
    if (!IsRecordSlot(field)) return;
    uint8_t* slot = Slot(RecBuf, field);
    TMemDataType t = field->DataType;
    if (IsBlobFieldType(t)) {
        if (WithBlob) {
            // A blob is made only when asked, Unicode for wide memos and ANSI otherwise, with
            // rollback on from the start.
            TBlob* blob = TCompressedBlob::CreateFilled(t == mdtWideMemo, nullptr, 0, FNewBlobPool);
            blob->EnableRollback();
            WritePtr(slot, blob);
        }
    } else if (t == mdtVariant) {
        // A fresh variant object, which GetFieldData later reads as empty.
        WritePtr(slot, CreateSharedObject<TVariantObject>());
    } else if (t == mdtExtString || t == mdtExtVarBytes || t == mdtExtWideString) {
        // Heap strings start as null pointers, which read as empty.
        WritePtr(slot, nullptr);
    }
}

void TData::CreateComplexFields(void* RecBuf, bool WithBlob) {
    for (const TComplexSlot& c : FComplexSlots) CreateComplexField(RecBuf, c.Index, WithBlob);
}

void TData::FreeComplexFields(void* RecBuf, bool WithBlob) {
    for (const TComplexSlot& c : FComplexSlots) {
        // Complex fields without a record slot hold nothing to free.
        if (!c.RecordSlot) continue;
        const TFieldDesc* f = FFields[c.Index];
        TMemDataType t = f->DataType;
        uint8_t* slot = Slot(RecBuf, f);
        // Blobs are released only with WithBlob; variants always are. ExchangeSlotRef nulls the
        // slot as it gives up the reference.
        if ((c.Blob && WithBlob) || t == mdtVariant) {
            ExchangeSlotRef<TSharedObject>(slot, nullptr);
        } else if (t == mdtExtString || t == mdtExtVarBytes || t == mdtExtWideString) {
            // An emptied heap has already taken every buffer back.
            if (!FStringHeap.Empty()) {
                // The slot is nulled before its buffer is disposed.
                if (void* buf = ReadPtr(slot)) {
                    WritePtr(slot, nullptr);
                    FStringHeap.DisposeBuf(buf);
                }
            }
        }
    }
}

void TData::CopyComplexFields(const void* Source, void* Dest, bool WithBlob) {
    // Copying blobs is not supported; callers must pass false.
    if (WithBlob) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    // Dest gets its own heap copies, so two records never share a string buffer, and its variant
    // object takes the value. Dest's heap slots should be empty beforehand, as after
    // CreateComplexFields, since old pointers are overwritten.
    for (const auto& f : FFields) {
        if (!IsRecordSlot(f.get())) continue;
        const uint8_t* src = Slot(Source, f.get());
        uint8_t* dst = Slot(Dest, f.get());
        switch (f->DataType) {
            case mdtVariant: {
                auto* s = static_cast<TVariantObject*>(ReadPtr(src));
                auto* d = static_cast<TVariantObject*>(ReadPtr(dst));
                if (!d) {
                    d = CreateSharedObject<TVariantObject>();
                    WritePtr(dst, d);
                }
                d->Value = s ? s->Value : Variant();
                break;
            }
            case mdtExtString: {
                auto* s = static_cast<const char*>(ReadPtr(src));
                WritePtr(dst, s ? FStringHeap.AllocStr(s) : nullptr);
                break;
            }
            case mdtExtWideString: {
                auto* s = static_cast<const char16_t*>(ReadPtr(src));
                WritePtr(dst, s ? FStringHeap.AllocWideStr(s) : nullptr);
                break;
            }
            case mdtExtVarBytes: {
                auto* s = static_cast<const uint8_t*>(ReadPtr(src));
                if (!s) {
                    WritePtr(dst, nullptr);
                } else {
                    // The count word plus the counted bytes are copied as one block.
                    uint16_t len = Load<uint16_t>(s);
                    void* d = FStringHeap.AllocBuf(len + 2);
                    std::memcpy(d, s, static_cast<size_t>(len) + 2);
                    WritePtr(dst, d);
                }
                break;
            }
            default: break;
        }
    }
}

void TData::AddRefComplexFields(void* RecBuf) {
    for (const auto& f : FFields) {
        if (!IsRecordSlot(f.get())) continue;
        TMemDataType t = f->DataType;
        uint8_t* slot = Slot(RecBuf, f.get());
        // Every blob and variant slot must hold an object; a null slot is an assertion failure
        // naming the field.
        if (IsBlobFieldType(t) || t == mdtVariant) {
            auto* obj = static_cast<TSharedObject*>(ReadPtr(slot));
            if (!obj)
                rtl::AssertFail(AnsiString(SSharedObjectFor) + rtl::WideToAnsi(f->Name) + SSharedObjectNil, MemDataUnit,
                                __LINE__);
            obj->AddRef();
        } else if (t == mdtExtString || t == mdtExtVarBytes || t == mdtExtWideString) {
            // Heap buffers are counted rather than copied, so two records can share them.
            if (void* buf = ReadPtr(slot)) FStringHeap.AddRefStr(buf);
        }
    }
}

void TData::CancelRecord(void* RecBuf) {
    // Each blob in the record first drops its uncommitted changes.
    if (FHasBlobFields) {
        for (const auto& f : FFields)
            if (IsBlobFieldType(f->DataType) && IsRecordSlot(f.get()))
                if (auto* blob = static_cast<TBlob*>(ReadPtr(Slot(RecBuf, f.get())))) blob->Cancel();
    }
    // Heap strings and variants are then released; blobs stay, since WithBlob is false.
    FreeComplexFields(RecBuf, false);
}

void TData::GetCurrentRecord(void* RecBuf) { GetRecord(RecBuf); }

void TData::EditRecord(void* RecBuf) {
    // A scratch record filled from the current one; unique_ptr releases it with delete[], matching
    // AllocRecBuf.
    std::unique_ptr<uint8_t[]> temp(static_cast<uint8_t*>(AllocRecBuf()));
    GetCurrentRecord(temp.get());
    // Gives the scratch record its own variant objects and null heap slots. Its blob pointers
    // stay, because WithBlob is false.
    CreateComplexFields(temp.get(), false);
    try {
        CopyComplexFields(RecBuf, temp.get(), false);
        // Any failure releases what the scratch record got before the throw is passed on.
        PutRecord(temp.get());
    } catch (...) {
        FreeComplexFields(temp.get(), false);
        throw;
    }
}

void TData::PostRecord(void* RecBuf) {
    // The current record is captured before the update, so the values it replaces can be released
    // afterwards.
    std::unique_ptr<uint8_t[]> old(static_cast<uint8_t*>(AllocRecBuf()));
    GetCurrentRecord(old.get());
    // Only after the update succeeds are the blobs' changes committed.
    UpdateRecord(RecBuf);
    if (FHasBlobFields) {
        for (const auto& f : FFields)
            if (IsBlobFieldType(f->DataType) && IsRecordSlot(f.get()))
                if (auto* blob = static_cast<TBlob*>(ReadPtr(Slot(RecBuf, f.get())))) blob->Commit();
    }
    // Releases the heap strings and variants of the replaced values; their blobs stay.
    FreeComplexFields(old.get(), false);
}

// Any of the four filter kinds counts as a filter.
bool TData::HasFilter() const { return FilterFunc || FFilterExpression || FilterMDFunc || FTextFilterFunc; }

void TData::SetTextFilter(int FieldNo, TTextFilterFunc Func) {
    // A FieldNo below 1 or an empty function removes the text filter.
    if (FieldNo < 1 || !Func) {
        FTextFilterField = 0;
        FTextFilterFunc = nullptr;
        return;
    }
    // Only for its range assertion, which fires before anything changes.
    FieldOf(FieldNo);
    FTextFilterField = FieldNo;
    FTextFilterFunc = std::move(Func);
    // The reset place is found afresh by TextFilterAccepts on first use.
    FTextFilterPlace = {};
}

bool TData::TextFilterAccepts(const void* RecBuf) {
    std::string_view text;
    bool isNull = false;
    // The place is found again after a change of layout; a text it cannot show (line breaks to
    // convert, not a single-byte string) is read the long way.
    if (PlacedText(FTextFilterPlace, RecBuf, text, isNull) ||
        (FTextFilterPlace.Layout != FLayout && TextPlace(FTextFilterField, FTextFilterPlace) &&
         PlacedText(FTextFilterPlace, RecBuf, text, isNull)))
        return FTextFilterFunc(text, isNull);
    // The long way goes through the variant value. A null gives an empty text with the null flag,
    // and anything else gives its ANSI text.
    rtl::Variant value;
    GetFieldValue(FTextFilterField, RecBuf, value);
    if (value.IsNull()) return FTextFilterFunc({}, true);
    const AnsiString whole = value.AsAnsiString();
    return FTextFilterFunc(whole, false);
}

void TData::SetCachedUpdates(bool Value) {
    // Turning cached updates off first cancels the pending ones.
    if (FCachedUpdates == Value) return;
    if (!Value) CancelUpdates();
    FCachedUpdates = Value;
    // With caching on, unmodified, modified and inserted records are visible.
    if (Value) SetVisibleStatuses(StatusBit(isUnmodified) | StatusBit(isModified) | StatusBit(isInserted));
}

void TData::SetFilterText(const AnsiString& Value) {
    if (Value == FFilterText) return;
    // An open store parses first, so a bad text throws before FFilterText changes. A closed one is
    // parsed when Open runs.
    if (FActive) ParseFilter(Value);
    FFilterText = Value;
}

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

void TData::DoInsertRecordEvent(void* RecBuf) {
    // Each event helper calls its handler only when one is assigned.
    if (InsertRecordEvent) InsertRecordEvent(RecBuf);
}
void TData::DoDeleteRecordEvent() {
    if (DeleteRecordEvent) DeleteRecordEvent();
}
void TData::DoUpdateRecordEvent(void* RecBuf) {
    if (UpdateRecordEvent) UpdateRecordEvent(RecBuf);
}
void TData::DoAfterRevertEvent() {
    if (AfterRevertEvent) AfterRevertEvent();
}
void TData::DoAfterApplyEvent() {
    if (AfterApplyEvent) AfterApplyEvent();
}
void TData::DoBeforeCancelUpdatesEvent() {
    if (BeforeCancelUpdatesEvent) BeforeCancelUpdatesEvent();
}
void TData::DoApplyRecordEvent(uint8_t UpdateKind, uint8_t& Action, bool LastItem) {
    // Action is passed by reference, so the handler can change what happens to the update.
    if (ApplyRecordEvent) ApplyRecordEvent(UpdateKind, Action, LastItem);
}

void TData::BeginBusyWait() {
    if (BeginBusyWaitProc) BeginBusyWaitProc();
}
void TData::EndBusyWait() {
    if (EndBusyWaitProc) EndBusyWaitProc();
}
AnsiString TData::HostApplicationTitle() {
    return HostApplicationTitleProc ? HostApplicationTitleProc() : AnsiString();
}

// ---------------------------------------------------------------------------------------------
// Navigation and bookmarks of the base
// ---------------------------------------------------------------------------------------------

void TData::SetToBegin() {
    // At the start, before the first record: Bof is set and Eof is cleared.
    FBof = true;
    FEof = false;
}

void TData::SetToEnd() {
    FEof = true;
    FBof = false;
}

// The base bookmark is the record number; -1 means none.
void TData::GetBookmark(TRecBookmark& Bookmark) { Bookmark.Order = GetRecordNo(); }

void TData::SetToBookmark(const TRecBookmark& Bookmark) {
    // A bookmark of -1 leaves the position unchanged.
    if (Bookmark.Order != -1) SetRecordNo(Bookmark.Order);
}

bool TData::BookmarkValid(const TRecBookmark* Bookmark) { return Bookmark && Bookmark->Order != -1; }

// Two null bookmarks are equal, and a null one sorts after any real one; otherwise records are
// ordered by their numbers.
int TData::CompareBookmarks(const TRecBookmark* Bookmark1, const TRecBookmark* Bookmark2) {
    if (!Bookmark1 && !Bookmark2) return 0;
    if (!Bookmark1) return 1;
    if (!Bookmark2) return -1;
    if (Bookmark1->Order < Bookmark2->Order) return -1;
    return Bookmark1->Order > Bookmark2->Order ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Blobs
// ---------------------------------------------------------------------------------------------

TSharedObject* TData::GetSharedObject(int FieldNo, const void* RecBuf) {
    TFieldDesc* field = FieldOf(FieldNo);
    // Fields without a record slot have no shared object and give null.
    if (!IsRecordSlot(field)) return nullptr;
    return static_cast<TSharedObject*>(ReadPtr(Slot(RecBuf, field)));
}

TBlob* TData::GetBlob(int FieldNo, const void* RecBuf) {
    TFieldDesc* field = FieldOf(FieldNo);
    // A non-blob field throws an ordinary exception. A blob field whose object is missing is an
    // assertion failure naming the field and its number.
    if (!IsBlobFieldType(field->DataType)) throw rtl::Exception(SFieldNotBlob);
    auto* blob = IsRecordSlot(field) ? static_cast<TBlob*>(ReadPtr(Slot(RecBuf, field))) : nullptr;
    if (!blob)
        rtl::AssertFail(AnsiString(SObjectForField) + rtl::WideToAnsi(field->Name) + "(" + std::to_string(FieldNo) +
                            SObjectForFieldNil,
                        MemDataUnit, __LINE__);
    return blob;
}

void TData::SetBlob(int FieldNo, void* RecBuf, TBlob* Blob) {
    TFieldDesc* field = FieldOf(FieldNo);
    if (!IsBlobFieldType(field->DataType)) throw rtl::Exception(SFieldNotBlob);
    // Only the pointer is written; the null flag is left as it is.
    WritePtr(Slot(RecBuf, field), Blob);
}

int64_t TData::ReadBlob(int FieldNo, const void* RecBuf, bool AsUnicode, bool FromRollback, void* Dest, int64_t Count,
                        int64_t Position) {
    TBlob* blob = GetBlob(FieldNo, RecBuf);
    TRollbackView view(blob, FromRollback);
    // Position and Count are bytes in the caller's encoding, and Count 0 means to the end. With
    // matching encodings the blob is read directly.
    if (AsUnicode == blob->IsUnicode()) return blob->Read(Position, Count, Dest);
    if (AsUnicode) {
        // UTF-16 bytes of ANSI contents: one character per byte.
        int64_t size = blob->GetSize();
        // ANSI contents read as UTF-16: for example, Position 10 and Count 8 on a 20-byte blob
        // read 4 bytes from byte 5 and return 8 widened bytes.
        int64_t pos = Position / 2;
        if (pos > size) return 0;
        int64_t cnt = Count == 0 ? size - pos : std::min<int64_t>(Count / 2, size - pos);
        AnsiString a(static_cast<size_t>(cnt), '\0');
        cnt = blob->Read(pos, cnt, a.data());
        a.resize(static_cast<size_t>(cnt));
        WideString w = rtl::AnsiToWide(a);
        std::memcpy(Dest, w.data(), w.size() * 2);
        return static_cast<int64_t>(w.size() * 2);
    }
    int64_t size = blob->GetSize();
    // UTF-16 contents read as ANSI: for example, Position 3 and Count 4 read bytes 6 to 13 of the
    // blob, which are 4 characters, and return their narrowed bytes.
    int64_t pos = Position * 2;
    if (pos > size) return 0;
    int64_t cnt = Count == 0 ? size - pos : std::min<int64_t>(Count * 2, size - pos);
    WideString w(static_cast<size_t>(cnt / 2), u'\0');
    cnt = blob->Read(pos, (cnt / 2) * 2, w.data());
    w.resize(static_cast<size_t>(cnt / 2));
    AnsiString a = rtl::WideToAnsi(w);
    std::memcpy(Dest, a.data(), a.size());
    return static_cast<int64_t>(a.size());
}

void TData::WriteBlob(int FieldNo, void* RecBuf, bool AsUnicode, const void* Source, int64_t Count, int64_t Position) {
    TBlob* blob = GetBlob(FieldNo, RecBuf);
    // Rollback is enabled before changing the blob, so the change can be cancelled or committed
    // later.
    blob->EnableRollback();
    if (AsUnicode == blob->IsUnicode()) {
        blob->Write(Position, Count, Source);
    } else if (AsUnicode) {
        // Positions are converted like reads: a UTF-16 byte offset is halved for ANSI contents,
        // and an ANSI offset is doubled for UTF-16 contents.
        AnsiString a =
            rtl::WideToAnsi(std::u16string_view(static_cast<const char16_t*>(Source), static_cast<size_t>(Count / 2)));
        blob->Write(Position / 2, static_cast<int64_t>(a.size()), a.data());
    } else {
        WideString w = rtl::AnsiToWide(std::string_view(static_cast<const char*>(Source), static_cast<size_t>(Count)));
        blob->Write(Position * 2, static_cast<int64_t>(w.size() * 2), w.data());
    }
    *NullFlag(RecBuf, FieldNo) = 0;
}

void TData::TruncateBlob(int FieldNo, void* RecBuf, bool AsUnicode, int64_t Size) {
    TBlob* blob = GetBlob(FieldNo, RecBuf);
    blob->EnableRollback();
    int64_t own = Size;
    // The size is converted to the blob's units. For example, 5 ANSI characters on a UTF-16 blob
    // become 10 bytes. A size of 0 also marks the field null.
    if (AsUnicode != blob->IsUnicode()) own = AsUnicode ? Size / 2 : Size * 2;
    blob->Truncate(own);
    if (Size == 0) *NullFlag(RecBuf, FieldNo) = 1;
}

int64_t TData::GetBlobSize(int FieldNo, const void* RecBuf, bool AsUnicode, bool FromRollback) {
    // A null field has size 0 without touching its blob.
    if (GetNull(FieldNo, RecBuf)) return 0;
    TBlob* blob = GetBlob(FieldNo, RecBuf);
    TRollbackView view(blob, FromRollback);
    if (AsUnicode == blob->IsUnicode()) return blob->GetSize();
    return AsUnicode ? blob->GetSizeAsUnicode() : blob->GetSizeAsAnsi();
}

// The null flag is cleared even for a size of 0.
void TData::SetBlobSize(int FieldNo, void* RecBuf, bool AsUnicode, bool FromRollback, int64_t Size) {
    TBlob* blob = GetBlob(FieldNo, RecBuf);
    TRollbackView view(blob, FromRollback);
    *NullFlag(RecBuf, FieldNo) = 0;
    if (AsUnicode == blob->IsUnicode()) {
        blob->SetSize(Size);
        return;
    }
    int64_t current = AsUnicode ? blob->GetSizeAsUnicode() : blob->GetSizeAsAnsi();
    int64_t own = blob->GetSize();
    // Growth adds the difference in the blob's own units; shrinking converts the requested size.
    // For example, a 20-byte UTF-16 blob whose ANSI size is 10, asked for 15 ANSI, becomes 30
    // bytes.
    if (Size > current)
        blob->SetSize(own + (AsUnicode ? (Size - current) / 2 : (Size - current) * 2));
    else
        blob->SetSize(AsUnicode ? Size / 2 : Size * 2);
}

}  // namespace store
