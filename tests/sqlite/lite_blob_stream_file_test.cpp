// Blob and memo values edited through the dataset's blob streams, as another client reads them
// from the database file: plain bytes and UTF-8 text, whatever form the store holds them in.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <string>

#include "data/store/MemDS.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;

std::string Hex(const std::string& Bytes) {
    std::string out;
    for (unsigned char c : Bytes) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// The form a client that compresses its values writes: marker, 32-bit size, zlib stream.
std::string CompressedForm(const std::string& Plain) {
    std::string z(compressBound(static_cast<uLong>(Plain.size())), '\0');
    uLongf len = z.size();
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(Plain.data()),
                       static_cast<uLong>(Plain.size())),
              Z_OK);
    z.resize(len);
    const uint32_t n = static_cast<uint32_t>(Plain.size());
    std::string out(reinterpret_cast<const char*>(store::CompressedBlobMarker), 16);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + z;
}

class LiteBlobStreamFileTest : public LiteUniTest {
protected:
    rtl::TOwnedPtr<rtl::TStream> Stream(daccess::TCustomDADataSet* DS, const char* Field, db::TBlobStreamMode Mode) {
        return rtl::TOwnedPtr<rtl::TStream>(DS->CreateBlobStream(DS->FieldByName(std::string_view(Field)), Mode));
    }
};

// A long value of equal bytes is held compressed in memory; the file gets the bytes themselves,
// after a whole write, a write into the middle and each kind of resize.
TEST_F(LiteBlobStreamFileTest, EditsReachTheFileAsPlainBytes) {
    Uni->ExecSQL("CREATE TABLE docs (id INTEGER PRIMARY KEY, body BLOB, note TEXT)");
    auto* ds = Query("SELECT * FROM docs", true);
    ds->Open();
    ds->Append();
    ds->FieldByName(std::string_view("id"))->SetAsInteger(1);
    const std::string body(10000, 'q');
    Stream(ds, "body", db::bmWrite)->WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
    // A 1251 text written in chunks, longer than one piece of a blob.
    std::string note;
    for (int i = 0; i < 70000; ++i) note += i % 2 ? 'x' : '\xE6';
    {
        auto s = Stream(ds, "note", db::bmWrite);
        for (size_t at = 0; at < note.size(); at += 1000) s->WriteBuffer(note.data() + at, 1000);
    }
    ds->Post();
    TRawValue raw = RawValue(DbPath, "SELECT body FROM docs");
    EXPECT_EQ(raw.Type, SQLITE_BLOB);
    EXPECT_EQ(raw.Bytes, body);
    raw = RawValue(DbPath, "SELECT note FROM docs");
    EXPECT_EQ(raw.Type, SQLITE_TEXT);
    EXPECT_EQ(raw.Bytes, rtl::AnsiToUTF8(note));

    const struct {
        const char* What;
        std::function<void(rtl::TStream&)> Edit;
        std::string Expected;
    } cases[] = {
        {"write inside", [](rtl::TStream& s) { s.Seek(5, rtl::soBeginning), s.WriteBuffer("0123456789", 10); },
         "qqqqq0123456789" + std::string(9985, 'q')},
        {"cut", [](rtl::TStream& s) { s.SetSize(20); }, std::string(20, 'q')},
        {"grow", [](rtl::TStream& s) { s.SetSize(10002); }, body + std::string(2, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ds->Edit();
        ds->FieldByName(std::string_view("body"))->SetAsString(body);
        c.Edit(*Stream(ds, "body", db::bmReadWrite));
        ds->Post();
        EXPECT_EQ(RawValue(DbPath, "SELECT body FROM docs").Bytes, c.Expected);
    }
}

// A value another client stored compressed reads as what it holds, and stays as stored while the
// row's other columns are edited.
TEST_F(LiteBlobStreamFileTest, ValuesStoredCompressedAreReadExpandedAndKept) {
    Uni->ExecSQL("CREATE TABLE docs (id INTEGER PRIMARY KEY, body BLOB, note TEXT)");
    const std::string plain(4000, 'k');
    const std::string stored = CompressedForm(plain);
    RawExec(DbPath, "INSERT INTO docs VALUES (1, X'" + Hex(stored) + "', 'n')");
    auto* ds = Query("SELECT * FROM docs", true);
    ds->Open();
    auto* body = static_cast<db::TBlobField*>(ds->FieldByName(std::string_view("body")));
    EXPECT_EQ(body->BlobSize(), 4000);
    EXPECT_EQ(body->AsBytes(), rtl::TBytes(plain.begin(), plain.end()));
    {
        auto s = Stream(ds, "body", db::bmRead);
        char part[3] = {};
        s->Seek(3998, rtl::soBeginning);
        EXPECT_EQ(s->Read(part, 3), 2);
        EXPECT_EQ(std::string(part, 2), "kk");
    }
    WideString xml;
    ds->DataSetService()->FieldValueToXml(body, ds->FieldDescOf(body), xml);
    WideString expected;
    for (int i = 0; i < 4000; ++i) expected += u"6B";
    EXPECT_EQ(xml, expected);

    ds->Edit();
    ds->FieldByName(std::string_view("note"))->SetAsString("m");
    ds->Post();
    EXPECT_EQ(RawValue(DbPath, "SELECT body FROM docs").Bytes, stored);
    EXPECT_EQ(RawValue(DbPath, "SELECT note FROM docs").Bytes, "m");
}

// UTF-16 text written in chunks that split its characters reaches the file as UTF-8, characters
// outside the ANSI code page included, and is cut by characters.
TEST_F(LiteBlobStreamFileTest, WideMemoWrittenInSplitChunks) {
    Uni->Props.push_back({pidUseUnicode, Variant(true)});
    Uni->ExecSQL("CREATE TABLE docs (id INTEGER PRIMARY KEY, note TEXT)");
    auto* ds = Query("SELECT * FROM docs", true);
    ds->Open();
    ASSERT_EQ(ds->FieldByName(std::string_view("note"))->DataType(), db::ftWideMemo);
    std::u16string text;
    for (int i = 0; i < 40000; ++i) text += i % 3 == 0 ? u'\u0463' : (i % 3 == 1 ? u'\u4E2D' : u'a');
    ds->Append();
    ds->FieldByName(std::string_view("id"))->SetAsInteger(1);
    {
        auto s = Stream(ds, "note", db::bmWrite);
        const char* p = reinterpret_cast<const char*>(text.data());
        const size_t n = text.size() * 2;
        for (size_t at = 0; at < n; at += 333)
            s->WriteBuffer(p + at, static_cast<int64_t>(std::min<size_t>(333, n - at)));
    }
    ds->Post();
    TRawValue raw = RawValue(DbPath, "SELECT note FROM docs");
    EXPECT_EQ(raw.Type, SQLITE_TEXT);
    EXPECT_EQ(raw.Bytes, rtl::WideToUTF8(text));
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->FieldByName(std::string_view("note"))->AsWideString(), text);
    ds->Edit();
    Stream(ds, "note", db::bmReadWrite)->SetSize(6);
    ds->Post();
    EXPECT_EQ(RawValue(DbPath, "SELECT note FROM docs").Bytes, rtl::WideToUTF8(text.substr(0, 3)));
}

}  // namespace
