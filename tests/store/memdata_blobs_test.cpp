/*
 * Unit tests of the blob layer: reference counting on shared objects, the piece list of
 * TCRBlobData, TBlob's cached mode with its rollback copy, the ANSI and Unicode forms, line-break
 * conversion, and when TCompressedBlob stores its value compressed. The helpers read a blob both
 * through its own Read and raw from its pieces, so a test sees the value and the stored form side
 * by side. SetRaw plants a hand-built compressed image (marker, size, zlib stream) to test damaged
 * contents. Errors arrive as rtl::Exception, whose message MessageOf captures for comparison.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/store/MemData.h"
#include "data/store/MemUtils.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

using namespace store;

namespace {

// Releases a shared object at the end of a test.
template <class T>
struct Ref {
    // Holds one reference and releases it when the Ref leaves scope; a temporary Ref built from a
    // Clone result releases at the end of its full expression.
    T* p;
    explicit Ref(T* obj) : p(obj) {}
    ~Ref() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

// Reads through the blob with a count of 0, which reads to the end, and trims the string to the
// byte count returned.
std::string Bytes(TBlob& b) {
    std::string s(static_cast<size_t>(b.GetSize()), '\0');
    s.resize(static_cast<size_t>(b.Read(0, 0, s.data())));
    return s;
}

// Joins the used bytes of each piece without going through the blob, so compressed contents show
// as stored: marker, size header and zlib stream.
std::string RawBytes(TCRBlobData& d) {
    std::string s;
    for (PPieceHeader p = d.FirstPiece(); p; p = p->Next)
        s.append(reinterpret_cast<const char*>(PieceData(p)), static_cast<size_t>(p->Used));
    return s;
}

// Emptied pieces stay in the list and show up here as 0.
std::vector<int> PieceUsed(TCRBlobData& d) {
    std::vector<int> v;
    for (PPieceHeader p = d.FirstPiece(); p; p = p->Next) v.push_back(p->Used);
    return v;
}

// The qualified call skips any override of Clear in a derived data class. The whole image goes
// into one piece of its exact size; AllocPiece refuses 0, so raw must not be empty.
void SetRaw(TCRBlobData& d, const std::string& raw) {
    d.TCRBlobData::Clear();
    PPieceHeader p = TCRBlobData::AllocPiece(static_cast<int>(raw.size()));
    std::memcpy(PieceData(p), raw.data(), raw.size());
    p->Used = static_cast<int32_t>(raw.size());
    d.AppendPiece(p);
}

// The 16 bytes that compressed contents begin with.
std::string Marker() { return std::string(reinterpret_cast<const char*>(CompressedBlobMarker), 16); }

// Little-endian bytes of n, lowest first: 4000 gives A0 0F 00 00.
std::string Le32(uint32_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(n >> (8 * i));
    return s;
}

// Compresses with zlib into a buffer of compressBound size and trims it to the length compress
// reports.
std::string ZStream(const std::string& plain) {
    uLongf len = compressBound(plain.size());
    std::string out(len, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    out.resize(len);
    return out;
}

// Returns the message of an rtl::Exception the call throws, or "<no exception>" so a call that
// fails to throw shows as a mismatch; other exception types pass through.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// Exhaust zeroes the reference count so the next Release meets its underflow check.
class TProbe : public TSharedObject {
public:
    const char* ClassName() const noexcept override { return "TProbe"; }
    void Exhaust() { FRefCount = 0; }
};

}  // namespace

// After the AddRef and Release the count is back to 1 and the object is still alive.
TEST(SharedObject, ReferenceCounting) {
    auto* o = CreateSharedObject<TProbe>();
    EXPECT_EQ(o->RefCount(), 1);
    o->AddRef();
    o->Release();
    EXPECT_EQ(o->RefCount(), 1);
    EXPECT_EQ(o->Handle(), static_cast<void*>(o));
    // The assertion text names the class; Release throws without freeing, so the test deletes the
    // object itself.
    o->Exhaust();
    try {
        o->Release();
        FAIL();
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "TProbe.Free RefCount = 0");
    }
    delete o;
}

// With 4-byte pieces, 10 bytes fill pieces of 4, 4 and 2.
TEST(BlobData, PiecesReadWriteTruncate) {
    Ref d(CreateSharedObject<TCRBlobData>());
    d->SetPieceSize(4);
    EXPECT_TRUE(d->IsEmpty());
    EXPECT_EQ(d->Read(0, 0, nullptr), 0);
    d->Write(0, 10, "0123456789");
    EXPECT_EQ(PieceUsed(*d.get()), (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(d->GetSize(), 10);

    struct ReadCase {
        int64_t pos, count;
        std::string out;
    };
    // A count of 0 reads to the end, a count past the end is cut short ({8, 5} gives "89"), and a
    // position at or past the end reads nothing.
    const ReadCase reads[] = {
        {0, 0, "0123456789"}, {3, 3, "345"}, {8, 5, "89"}, {10, 0, ""}, {11, 1, ""}, {4, 4, "4567"},
    };
    for (const auto& r : reads) {
        char buf[16] = {};
        int64_t n = d->Read(r.pos, r.count, buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), r.out) << r.pos << "," << r.count;
    }

    // Overwrite across a piece boundary, then append past the end (a position beyond is the end).
    d->Write(3, 3, "abc");
    d->Write(50, 3, "XYZ");
    EXPECT_EQ(RawBytes(*d.get()), "012abc6789XYZ");

    // The size was 13 in pieces of 4, 4, 4 and 1; cutting to 5 empties the last two pieces but
    // keeps them in the list.
    d->Truncate(5);
    EXPECT_EQ(PieceUsed(*d.get()), (std::vector<int>{4, 1, 0, 0}));
    EXPECT_EQ(RawBytes(*d.get()), "012ab");
    // The truncated piece's spare room is filled before new pieces are made.
    d->Write(5, 6, "klmnop");
    EXPECT_EQ(RawBytes(*d.get()), "012abklmnop");
    EXPECT_EQ(d->GetSize(), 11);

    // Growing through SetSize appends zero bytes; shrinking through it drops the tail as Truncate
    // does.
    d->SetSize(13);
    EXPECT_EQ(RawBytes(*d.get()), std::string("012abklmnop\0\0", 13));
    d->SetSize(2);
    EXPECT_EQ(RawBytes(*d.get()), "01");
    d->MergePieces();
    EXPECT_EQ(PieceUsed(*d.get()), (std::vector<int>{2}));
    d->Truncate(0);
    EXPECT_TRUE(d->IsEmpty());
}

TEST(Blob, CachedModeCancelAndCommit) {
    Ref b(CreateSharedObject<TBlob>());
    b->SetAsAnsiString("before");
    // Saving a rollback copy needs cached mode, which EnableRollback turns on below.
    EXPECT_THROW(b->SaveToRollback(), rtl::Exception);
    EXPECT_EQ(MessageOf([&] { b->SaveToRollback(); }), "Blob must be in cached mode");

    // With no rollback copy, the rollback view and a clone from it show the contents.
    b->ViewRollback(true);
    EXPECT_EQ(b->GetAsAnsiString(), "before");
    b->ViewRollback(false);
    EXPECT_EQ(Ref(b->Clone(true))->GetAsAnsiString(), "before");

    b->EnableRollback();
    // The first change in cached mode keeps "before" as the rollback copy; three bytes over six
    // overwrite the start, giving "NEWore".
    b->Write(0, 3, "NEW");
    EXPECT_TRUE(b->HasRollback());
    EXPECT_EQ(b->GetAsAnsiString(), "NEWore");
    b->ViewRollback(true);
    EXPECT_EQ(b->GetAsAnsiString(), "before");
    b->ViewRollback(false);
    EXPECT_EQ(b->GetAsAnsiString(), "NEWore");

    Ref old(b->Clone(true));
    EXPECT_EQ(old->GetAsAnsiString(), "before");
    // Cancel restores the rollback copy and discards it.
    b->Cancel();
    EXPECT_FALSE(b->HasRollback());
    EXPECT_EQ(b->GetAsAnsiString(), "before");

    b->Truncate(2);
    EXPECT_EQ(b->GetAsAnsiString(), "be");
    // Commit discards the rollback copy, so the Cancel that follows has nothing to undo.
    b->Commit();
    EXPECT_FALSE(b->HasRollback());
    b->Cancel();  // nothing to go back to
    EXPECT_EQ(b->GetAsAnsiString(), "be");

    // Shrinking through SetSize is a change like any other.
    b->SetSize(1);
    b->Cancel();
    EXPECT_EQ(b->GetAsAnsiString(), "be");

    // A blob sharing the contents keeps seeing them while the cached blob changes.
    Ref shared(CreateSharedObject<TBlob>());
    // Both blobs now share contents; the cached blob's Clear must leave the other's view alone,
    // and its Cancel restores "be" from the copy kept at the first change.
    shared->AssignContents(b.get());
    b->Clear();
    EXPECT_EQ(b->GetSize(), 0);
    EXPECT_EQ(shared->GetAsAnsiString(), "be");
    b->Cancel();
    EXPECT_EQ(b->GetAsAnsiString(), "be");
}

TEST(Blob, CachedModeOverEmptyContents) {
    // A value written into an empty blob (a new row) goes back to empty, alone or shared.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        Ref b(CreateSharedObject<TCompressedBlob>());
        Ref other(CreateSharedObject<TBlob>());
        if (shared) other->AssignContents(b.get());
        b->EnableRollback();
        b->SetAsAnsiString("value");
        EXPECT_TRUE(b->HasRollback());
        // The blob sharing the empty contents does not see the value written into the cached blob.
        EXPECT_EQ(other->GetSize(), 0);
        b->ViewRollback(true);
        EXPECT_EQ(b->GetSize(), 0);
        b->ViewRollback(false);
        EXPECT_EQ(b->GetAsAnsiString(), "value");
        Ref old(b->Clone(true));
        EXPECT_EQ(old->GetSize(), 0);
        // The copy still knows the compressed format.
        EXPECT_NE(dynamic_cast<TCompressedBlobData*>(old->GetData()), nullptr);
        b->Cancel();
        EXPECT_FALSE(b->HasRollback());
        EXPECT_TRUE(b->IsEmpty());
        EXPECT_EQ(other->GetSize(), 0);

        b->SetAsAnsiString("kept");
        b->Commit();
        EXPECT_FALSE(b->HasRollback());
        b->Cancel();
        EXPECT_EQ(b->GetAsAnsiString(), "kept");
        // The next change keeps the committed value for Cancel as usual.
        b->Write(0, 1, "K");
        b->Cancel();
        EXPECT_EQ(b->GetAsAnsiString(), "kept");
    }
}

TEST(Blob, UnicodeForms) {
    Ref b(CreateSharedObject<TBlob>());
    // Changing IsUnicode is allowed only while the blob is empty.
    b->SetIsUnicode(true);  // empty: allowed
    const std::string text = rtl::UTF8ToAnsi("Дело №5");
    b->SetAsAnsiString(text);
    // A Unicode blob holds two bytes per character, so its size is twice the ANSI length, which
    // GetSizeAsAnsi reports.
    EXPECT_EQ(b->GetSize(), 2 * static_cast<int64_t>(text.size()));
    EXPECT_EQ(b->GetSizeAsAnsi(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(b->GetAsWideString(), u"Дело №5");
    EXPECT_EQ(b->GetAsAnsiString(), text);
    EXPECT_THROW(b->GetSizeAsUnicode(), rtl::EAssertionFailed);
    EXPECT_EQ(MessageOf([&] { b->SetIsUnicode(false); }), "Cannot change IsUnicode if Size > 0");

    Ref a(CreateSharedObject<TBlob>());
    a->SetAsWideString(u"Опись");
    // An ANSI blob keeps one byte per character: size 5, and 10 bytes in the Unicode form.
    EXPECT_EQ(a->GetSize(), 5);
    EXPECT_EQ(a->GetSizeAsUnicode(), 10);
    EXPECT_EQ(a->GetAsWideString(), u"Опись");
    a->SetAsBytes(TBytes{1});
    EXPECT_EQ(MessageOf([&] { a->SetIsUnicode(true); }), "Cannot change IsUnicode if Size > 0");
    EXPECT_EQ(a->GetAsBytes(), TBytes{1});
}

// The other text form is counted from the value, not from the stored zlib stream.
TEST(CompressedBlob, SizesInTheOtherFormCountTheValue) {
    Ref wide(CreateSharedObject<TCompressedBlob>(true));
    wide->SetAsWideString(std::u16string(5000, u'ж'));
    ASSERT_TRUE(wide->IsCompressed());
    // The size is that of the value, 5000 characters of two bytes each, even though the contents
    // are stored compressed.
    EXPECT_EQ(wide->GetSize(), 10000);
    EXPECT_EQ(wide->GetSizeAsAnsi(), 5000);
    EXPECT_EQ(wide->GetAsAnsiString(), std::string(5000, '\xE6'));

    Ref ansi(CreateSharedObject<TCompressedBlob>());
    ansi->SetAsAnsiString(std::string(5000, 'q'));
    ASSERT_TRUE(ansi->IsCompressed());
    EXPECT_EQ(ansi->GetSizeAsUnicode(), 10000);
    EXPECT_EQ(ansi->GetAsWideString(), std::u16string(5000, u'q'));
    // Saved whole: the stream gets the value, and the contents stay compressed.
    rtl::TMemoryStream out;
    ansi->SaveToStream(out);
    ASSERT_EQ(out.Size(), 5000);
    EXPECT_EQ(std::string(static_cast<const char*>(out.Memory()), 5000), std::string(5000, 'q'));
    EXPECT_TRUE(ansi->IsCompressed());
}

// A blob class that checks its value before it is read: every way of reading the contents must
// pass through the check.
TEST(Blob, EveryReadPassesTheValueCheck) {
    // Counts each call of CheckValue; every read in the list below must raise the count.
    class TChecked : public TCompressedBlob {
    public:
        using TCompressedBlob::TCompressedBlob;
        int Checks = 0;
        void CheckValue() override { ++Checks; }
    };
    Ref b(CreateSharedObject<TChecked>());
    b->SetAsAnsiString("abc");
    rtl::TMemoryStream out;
    const std::function<void()> reads[] = {
        [&] { EXPECT_EQ(b->GetAsAnsiString(), "abc"); },
        [&] { EXPECT_EQ(b->GetAsWideString(), u"abc"); },
        [&] { EXPECT_EQ(b->GetAsBytes().size(), 3u); },
        [&] { b->SaveToStream(out); },
        [&] {
            char c;
            b->Read(1, 1, &c);
        },
    };
    for (const auto& read : reads) {
        const int before = b->Checks;
        read();
        EXPECT_GT(b->Checks, before);
    }
}

// Without the compression routines a value that would be packed is refused and the contents are
// left as they were; compressed contents cannot be read and stay compressed.
TEST(CompressedBlob, MissingRoutinesAreReportedAndChangeNothing) {
    // Saves the two global routines and puts them back at scope exit, even when an ASSERT ends the
    // test early.
    struct TRestore {
        TCompressProc Compress = CompressProc, Uncompress = UncompressProc;
        ~TRestore() {
            CompressProc = Compress;
            UncompressProc = Uncompress;
        }
    } restore;
    const std::string packable(500, 'a');
    Ref packed(CreateSharedObject<TCompressedBlob>());
    packed->SetAsAnsiString(packable);
    ASSERT_TRUE(packed->IsCompressed());

    CompressProc = nullptr;
    Ref b(CreateSharedObject<TCompressedBlob>());
    // A 100-byte value would be packed, so without a compressor the write throws and the blob
    // stays empty.
    EXPECT_EQ(MessageOf([&] { b->Write(0, 100, std::string(100, 'x').data()); }), "Compressor function is not linked");
    EXPECT_TRUE(b->IsEmpty());
    // A value too short to be packed needs no routine.
    b->Write(0, 10, "0123456789");
    EXPECT_EQ(b->GetAsAnsiString(), "0123456789");

    CompressProc = restore.Compress;
    UncompressProc = nullptr;
    // Kept to show that the failed read and write leave the stored bytes unchanged.
    const std::string raw = RawBytes(*packed->GetData());
    EXPECT_EQ(MessageOf([&] { packed->GetAsAnsiString(); }), "Uncompressor function is not linked");
    EXPECT_EQ(MessageOf([&] { packed->Write(3, 1, "x"); }), "Uncompressor function is not linked");
    EXPECT_EQ(RawBytes(*packed->GetData()), raw);
    UncompressProc = restore.Uncompress;
    EXPECT_EQ(packed->GetAsAnsiString(), packable);
}

TEST(Blob, LineBreaks) {
    struct Case {
        std::string in;
        bool expand;
        std::string out;
    };
    // CRLF pairs survive an expansion unchanged; collapsing keeps a lone CR and the pair in the
    // order "\n\r".
    const Case cases[] = {
        {"a\nb\r\nc", true, "a\r\nb\r\nc"},
        {"\n\n", true, "\r\n\r\n"},
        {"a\r\nb\r\nc", false, "a\nb\nc"},
        {"a\rb\n\r", false, "a\rb\n\r"},
        {"", true, ""},
    };
    // Pieces of 2 and 3 bytes put CR and LF of one pair in different pieces; 1000 keeps everything
    // in one piece. Each case runs in both ANSI and Unicode form.
    for (int pieceSize : {2, 3, 1000}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.in + " piece " + std::to_string(pieceSize));
            for (bool unicode : {false, true}) {
                Ref b(CreateSharedObject<TBlob>(unicode));
                b->GetData()->SetPieceSize(pieceSize);
                b->SetAsAnsiString(c.in);
                if (c.expand)
                    b->ExpandLineBreaks();
                else
                    b->CollapseLineBreaks();
                EXPECT_EQ(b->GetAsAnsiString(), c.out) << unicode;
            }
        }
    }
}

TEST(CompressedBlob, WholeValuesAreStoredCompressedWhenThatSavesRoom) {
    struct Case {
        size_t size;
        bool compresses;
    };
    // Equal bytes compress well from 51 bytes on; 50 and less never compress.
    for (const Case c : {Case{40, false}, Case{50, false}, Case{51, true}, Case{70000, true}}) {
        SCOPED_TRACE(c.size);
        const std::string plain(c.size, 'a');
        Ref b(CreateSharedObject<TCompressedBlob>());
        b->Write(0, static_cast<int64_t>(plain.size()), plain.data());
        EXPECT_EQ(b->IsCompressed(), c.compresses);
        EXPECT_EQ(RawBytes(*b->GetData()).substr(0, 16) == Marker(), c.compresses);
        // SetCompressed returns false when the stored form does not change, both for values too
        // short to pack and for ones already compressed.
        EXPECT_FALSE(b->SetCompressed(true));  // already as small as it gets
        EXPECT_EQ(b->GetSize(), static_cast<int64_t>(c.size));
        EXPECT_EQ(Bytes(*b.get()), plain);
        EXPECT_EQ(b->GetAsAnsiString(), plain);
        if (c.compresses) {
            // Asked for, the plain form comes back and can be compressed again.
            EXPECT_TRUE(b->SetCompressed(false));
            EXPECT_EQ(RawBytes(*b->GetData()), plain);
            EXPECT_TRUE(b->SetCompressed(true));
        }
    }

    // The text and byte forms replace the value whole: it is compressed again.
    const std::string text(3000, 't');
    Ref edited(CreateSharedObject<TCompressedBlob>());
    edited->SetAsAnsiString(std::string(5000, 'o'));
    ASSERT_TRUE(edited->IsCompressed());
    // A whole replacement through the text or byte form is packed again rather than left plain.
    edited->SetAsAnsiString(text);
    EXPECT_TRUE(edited->IsCompressed());
    EXPECT_EQ(edited->GetAsAnsiString(), text);
    edited->SetAsBytes(TBytes(text.begin(), text.end()));
    EXPECT_TRUE(edited->IsCompressed());

    const std::string plain(10000, 'q');
    Ref b(CreateSharedObject<TCompressedBlob>());
    b->Write(0, static_cast<int64_t>(plain.size()), plain.data());
    ASSERT_TRUE(b->IsCompressed());
    EXPECT_EQ(b->GetSize(), 10000);
    std::string raw = RawBytes(*b->GetData());
    EXPECT_LT(raw.size(), 200u);
    EXPECT_EQ(raw.substr(0, 16), Marker());
    // The four bytes after the marker hold the value's size as Le32 writes it, here 10000.
    EXPECT_EQ(raw.substr(16, 4), std::string("\x10\x27\x00\x00", 4));
    // What follows is a plain zlib stream of the value.
    std::string back(10000, '\0');
    uLongf len = back.size();
    // The stream starts at offset 20: 16 marker bytes plus the 4-byte size.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &len, reinterpret_cast<const Bytef*>(raw.data() + 20),
                         raw.size() - 20),
              Z_OK);
    EXPECT_EQ(back, plain);

    EXPECT_EQ(Bytes(*b.get()), plain);
    EXPECT_TRUE(b->IsCompressed());  // a whole read leaves the contents compressed
}

// A repeating run of seven letters compresses, so the 3000 bytes are stored packed.
TEST(CompressedBlob, PartialAccessExpandsTheContents) {
    std::string plain;
    for (int i = 0; i < 3000; ++i) plain += static_cast<char>('a' + i % 7);

    Ref b(CreateSharedObject<TCompressedBlob>());
    b->Write(0, static_cast<int64_t>(plain.size()), plain.data());
    ASSERT_TRUE(b->IsCompressed());
    // A write into part of the value expands the contents to plain form, and they stay plain
    // afterwards.
    b->Write(5, 10, "0123456789");
    EXPECT_FALSE(b->IsCompressed());
    plain.replace(5, 10, "0123456789");
    EXPECT_EQ(Bytes(*b.get()), plain);

    EXPECT_TRUE(b->SetCompressed(true));
    // The second call changes nothing and so returns false.
    EXPECT_FALSE(b->SetCompressed(true));
    char part[4] = {};
    EXPECT_EQ(b->Read(6, 4, part), 4);
    EXPECT_EQ(std::string(part, 4), "1234");
    // A partial read expands the contents too, unlike the whole read checked above.
    EXPECT_FALSE(b->IsCompressed());

    EXPECT_TRUE(b->SetCompressed(true));
    // Truncating compressed contents leaves the plain prefix.
    b->Truncate(3);
    EXPECT_EQ(b->GetAsAnsiString(), "abc");

    // Overwriting a compressed value whole keeps it compressed, as does a write into cleared
    // contents; a write at the end of plain contents adds plain bytes.
    b->SetAsAnsiString(std::string(500, 'y'));
    ASSERT_TRUE(b->IsCompressed());
    const std::string other(500, 'z');
    // A write at 0 covering all 500 bytes replaces the whole value, so it is packed again.
    b->Write(0, 500, other.data());
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_EQ(b->GetAsAnsiString(), other);
    b->Clear();
    b->Write(0, 500, other.data());
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_EQ(b->GetAsAnsiString(), other);
    ASSERT_TRUE(b->SetCompressed(false));
    // A write at the end of plain contents adds plain bytes and does not recompress the value.
    b->Write(500, 500, other.data());
    EXPECT_FALSE(b->IsCompressed());
    EXPECT_EQ(b->GetAsAnsiString(), other + other);
}

TEST(CompressedBlob, IncompressibleValuesStayPlain) {
    std::mt19937 rng(7);
    std::string noise(70000, '\0');
    // Bytes from a fixed-seed generator, which zlib cannot shrink, so the value is stored plain.
    for (auto& c : noise) c = static_cast<char>(rng());
    Ref b(CreateSharedObject<TCompressedBlob>());
    b->Write(0, static_cast<int64_t>(noise.size()), noise.data());
    EXPECT_FALSE(b->IsCompressed());
    EXPECT_FALSE(b->SetCompressed(true));
    EXPECT_EQ(Bytes(*b.get()), noise);
}

TEST(CompressedBlob, CachedModeKeepsTheCompressedRollback) {
    const std::string plain(5000, 'x');
    Ref b(CreateSharedObject<TCompressedBlob>());
    b->Write(0, 5000, plain.data());
    ASSERT_TRUE(b->IsCompressed());
    b->EnableRollback();
    // The rollback copy keeps the compressed form, and Cancel brings it back still compressed.
    b->Write(0, 3, "abc");
    EXPECT_EQ(b->GetSize(), 5000);
    b->Cancel();
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_EQ(b->GetAsAnsiString(), plain);
}

TEST(CompressedBlob, CachedLineBreakConversionIsUndone) {
    std::string text, expanded;
    for (int i = 0; i < 200; ++i) {
        text += "line\n";
        expanded += "line\r\n";
    }
    Ref b(CreateSharedObject<TCompressedBlob>());
    b->SetAsAnsiString(text);
    ASSERT_TRUE(b->IsCompressed());
    b->EnableRollback();
    // The expansion is a change like any other write, so Cancel restores the compressed text.
    b->ExpandLineBreaks();
    EXPECT_EQ(b->GetAsAnsiString(), expanded);
    b->Cancel();
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_EQ(b->GetAsAnsiString(), text);
}

TEST(CompressedBlob, DamagedContentsAreRefusedAndKept) {
    const std::string plain(4000, 'k');
    const std::string stream = ZStream(plain);
    struct Case {
        const char* what;
        std::string raw;
        const char* message;
    };
    // A missing stream, a size of 0 or a size no stream can hold fail the size check; a corrupt
    // stream, a cut stream or a size below what the stream yields fail as bad data.
    const Case cases[] = {
        {"header only", Marker() + Le32(4000), "Invalid compressed blob size"},
        {"size zero", Marker() + Le32(0) + stream, "Invalid compressed blob size"},
        {"size beyond any stream", Marker() + Le32(0xFFFFFFFFu) + stream, "Invalid compressed blob size"},
        {"garbage stream", Marker() + Le32(4000) + std::string(40, '\x5A'), "Invalid compressed blob data"},
        {"truncated stream", Marker() + Le32(4000) + stream.substr(0, stream.size() - 5),
         "Invalid compressed blob data"},
        {"size too small", Marker() + Le32(3999) + stream, "Invalid compressed blob data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref b(CreateSharedObject<TCompressedBlob>());
        SetRaw(*b->GetData(), c.raw);
        ASSERT_TRUE(b->IsCompressed());
        std::vector<char> buf(8000);
        // Reading, expanding and writing all refuse with the same message and leave the raw bytes
        // as planted.
        EXPECT_EQ(MessageOf([&] { b->Read(0, 0, buf.data()); }), c.message);
        EXPECT_EQ(MessageOf([&] { b->SetCompressed(false); }), c.message);
        EXPECT_EQ(MessageOf([&] { b->Write(3, 1, "x"); }), c.message);
        EXPECT_EQ(RawBytes(*b->GetData()), c.raw);
    }

    // A size larger than the stream yields fewer bytes: a whole read reports them, expanding refuses.
    Ref b(CreateSharedObject<TCompressedBlob>());
    // The header claims 4100 bytes while the stream yields 4000.
    const std::string raw = Marker() + Le32(4100) + stream;
    SetRaw(*b->GetData(), raw);
    std::vector<char> buf(4100);
    EXPECT_EQ(b->Read(0, 0, buf.data()), 4000);
    EXPECT_EQ(MessageOf([&] { b->SetCompressed(false); }), "Invalid uncompressed blob size");
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_EQ(RawBytes(*b->GetData()), raw);
}

TEST(Blob, StreamsInPieceSizedChunks) {
    std::string plain;
    for (int i = 0; i < 1000; ++i) plain += static_cast<char>(i * 31);
    rtl::TMemoryStream in;
    in.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));

    Ref b(CreateSharedObject<TBlob>());
    b->GetData()->SetPieceSize(300);
    b->SetAsAnsiString("old");
    b->LoadFromStream(in);
    // Loading replaces "old" and fills pieces of the set size: 1000 bytes give 300, 300, 300 and
    // 100.
    EXPECT_EQ(PieceUsed(*b->GetData()), (std::vector<int>{300, 300, 300, 100}));
    EXPECT_EQ(Bytes(*b.get()), plain);

    rtl::TMemoryStream out;
    out.WriteBuffer("previous contents that must go", 30);
    // Saving replaces what the stream held: its size is 1000, not 1030.
    b->SaveToStream(out);
    ASSERT_EQ(out.Size(), 1000);
    EXPECT_EQ(std::memcmp(out.Memory(), plain.data(), 1000), 0);
}

TEST(VariantObject, HoldsAVariant) {
    Ref v(CreateSharedObject<TVariantObject>());
    EXPECT_TRUE(v->Value.IsEmpty());
    v->Value = rtl::Variant(int32_t(42));
    EXPECT_EQ(v->Value.AsInteger(), 42);
    EXPECT_STREQ(v->ClassName(), "TVariantObject");
}

// A blob made with new never got its contents: every use must refuse, loudly in debug builds.
TEST(Blob, MadeWithoutSecondPhaseRefusesUse) {
    // Made with new rather than CreateSharedObject, the blob never received its contents.
    TBlob* blob = new TBlob();
#ifndef NDEBUG
    EXPECT_THROW(blob->GetSize(), rtl::EAssertionFailed);
    EXPECT_THROW(blob->Write(0, 1, "x"), rtl::EAssertionFailed);
#else
    EXPECT_THROW(blob->GetSize(), rtl::Exception);
#endif
    // HasRollback still answers without contents, and Release still frees the object.
    EXPECT_FALSE(blob->HasRollback());
    blob->Release();
}
