// Comparison of a key value with a record's field under the value match options: the common
// ground of local sorting, Locate and Lookup and the local master/detail filter.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/store/DAConsts.h"
#include "data/store/MemData_Internal.h"
#include "data/store/MemData_Store.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/SqlTimSt.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

using namespace internal;

namespace {

// Reads the pointer kept in a slot; the Ext string, Ext bytes, variant and blob fields store a
// pointer there rather than their data.
const void* LoadPtr(const void* p) noexcept { return Load<const void*>(p); }

// Three-way result built from operator< alone, so any type with a less-than works; for example
// Cmp(3, 5) is -1, Cmp(5, 5) is 0 and Cmp(7, 5) is 1.
template <class T>
int Cmp(T a, T b) noexcept {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// memcmp and compare may return any magnitude; callers expect exactly -1, 0 or 1.
int Sign(int r) noexcept { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// Leading 16-bit length and the bytes after it.
std::string_view LengthPrefixed(const void* p) noexcept {
    // A null pointer means no data and yields an empty view, so an absent Ext bytes value compares
    // like zero bytes.
    if (!p) return {};
    // The view starts after the two length bytes; a prefix of 3 covers the bytes at p+2 through
    // p+4.
    const uint16_t n = Load<uint16_t>(p);
    return {static_cast<const char*>(p) + 2, n};
}

// Key against field bytes, with key-first negative. Substring gives 0 if the key occurs anywhere,
// else 1, and an empty key occurs everywhere. Partial key compares only the key's length, so the
// field must be at least that long. Otherwise the common prefix decides and then the shorter side
// sorts first: "ab" against "abc" gives a prefix result of 0 and then Cmp(2, 3) = -1.
int CompareBytes(std::string_view Key, std::string_view Field, TValueMatchOptions Options) {
    const size_t k = Key.size(), n = Field.size();
    if (Options & voSubstring) {
        if (k > n) return 1;
        return Field.find(Key) != std::string_view::npos ? 0 : 1;
    }
    if (Options & voPartialKey) {
        if (n < k) return 1;
        return Sign(std::memcmp(Key.data(), Field.data(), k));
    }
    // memcmp is called only when both sides have bytes; an empty view may carry a null data
    // pointer.
    const int r = k && n ? std::memcmp(Key.data(), Field.data(), std::min(k, n)) : 0;
    if (r != 0) return Sign(r);
    return Cmp(k, n);
}

// The first part that differs decides, from the year down to the fractions.
int CompareTimeStamps(const rtl::TSQLTimeStamp& a, const rtl::TSQLTimeStamp& b) noexcept {
    if (int r = Cmp(a.Year, b.Year)) return r;
    if (int r = Cmp(a.Month, b.Month)) return r;
    if (int r = Cmp(a.Day, b.Day)) return r;
    if (int r = Cmp(a.Hour, b.Hour)) return r;
    if (int r = Cmp(a.Minute, b.Minute)) return r;
    if (int r = Cmp(a.Second, b.Second)) return r;
    return Cmp(a.Fractions, b.Fractions);
}

// Lets two variants of different numeric types be compared by value instead of by type code (see
// CompareFieldValue's variant case).
bool IsNumericVarType(rtl::TVarType t) noexcept {
    switch (t) {
        case rtl::varSmallint:
        case rtl::varInteger:
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varCurrency:
        case rtl::varDecimal:
        case rtl::varShortInt:
        case rtl::varByte:
        case rtl::varWord:
        case rtl::varLongWord:
        case rtl::varInt64:
        case rtl::varUInt64:
        case rtl::varFMTBcd: return true;
        default: return false;
    }
}

// Any relationship other than less, greater or equal counts as 1, so a key that cannot be ordered
// against the value never reads as a match.
int RelToInt(rtl::TVariantRelationship r) noexcept {
    return r == rtl::vrLessThan ? -1 : (r == rtl::vrGreaterThan ? 1 : (r == rtl::vrEqual ? 0 : 1));
}

[[noreturn]] void CannotConvert() { throw rtl::EConvertError(SCannotConvertType); }

// A key of the form a key search makes (TMemDataSet::ConvertKeyValue) as a variant.
rtl::Variant KeyVariant(const void* Key, TMemDataType Type) {
    // Turns a key from its stored binary form into a variant for the converted-field comparison;
    // each type is read with the width the key was written in.
    switch (Type) {
        case mdtString:
        // String and GUID keys are zero-terminated narrow text.
        case mdtGuid: return rtl::Variant(AnsiString(static_cast<const char*>(Key)));
        case mdtWideString: return rtl::Variant(WideFromPtr(Key));
        // Narrow integer keys are written 32 bits wide.
        case mdtInt8:
        case mdtInt16:
        case mdtInt32:
        case mdtUInt8:
        case mdtUInt16: return rtl::Variant(Load<int32_t>(Key));
        case mdtUInt32: return rtl::Variant(Load<uint32_t>(Key));
        // The cast picks the 64-bit Variant constructor.
        case mdtInt64: return rtl::Variant(static_cast<long long>(Load<int64_t>(Key)));
        case mdtBoolean: return rtl::Variant(Load<uint8_t>(Key) != 0);
        case mdtFloat:
        case mdtCurrency:
        // Currency and BCD keys are carried as doubles, the same form GetMatchValue produces for
        // BCD.
        case mdtBCD: return rtl::Variant(Load<double>(Key));
        case mdtDate:
        case mdtTime:
        // Dates are stored as doubles; FromDate makes the variant date-typed so it compares as a
        // date, not as a plain number.
        case mdtDateTime: return rtl::Variant::FromDate(Load<double>(Key));
        case mdtFmtBCD: return rtl::Variant(Load<rtl::TBcd>(Key));
        // Types with no key form throw EConvertError.
        default: CannotConvert();
    }
}

}  // namespace

namespace {
// Set while two records are compared in their stored form (CompareRecordField): the comparison
// then reads a converted field as stored, not as its reader sees it.
thread_local int tStoredForm = 0;
}  // namespace

// When either side is text, both are compared as text under the match options, so partial and
// substring matching still apply; wide text is used if either side is an OLE string, else ANSI.
// For example key 5 against value "5" becomes "5" against "5" and gives 0. Other pairs go to the
// variant value comparison.
int TMemData::CompareComparedValues(const rtl::Variant& Key, const rtl::Variant& Value, TValueMatchOptions Options) {
    if (rtl::VarIsStr(Key) || rtl::VarIsStr(Value)) {
        if (Key.VType() == rtl::varOleStr || Value.VType() == rtl::varOleStr)
            return MatchWideStr(rtl::VarToWideStr(Key), rtl::VarToWideStr(Value), Options);
        return MatchAnsiStr(rtl::VarToStr(Key), rtl::VarToStr(Value), Options);
    }
    return RelToInt(rtl::VarCompareValue(Key, Value));
}

// ---------------------------------------------------------------------------------------------
// Text comparisons
// ---------------------------------------------------------------------------------------------

int TMemData::CompareAnsiPChar(const char* S1, const char* S2, TValueMatchOptions Options) {
    // A null pointer counts as empty text, so null and "" compare equal.
    return CompareAnsiStr(S1 ? std::string_view(S1) : std::string_view(),
                          S2 ? std::string_view(S2) : std::string_view(), Options);
}

int TMemData::CompareAnsiStr(std::string_view S1, std::string_view S2, TValueMatchOptions Options) {
    // voBinary wins over voCaseInsensitive: plain code-unit order, not the locale's collation.
    if (Options & voBinary) return Sign(S1.compare(S2));
    return Options & voCaseInsensitive ? rtl::AnsiCompareText(S1, S2) : rtl::AnsiCompareStr(S1, S2);
}

// Same rules as CompareAnsiStr, on 16-bit text.
int TMemData::CompareWideStr(std::u16string_view S1, std::u16string_view S2, TValueMatchOptions Options) {
    if (Options & voBinary) return Sign(S1.compare(S2));
    return Options & voCaseInsensitive ? rtl::WideCompareText(S1, S2) : rtl::WideCompareStr(S1, S2);
}

// Compares the key with the value's first Key.size() characters; substr clamps when the value is
// shorter.
int TMemData::CompareWidePrefix(std::u16string_view Key, std::u16string_view Value, TValueMatchOptions Options) {
    return CompareWideStr(Key, Value.substr(0, Key.size()), Options);
}

// Matches a key against a value under the options and returns 0 on a match. A substring search
// gives only 0 or 1, never -1, so it states match or no match, not an order.
int TMemData::MatchAnsiStr(std::string_view Key, std::string_view Value, TValueMatchOptions Options) {
    if (Options & voSubstring) {
        if (Options & voCaseInsensitive)
            return rtl::AnsiUpperCase(Value).find(rtl::AnsiUpperCase(Key)) != AnsiString::npos ? 0 : 1;
        return Value.find(Key) != std::string_view::npos ? 0 : 1;
    }
    if (Options & voPartialKey) {
        // An empty key takes the whole value as its length, so it equals only a value that also
        // compares equal to empty text.
        const size_t n = Key.empty() ? Value.size() : Key.size();
        // A value shorter than the key cannot start with it.
        if (Value.size() < n) return 1;
        return CompareAnsiStr(Key, Value.substr(0, n), Options);
    }
    return CompareAnsiStr(Key, Value, Options);
}

// The wide counterpart; with a partial key an empty key matches any value, since an empty prefix
// compares equal.
int TMemData::MatchWideStr(std::u16string_view Key, std::u16string_view Value, TValueMatchOptions Options) {
    if (Options & voSubstring) {
        if (Options & voCaseInsensitive)
            return rtl::WideUpperCase(Value).find(rtl::WideUpperCase(Key)) != WideString::npos ? 0 : 1;
        return Value.find(Key) != std::u16string_view::npos ? 0 : 1;
    }
    if (Options & voPartialKey) {
        if (Value.size() < Key.size()) return 1;
        return CompareWidePrefix(Key, Value, Options);
    }
    return CompareWideStr(Key, Value, Options);
}

// The choice is checked against the comparison itself once; a character that fails the check is
// left to it.
TPlainTextChars::TPlainTextChars() {
    // Candidates for byte-wise comparison: digits, ASCII letters, space, and the upper byte range
    // less two codes.
    std::vector<uint8_t> chars;
    for (int c = '0'; c <= '9'; ++c) chars.push_back(static_cast<uint8_t>(c));
    for (int c = 'A'; c <= 'Z'; ++c) chars.push_back(static_cast<uint8_t>(c));
    for (int c = 'a'; c <= 'z'; ++c) chars.push_back(static_cast<uint8_t>(c));
    chars.push_back(' ');
    // Cyrillic letters, less the short i, which is a letter plus a combining breve.
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xC9 && c != 0xE9) chars.push_back(static_cast<uint8_t>(c));
    for (uint8_t c : chars) {
        // Plain marks a byte whose exact equality agrees with the locale comparison; Fold holds
        // its uppercase form, used for the case-insensitive check in QuickTextEquality.
        Plain[c] = true;
        Fold[c] = static_cast<uint8_t>(rtl::AnsiUpperChar(static_cast<char>(c)));
    }
    auto text = [](uint8_t c) { return std::string(1, static_cast<char>(c)); };
    // Every pair of candidates is checked against the locale comparison itself: 125 candidates
    // give 7750 pairs, done once.
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint8_t a = chars[i];
        // A character the collation ignores, one comparing equal to empty text, cannot be judged
        // by bytes.
        if (rtl::AnsiCompareStr(text(a), "") == 0) Plain[a] = false;
        for (size_t j = i + 1; j < chars.size(); ++j) {
            const uint8_t b = chars[j];
            const bool sameCase = rtl::AnsiCompareStr(text(a), text(b)) == 0;
            const bool sameText = rtl::AnsiCompareText(text(a), text(b)) == 0;
            // Two distinct bytes that compare equal with case, or whose case-insensitive equality
            // disagrees with their Fold equality, both drop out; 'a' and 'A' have sameText true
            // and equal Fold, so both stay plain.
            if (sameCase || sameText != (Fold[a] == Fold[b])) Plain[a] = Plain[b] = false;
        }
    }
}

const TPlainTextChars& TMemData::PlainTextChars() {
    // Built on first use; C++ makes this static's initialisation run once even with several
    // threads.
    static const TPlainTextChars chars;
    return chars;
}

// Quick test of whether Key equals the zero-terminated Value limited to MaxLen: 1 means surely
// equal, 0 surely different, and -1 means the bytes alone cannot decide and the full comparison
// must be made.
int TMemData::QuickTextEquality(std::string_view Key, const char* Value, size_t MaxLen, bool CaseInsensitive) {
    const TPlainTextChars& t = PlainTextChars();
    auto u = [](char c) { return static_cast<uint8_t>(c); };
    // Value[i] is read only while i < MaxLen and no zero byte came before; the key has none.
    const size_t n = std::min(Key.size(), MaxLen);
    size_t i = 0;
    if (CaseInsensitive) {
        // Identical bytes always count as equal; differing bytes count only when both are plain
        // and fold to the same uppercase.
        while (i < n && (Key[i] == Value[i] ||
                         (t.Plain[u(Key[i])] && t.Plain[u(Value[i])] && t.Fold[u(Key[i])] == t.Fold[u(Value[i])])))
            ++i;
    } else {
        while (i < n && Key[i] == Value[i]) ++i;
    }
    const bool keyEnd = i == Key.size();
    // The value ends at MaxLen or at its first zero byte; the MaxLen test comes first, so
    // Value[MaxLen] is never read.
    const bool valueEnd = i == MaxLen || Value[i] == 0;
    // Key "ab" against Value "ab" followed by a zero stops with i = 2 on both ends and returns 1.
    if (keyEnd && valueEnd) return 1;
    // After a plain character (or at the start), a plain character against another one or
    // against the end parts the texts for good.
    if (i > 0 && !t.Plain[u(Key[i - 1])]) return -1;
    const bool keyPlain = keyEnd || t.Plain[u(Key[i])];
    const bool valuePlain = valueEnd || t.Plain[u(Value[i])];
    // Key "ab" against "abc": the key ends, 'b' before it is plain, 'c' is plain, so 0; had the
    // value held a non-plain byte at that position, the result would be -1.
    return keyPlain && valuePlain ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

const void* TData::GetMatchValue(const void* RecBuf, const TFieldDesc* Field, bool& IsNull, TMemDataType& ValueType,
                                 std::vector<uint8_t>& Scratch) {
    // Gives the key form of a field in a record, the form CompareFieldValue takes as its Value.
    // Types whose stored form differs are rebuilt in Scratch, so the returned pointer is valid
    // only while Scratch is unchanged and alive.
    IsNull = GetNull(Field->FieldNo, RecBuf);
    ValueType = Field->DataType;
    if (IsNull) return nullptr;
    const uint8_t* slot = Slot(RecBuf, Field);
    // The two trailing zero bytes terminate the copy both as narrow text (one zero) and as wide
    // text (one zero 16-bit unit).
    auto keep = [&Scratch](const void* p, size_t n) -> const void* {
        Scratch.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        Scratch.push_back(0);
        Scratch.push_back(0);
        return Scratch.data();
    };
    switch (Field->DataType) {
        case mdtExtString: {
            ValueType = mdtString;
            // The slot holds a pointer to text; a null pointer gives empty text, not a null key.
            const char* s = static_cast<const char*>(LoadPtr(slot));
            return keep(s ? s : "", s ? std::strlen(s) : 0);
        }
        case mdtExtWideString: {
            ValueType = mdtWideString;
            WideString s = WideFromPtr(LoadPtr(slot));
            // Wide text is copied as two bytes per character.
            return keep(s.data(), s.size() * 2);
        }
        case mdtBytes: {
            // Builds the 16-bit length prefix and bytes that LengthPrefixed reads; a fixed bytes
            // field always contributes its full Length.
            Scratch.resize(2 + Field->Length);
            const uint16_t n = Field->Length;
            std::memcpy(Scratch.data(), &n, 2);
            if (n) std::memcpy(Scratch.data() + 2, slot, n);
            return Scratch.data();
        }
        case mdtExtVarBytes: {
            // A null pointer in the slot gives a zero-length value.
            std::string_view b = LengthPrefixed(LoadPtr(slot));
            const uint16_t n = static_cast<uint16_t>(b.size());
            Scratch.resize(2 + b.size());
            std::memcpy(Scratch.data(), &n, 2);
            if (n) std::memcpy(Scratch.data() + 2, b.data(), n);
            return Scratch.data();
        }
        case mdtBCD: {
            // BCD is stored as an integer scaled by 10000; the key is its double, so 123456
            // becomes 12.3456, and CompareFieldValue scales it back.
            const double d = static_cast<double>(Load<int64_t>(slot)) / 10000.0;
            return keep(&d, sizeof d);
        }
        case mdtBoolean: {
            // A key is one byte; the slot's 16 bits are true whatever their non-zero value.
            const uint8_t b = Load<uint16_t>(slot) != 0 ? 1 : 0;
            return keep(&b, sizeof b);
        }
        case mdtVariant: {
            // The key of a variant field is the variant itself.
            auto* obj = static_cast<const TVariantObject*>(LoadPtr(slot));
            if (!obj) {
                IsNull = true;
                return nullptr;
            }
            // Points into the variant object without copying; CompareFieldValue reads it as a
            // Variant.
            return &obj->Value;
        }
        case mdtBlob:
        case mdtMemo:
        case mdtWideMemo: {
            ValueType = mdtString;
            AnsiString text;
            // Blob text is read through GetBlob only when the slot holds a pointer; otherwise the
            // key is empty text.
            if (LoadPtr(slot)) text = GetBlob(Field->FieldNo, RecBuf)->GetAsAnsiString();
            return keep(text.data(), text.size());
        }
        // All other types compare straight from the slot.
        default: return slot;
    }
}

// ---------------------------------------------------------------------------------------------
// Key against field
// ---------------------------------------------------------------------------------------------

namespace {

// The text form of a field for comparisons in ANSI; sets AlwaysCI for the types compared without
// regard to case.
AnsiString AnsiFieldText(TData& Data, const void* RecBuf, const TFieldDesc* Field, bool Trim, bool& AlwaysCI) {
    // The field's bytes begin at its Offset within the record buffer.
    const uint8_t* slot = static_cast<const uint8_t*>(RecBuf) + Field->Offset;
    AlwaysCI = false;
    AnsiString s;
    switch (Field->DataType) {
        case mdtString:
            // A fixed string ends at its first zero byte or after Size bytes, whichever comes
            // first.
            s.assign(reinterpret_cast<const char*>(slot),
                     strnlen(reinterpret_cast<const char*>(slot), static_cast<size_t>(Field->Size)));
            if (Trim) TrimControlTail(s);
            return s;
        case mdtWideString:
            s = rtl::WideToAnsi(WideFromPtr(slot, Field->Length));
            if (Trim) TrimControlTail(s);
            return s;
        case mdtExtString: {
            const char* p = static_cast<const char*>(LoadPtr(slot));
            return p ? AnsiString(p) : AnsiString();
        }
        case mdtExtWideString: return rtl::WideToAnsi(WideFromPtr(LoadPtr(slot)));
        case mdtInt8: return rtl::IntToStr(static_cast<int32_t>(Load<int8_t>(slot)));
        case mdtInt16: return rtl::IntToStr(static_cast<int32_t>(Load<int16_t>(slot)));
        case mdtInt32: return rtl::IntToStr(Load<int32_t>(slot));
        case mdtInt64: return rtl::IntToStr(Load<int64_t>(slot));
        case mdtUInt8: return rtl::IntToStr(static_cast<int32_t>(Load<uint8_t>(slot)));
        case mdtUInt16: return rtl::IntToStr(static_cast<int32_t>(Load<uint16_t>(slot)));
        case mdtUInt32: return rtl::UIntToStr(Load<uint32_t>(slot));
        case mdtFloat:
        // Numbers, dates and times are compared as their text, so a partial key matches by leading
        // characters.
        case mdtCurrency: return rtl::FloatToStr(Load<double>(slot));
        case mdtDate: return rtl::DateToStr(Load<double>(slot));
        case mdtTime: return rtl::TimeToStr(Load<double>(slot));
        case mdtDateTime: return rtl::DateTimeToStr(Load<double>(slot));
        case mdtVariant: {
            auto* obj = static_cast<const TVariantObject*>(LoadPtr(slot));
            return obj ? rtl::VarToStr(obj->Value) : AnsiString();
        }
        case mdtBlob:
        case mdtMemo:
        case mdtWideMemo: return LoadPtr(slot) ? Data.GetBlob(Field->FieldNo, RecBuf)->GetAsAnsiString() : AnsiString();
        // BCD's scaled integer becomes a currency value before formatting, keeping its four
        // decimals.
        case mdtBCD: AlwaysCI = true; return rtl::CurrToStr(rtl::Currency::FromScaled(Load<int64_t>(slot)));
        case mdtFmtBCD: AlwaysCI = true; return rtl::BcdToStr(Load<rtl::TBcd>(slot));
        case mdtGuid:
            AlwaysCI = true;
            return AnsiString(reinterpret_cast<const char*>(slot),
                              strnlen(reinterpret_cast<const char*>(slot), static_cast<size_t>(Field->Size)));
        // Types with no text form throw EConvertError.
        default: CannotConvert();
    }
}

// Wide text form of a field, with the same trimming rules as AnsiFieldText.
WideString WideFieldText(TData& Data, const void* RecBuf, const TFieldDesc* Field, bool Trim, bool& AlwaysCI) {
    const uint8_t* slot = static_cast<const uint8_t*>(RecBuf) + Field->Offset;
    AlwaysCI = false;
    WideString s;
    switch (Field->DataType) {
        case mdtWideString:
            s = WideFromPtr(slot, Field->Length);
            if (Trim) TrimControlTail(s);
            return s;
        case mdtString:
            s = rtl::AnsiToWide(
                std::string_view(reinterpret_cast<const char*>(slot),
                                 strnlen(reinterpret_cast<const char*>(slot), static_cast<size_t>(Field->Size))));
            if (Trim) TrimControlTail(s);
            return s;
        case mdtExtWideString: return WideFromPtr(LoadPtr(slot));
        case mdtBCD:
            AlwaysCI = true;
            return rtl::AnsiToWide(rtl::CurrToStr(rtl::Currency::FromScaled(Load<int64_t>(slot))));
        case mdtWideMemo: return LoadPtr(slot) ? Data.GetBlob(Field->FieldNo, RecBuf)->GetAsWideString() : WideString();
        case mdtBoolean:
        case mdtBytes:
        case mdtVarBytes:
        case mdtExtVarBytes:
        case mdtFmtBCD:
        // These types throw rather than go through ANSI text.
        case mdtGuid: CannotConvert();
        default: {
            bool ci;
            // Other types are widened from their ANSI text; that case flag is dropped because
            // every type that would set it is handled above.
            return rtl::AnsiToWide(AnsiFieldText(Data, RecBuf, Field, Trim, ci));
        }
    }
}

}  // namespace

// Compares a key of type ValueType with a field of RecBuf: negative when the key sorts first, 0 on
// a match under the options.
int TMemData::CompareFieldValue(const void* Value, TMemDataType ValueType, TValueMatchOptions Options,
                                const void* RecBuf, const TFieldDesc* FieldDesc) {
    // Converted fields are compared as their reader sees them, except while CompareRecordField
    // compares stored forms.
    if (FConvertsFields && !tStoredForm && ComparedConvertedType(FieldDesc) != mdtUnknown) {
        rtl::Variant field;
        // A value that does not convert lies with the nulls, before every key.
        if (!GetComparedValue(FieldDesc, RecBuf, field)) return 1;
        // The key is turned into a variant so both sides meet in CompareComparedValues.
        return CompareComparedValues(KeyVariant(Value, ValueType), field, Options);
    }
    const uint8_t* slot = Slot(RecBuf, FieldDesc);
    switch (ValueType) {
        case mdtString:
        case mdtGuid: {
            const TMemDataType ft = FieldDesc->DataType;
            const bool trim = TrimFor(FieldDesc);
            const bool partial = (Options & (voPartialKey | voSubstring)) != 0;
            const char* key = static_cast<const char*>(Value);
            // Fast path for a full-key compare against a fixed string field with no trimming: both
            // sides are read as zero-terminated text in place.
            if (!partial && ft == mdtString && !trim)
                return CompareAnsiPChar(key, reinterpret_cast<const char*>(slot), Options);
            // An Ext string is compared in place too, with a null pointer as empty text.
            if (!partial && ft == mdtExtString) {
                const char* p = static_cast<const char*>(LoadPtr(slot));
                return CompareAnsiPChar(key, p ? p : "", Options);
            }
            bool alwaysCI;
            AnsiString text = AnsiFieldText(*this, RecBuf, FieldDesc, trim, alwaysCI);
            // For types whose text differs only by letter case, case is ignored whatever the
            // options say.
            if (alwaysCI) return MatchAnsiStr(key, text, Options | voCaseInsensitive);
            AnsiString k(key ? key : "");
            // The key loses its trailing control characters just as the field did, so they never
            // decide a match.
            if ((ft == mdtString || ft == mdtWideString) && trim) TrimControlTail(k);
            return MatchAnsiStr(k, text, Options);
        }
        case mdtWideString: {
            const TMemDataType ft = FieldDesc->DataType;
            const bool trim = TrimFor(FieldDesc);
            bool alwaysCI;
            WideString text = WideFieldText(*this, RecBuf, FieldDesc, trim, alwaysCI);
            WideString k = WideFromPtr(Value);
            if (alwaysCI) return MatchWideStr(k, text, Options | voCaseInsensitive);
            if ((ft == mdtString || ft == mdtWideString) && trim) TrimControlTail(k);
            return MatchWideStr(k, text, Options);
        }
        // Key and field share a width here, so they are compared directly.
        case mdtInt8: return Cmp(Load<int8_t>(Value), Load<int8_t>(slot));
        case mdtInt16: return Cmp(Load<int16_t>(Value), Load<int16_t>(slot));
        case mdtInt32: return Cmp(Load<int32_t>(Value), Load<int32_t>(slot));
        case mdtInt64: {
            const int64_t key = Load<int64_t>(Value);
            switch (FieldDesc->DataType) {
                // A key beyond the range of a narrower integer field.
                case mdtInt8: return Cmp<int64_t>(key, Load<int8_t>(slot));
                case mdtInt16: return Cmp<int64_t>(key, Load<int16_t>(slot));
                case mdtInt32: return Cmp<int64_t>(key, Load<int32_t>(slot));
                case mdtUInt8: return Cmp<int64_t>(key, Load<uint8_t>(slot));
                case mdtUInt16: return Cmp<int64_t>(key, Load<uint16_t>(slot));
                case mdtUInt32: return Cmp<int64_t>(key, Load<uint32_t>(slot));
                default: return Cmp(key, Load<int64_t>(slot));
            }
        }
        case mdtUInt16: return Cmp(Load<uint16_t>(Value), Load<uint16_t>(slot));
        case mdtUInt32: return Cmp(Load<uint32_t>(Value), Load<uint32_t>(slot));
        case mdtUInt8: return Cmp(Load<uint8_t>(Value), Load<uint8_t>(slot));
        case mdtFloat:
        case mdtCurrency:
        case mdtDate:
        case mdtTime:
        // Dates and times are stored as doubles and compare as numbers.
        case mdtDateTime: return Cmp(Load<double>(Value), Load<double>(slot));
        // Both sides reduce to true or false, so false sorts before true.
        case mdtBoolean: return Cmp(Load<uint8_t>(Value) != 0, Load<uint16_t>(slot) != 0);
        case mdtBytes:
            // A fixed bytes field always supplies its full Length bytes.
            return CompareBytes(LengthPrefixed(Value),
                                std::string_view(reinterpret_cast<const char*>(slot), FieldDesc->Length), Options);
        case mdtVarBytes: return CompareBytes(LengthPrefixed(Value), LengthPrefixed(slot), Options);
        case mdtExtVarBytes: return CompareBytes(LengthPrefixed(Value), LengthPrefixed(LoadPtr(slot)), Options);
        case mdtBCD: {
            // The key goes to the stored scale: 12.3456 becomes 123456.0, and llround absorbs
            // binary rounding error.
            const double scaled = Load<double>(Value) * 10000.0;
            // A key beyond the currency range has no integer form: it lies beyond every stored value.
            if (!(std::fabs(scaled) < 9.2e18)) return scaled > 0 ? 1 : -1;
            // After scaling, the integers are compared exactly.
            return Cmp(std::llround(scaled), static_cast<long long>(Load<int64_t>(slot)));
        }
        case mdtFmtBCD:
            // Adding the same amount to both would not change their order.
            return Sign(rtl::BcdCompare(Load<rtl::TBcd>(Value), Load<rtl::TBcd>(slot)));
        case mdtSQLTimeStamp: return CompareTimeStamps(Load<rtl::TSQLTimeStamp>(Value), Load<rtl::TSQLTimeStamp>(slot));
        // Variants stored in a field are compared by kind: byte arrays, then like or numeric
        // values, then text.
        case mdtVariant: {
            const rtl::Variant& key = *static_cast<const rtl::Variant*>(Value);
            auto* obj = static_cast<const TVariantObject*>(LoadPtr(slot));
            const rtl::Variant field = obj ? obj->Value : rtl::Variant::Null();
            if (key.IsByteArray() || field.IsByteArray()) {
                // A null field sorts before a non-null key; a null key sorts before a non-null
                // field.
                if (field.IsNull()) return 1;
                if (key.IsNull()) return -1;
                // Byte arrays of different variant types order by type code, then by length, then
                // by content.
                if (key.VType() != field.VType()) return Cmp(key.VType(), field.VType());
                const rtl::TBytes& a = *key.BytesData();
                const rtl::TBytes& b = *field.BytesData();
                if (a.size() != b.size()) return Cmp(a.size(), b.size());
                return a.empty() ? 0 : Sign(std::memcmp(a.data(), b.data(), a.size()));
            }
            // Same type, or both numeric, compares by value, so an integer 5 and a double 5.0
            // match.
            if (key.VType() == field.VType() || (IsNumericVarType(key.VType()) && IsNumericVarType(field.VType())))
                return RelToInt(rtl::VarCompareValue(key, field));
            // Two differing types that are not text order by type code.
            if (!rtl::VarIsStr(key) && !rtl::VarIsStr(field)) return Cmp(key.VType(), field.VType());
            // Otherwise both sides go to text, with null as empty text.
            return MatchAnsiStr(key.IsNull() ? AnsiString() : rtl::VarToStr(key),
                                field.IsNull() ? AnsiString() : rtl::VarToStr(field), Options);
        }
        // A key type with no case here is an assertion failure.
        default: rtl::AssertFail(SUnknownValueType + std::to_string(ValueType), MemDataUnit, __LINE__);
    }
}

// Compares one field of two records in stored form; record 1's field becomes the key.
int TMemData::CompareRecordField(const void* RecBuf1, const void* RecBuf2, TValueMatchOptions Options,
                                 const TFieldDesc* FieldDesc) {
    const bool null1 = GetNull(FieldDesc->FieldNo, RecBuf1);
    const bool null2 = GetNull(FieldDesc->FieldNo, RecBuf2);
    if (null1 && null2) return 0;
    // Nulls sort first unless voNullsLast puts them last.
    if (null1) return Options & voNullsLast ? 1 : -1;
    if (null2) return Options & voNullsLast ? -1 : 1;
    bool isNull;
    TMemDataType valueType;
    // The scratch buffer lives to the end of this call and holds record 1's key bytes for
    // CompareFieldValue.
    std::vector<uint8_t> scratch;
    const void* key = GetMatchValue(RecBuf1, FieldDesc, isNull, valueType, scratch);
    // A variant field without an object reads as null here, after GetNull said otherwise.
    if (isNull) return Options & voNullsLast ? 1 : -1;
    // A counter rather than a flag, so nested stored-form comparisons on this thread restore it
    // correctly; the catch path lowers it before rethrowing.
    ++tStoredForm;
    try {
        const int r = CompareFieldValue(key, valueType, Options, RecBuf2, FieldDesc);
        --tStoredForm;
        return r;
    } catch (...) {
        --tStoredForm;
        throw;
    }
}

// Orders two records by one sort column; default options are locale-aware and case-sensitive.
int TMemData::CompareBySortColumn(const void* RecBuf1, const void* RecBuf2, const TSortColumn& Column) {
    TValueMatchOptions options = 0;
    if (Column.SortType == stCaseInsensitive)
        options = voCaseInsensitive;
    else if (Column.SortType == stBinary)
        options = voBinary;
    // The order a reader of a converted field expects; whether a record changed is still told by
    // the stored form (CompareRecordField).
    if (FConvertsFields && ComparedConvertedType(Column.FieldDesc) != mdtUnknown) {
        rtl::Variant v1, v2;
        const bool has1 = GetComparedValue(Column.FieldDesc, RecBuf1, v1);
        const bool has2 = GetComparedValue(Column.FieldDesc, RecBuf2, v2);
        // Values without a compared form sort first; two such values are equal.
        if (!has1 && !has2) return 0;
        if (!has1) return -1;
        if (!has2) return 1;
        return CompareComparedValues(v1, v2, options);
    }
    // Fields that are not converted use the stored-form comparison, nulls first.
    return CompareRecordField(RecBuf1, RecBuf2, options, Column.FieldDesc);
}

}  // namespace store
