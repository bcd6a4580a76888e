/*
 * Tests blob streams over memo, wide memo and binary fields of an in-memory dataset, and the
 * rowset attribute and value texts its dataset service writes. The Notes fixture opens a two-row
 * dataset before each test: the first row has single-byte Cyrillic text, UTF-16 text, three bytes
 * and a read-only memo, and the second row is all null. Its helpers open a stream on a field by
 * name and read a whole stream from position 0. The tests open writable streams only after Edit,
 * and they end each edit with Post to keep stream changes or Cancel to undo them. The schema and
 * attribute tests call CheckDataSetService before they use the service.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "tests/store/memds_rowset_xml.h"

using namespace memdsx;
using db::bmRead;
using db::bmReadWrite;
using db::bmWrite;

namespace {

// Field numbers follow this order, id 1 to locked 5, which the rs:number attributes check; locked
// is the one read-only column.
std::vector<TColumn> NoteColumns() {
    return {{u"id", mdtInt32, 4},
            {u"note", mdtMemo, PointerSlotSize},
            {u"wnote", mdtWideMemo, PointerSlotSize},
            {u"photo", mdtBlob, PointerSlotSize},
            {u"locked", mdtMemo, PointerSlotSize, 0, /*Required*/ false, /*ReadOnly*/ true}};
}

// Expected texts go through the same UTF-8-to-ANSI conversion as the stored values, one byte per
// character: "Опись фонда №5" is 14 bytes, the size the stream tests count with.
rtl::AnsiString A(const char8_t* Text) { return rtl::UTF8ToAnsi(std::u8string_view(Text)); }

struct Notes : ::testing::Test {
    // Tests reach the all-null second row with Last or Next.
    TDataSetHolder S{NoteColumns(),
                     {{Variant(1), Ru(u8"Опись фонда №5"), Variant(rtl::UTF8ToWide(u8"Широкий текст")),
                       Variant::FromBytes(rtl::TBytes{0x00, 0xAB, 0x10}), Ru(u8"Закрыто")},
                      {Variant(2), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()}}};
    std::vector<std::string> Events;

    // Each test starts on the first row with the dataset open but not editing, which the refused
    // writable streams rely on.
    void SetUp() override { S->Open(); }
    // The stream is owned by the returned pointer, so tests end it by leaving a scope or calling
    // reset before Post or Cancel.
    rtl::TOwnedPtr<rtl::TStream> Stream(const char* Field, db::TBlobStreamMode Mode) {
        return rtl::TOwnedPtr<rtl::TStream>(S->CreateBlobStream(S.F(Field), Mode));
    }
    // Sizing from Size and rewinding makes the result the whole blob whatever the current
    // position; a zero-size stream returns empty without a read.
    static std::string ReadAll(rtl::TStream& s) {
        std::string out(static_cast<size_t>(s.Size()), '\0');
        s.SetPosition(0);
        if (!out.empty()) s.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
        return out;
    }
};

// Records the field changes the dataset reports to its controls.
class TFieldChangeLink : public db::TDataLink {
    RTL_CLASS(TFieldChangeLink, db::TDataLink)
public:
    std::vector<std::string> Changed;

protected:
    // Only notifications that name a field are logged, by field name, so whole-record notices
    // leave Changed empty.
    void RecordChanged(TField* Field) override {
        if (Field) Changed.push_back(rtl::WideToAnsi(Field->FieldName()));
    }
};

}  // namespace

TEST_F(Notes, ReadsAndWritesCyrillicTextThroughTheStream) {
    {
        auto s = Stream("note", bmRead);
        EXPECT_EQ(ReadAll(*s), A(u8"Опись фонда №5"));
        EXPECT_EQ(s->Size(), 14);
    }
    // The data source and link observe the change notice that a stream write sends to controls.
    rtl::TOwnedPtr<db::TDataSource> src{rtl::Create<db::TDataSource>(nullptr)};
    src->SetDataSet(S.DS.get());
    rtl::TOwnedPtr<TFieldChangeLink> link{rtl::Create<TFieldChangeLink>()};
    link->SetDataSource(src.get());

    S->Edit();
    {
        auto s = Stream("note", bmReadWrite);
        // Writing at the end appends, so the position becomes 14 plus the tail's byte count.
        s->Seek(0, rtl::soEnd);
        const rtl::AnsiString tail = A(u8", дело 12");
        s->WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
        EXPECT_EQ(s->Position(), 14 + static_cast<int64_t>(tail.size()));
    }
    // The stream write alone, before Post, marks the field modified and notifies the link exactly
    // once, for "note".
    EXPECT_TRUE(S.F("note")->Modified());
    EXPECT_EQ(link->Changed, (std::vector<std::string>{"note"}));
    S->Post();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Опись фонда №5, дело 12"));
    // Moving away and back rereads the posted text from the store.
    S->Next();
    S->Prior();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Опись фонда №5, дело 12"));
}

TEST_F(Notes, WriteModeEmptiesTheBlobAtOnce) {
    S->Edit();
    { auto s = Stream("note", bmWrite); }  // nothing written
    EXPECT_EQ(S.F("note")->AsString(), "");
    S->Post();
    EXPECT_EQ(S.F("note")->AsString(), "");

    S->Edit();
    S.F("note")->SetAsString(A(u8"Новая опись"));
    S->Post();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Новая опись"));
}

TEST_F(Notes, SeekTruncateAndSize) {
    S->Edit();
    auto s = Stream("note", bmReadWrite);
    char buf[8];
    // Seeking past the end is allowed and returns 100, but reading there yields 0 bytes.
    EXPECT_EQ(s->Seek(100, rtl::soBeginning), 100);
    EXPECT_EQ(s->Read(buf, sizeof buf), 0);
    // From the end of 14 bytes, -2 lands on 12, leaving the two bytes of "№5".
    EXPECT_EQ(s->Seek(-2, rtl::soEnd), 12);
    EXPECT_EQ(s->Read(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), A(u8"№5"));
    s->Seek(5, rtl::soBeginning);
    // Truncate cuts at the current position 5, leaving "Опись"; SetSize(3) then shortens it
    // further to "Опи".
    static_cast<TBlobStream&>(*s).Truncate();
    EXPECT_EQ(s->Size(), 5);
    EXPECT_EQ(ReadAll(*s), A(u8"Опись"));
    s->SetSize(3);
    EXPECT_EQ(ReadAll(*s), A(u8"Опи"));
    // The stream is released before Cancel, which brings back the full text.
    s.reset();
    S->Cancel();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Опись фонда №5"));
}

// Growing or shrinking a blob through the stream is a change of the record like a write: Cancel
// brings the stored text back, in a fresh edit as in one after a post.
TEST_F(Notes, SizeSetThroughTheStreamIsUndoneByCancel) {
    const rtl::AnsiString stored = A(u8"Опись фонда №5");
    // Three sizes: shrinking to 5, growing past 14 to 20, and emptying to 0.
    for (int64_t size : {int64_t{5}, int64_t{20}, int64_t{0}}) {
        SCOPED_TRACE(size);
        // With postedBefore the edit follows a post of the same text, so Cancel must restore the
        // posted record rather than the loaded one.
        for (bool postedBefore : {false, true}) {
            if (postedBefore) {
                S->Edit();
                S.F("note")->SetAsString(stored);
                S->Post();
            }
            S->Edit();
            { Stream("note", bmReadWrite)->SetSize(size); }
            // The text length equals the size set in each case, including the 6 bytes added when
            // growing from 14 to 20.
            EXPECT_EQ(static_cast<int64_t>(S.F("note")->AsString().size()), size);
            S->Cancel();
            EXPECT_EQ(S.F("note")->AsString(), stored);
            S->Next();
            S->First();
            EXPECT_EQ(S.F("note")->AsString(), stored);
        }
    }
}

TEST_F(Notes, WideMemoIsAccessedAsUtf16) {
    auto s = Stream("wnote", bmRead);
    const WideString expected = rtl::UTF8ToWide(u8"Широкий текст");
    // Size counts bytes, two per UTF-16 unit.
    EXPECT_EQ(s->Size(), static_cast<int64_t>(expected.size() * 2));
    std::string bytes = ReadAll(*s);
    EXPECT_EQ(WideString(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2), expected);
    s.reset();
    S->Edit();
    S.F("wnote")->SetAsWideString(rtl::UTF8ToWide(u8"Ёлка"));
    S->Post();
    EXPECT_EQ(S.F("wnote")->AsWideString(), rtl::UTF8ToWide(u8"Ёлка"));
    // AsString converts the wide memo's text to single-byte ANSI.
    EXPECT_EQ(S.F("wnote")->AsString(), A(u8"Ёлка"));
}

TEST_F(Notes, MemoValuesKeepTheirTextTypeAndNull) {
    Variant note = S.F("note")->Value();
    Variant wnote = S.F("wnote")->Value();
    // A memo's Value is an ANSI string variant and a wide memo's is a UTF-16 one, and both are
    // null on the second row.
    EXPECT_EQ(note.VType(), rtl::varString);
    EXPECT_EQ(note.AsAnsiString(), A(u8"Опись фонда №5"));
    EXPECT_EQ(wnote.VType(), rtl::varOleStr);
    EXPECT_EQ(WideString(wnote.WideRef()), rtl::UTF8ToWide(u8"Широкий текст"));
    S->Last();
    EXPECT_TRUE(S.F("note")->Value().IsNull());
    EXPECT_TRUE(S.F("wnote")->Value().IsNull());
}

TEST_F(Notes, WritableStreamNeedsEditingAndAWritableField) {
    // Without Edit both writable modes are refused, and the stored text stays as it was.
    EXPECT_EQ(ErrorOf([&] { Stream("note", bmWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { Stream("note", bmReadWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Опись фонда №5"));
    S->Edit();
    // Even while editing, a read-only field refuses a write stream, and a non-blob field fails the
    // cast inside CreateBlobStream.
    EXPECT_EQ(ErrorOf([&] { Stream("locked", bmWrite); }), "Field 'locked' cannot be modified");
    EXPECT_EQ(S.F("locked")->AsString(), A(u8"Закрыто"));
    EXPECT_EQ(ErrorOf([&] { S->CreateBlobStream(S.F("id"), bmRead); }), "Invalid class typecast");
}

TEST_F(Notes, ReadStreamNeverChangesTheStoredBlob) {
    // Runs once outside and once inside an edit; a read stream ignores writes and resizes in both.
    for (bool editing : {false, true}) {
        if (editing) S->Edit();
        auto s = Stream("note", bmRead);
        const char text[] = "xyz";
        // Write reports 0 bytes, so WriteBuffer, which needs all 3, throws EWriteError.
        EXPECT_EQ(s->Write(text, 3), 0);
        EXPECT_THROW(s->WriteBuffer(text, 3), rtl::EWriteError);
        s->SetSize(1);
        static_cast<TBlobStream&>(*s).Truncate();
        EXPECT_EQ(ReadAll(*s), A(u8"Опись фонда №5"));
    }
    // Cancel ends the second pass's edit, and moving away and back confirms the store was not
    // touched.
    S->Cancel();
    S->Next();
    S->First();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Опись фонда №5"));
}

TEST_F(Notes, NullBlobAndEmptyDataset) {
    S->Last();
    EXPECT_TRUE(S.F("note")->IsNull());
    // A null blob gives a readable stream of size 0.
    EXPECT_EQ(Stream("note", bmRead)->Size(), 0);

    TDataSetHolder empty{NoteColumns(), {}};
    empty->Open();
    // With no records, a write-mode stream is created without Edit but is not opened, so reads,
    // writes and Size all give 0.
    auto s = rtl::TOwnedPtr<rtl::TStream>(empty->CreateBlobStream(empty.F("note"), bmWrite));
    char buf[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(static_cast<TBlobStream&>(*s).Opened());
    EXPECT_EQ(s->Write(buf, 4), 0);
    EXPECT_EQ(s->Read(buf, 4), 0);
    EXPECT_EQ(s->Size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Rowset attributes

TEST_F(Notes, FieldSchemaAttributesByDataType) {
    S->CheckDataSetService();
    TField* plain = S.F("id");
    TField* memo = S.F("note");
    // Each entry gives a field, type, size, precision, scale, fixed flag and the expected
    // attribute text; the same id field yields different texts per type, e.g. float precision 7
    // gives r4 of 4 bytes, 15 gives float of 8, and a non-fixed memo gets rs:long.
    ExpectSchemas(
        S.DS.get(),
        {
            {plain, mdtString, 41, 40, 0, false, u"dt:type=\"string\" dt:maxLength=\"40\" rs:dbtype=\"str\""},
            {plain, mdtString, 11, 10, 0, true,
             u"dt:type=\"string\" dt:maxLength=\"10\" rs:dbtype=\"str\" rs:fixedlength=\"true\""},
            {memo, mdtMemo, 8, 0, 0, false,
             u"dt:type=\"string\" dt:maxLength=\"2147483647\" rs:dbtype=\"str\" rs:long=\"true\""},
            {plain, mdtWideString, 42, 20, 0, false, u"dt:type=\"string\" dt:maxLength=\"20\""},
            {plain, mdtFloat, 8, 7, 0, false, u"dt:type=\"r4\" dt:maxLength=\"4\" rs:precision=\"7\""},
            {plain, mdtFloat, 8, 15, 0, false, u"dt:type=\"float\" dt:maxLength=\"8\" rs:precision=\"15\""},
            {plain, mdtInt32, 4, 0, 0, true,
             u"dt:type=\"int\" dt:maxLength=\"4\" rs:precision=\"10\" rs:fixedlength=\"true\""},
            {plain, mdtVariant, 8, 0, 0, true, u"dt:type=\"string\""},
            {plain, mdtDateTime, 8, 0, 0, false,
             u"dt:type=\"datetime\" rs:dbtype=\"variantdate\" dt:maxLength=\"8\" rs:scale=\"0\" rs:precision=\"0\""},
            {plain, mdtTime, 8, 0, 0, false, u"dt:type=\"time\" dt:maxLength=\"8\" rs:scale=\"0\" rs:precision=\"0\""},
            {plain, mdtBoolean, 2, 0, 0, false, u"dt:type=\"boolean\" dt:maxLength=\"2\""},
            {plain, mdtCurrency, 8, 19, 0, false,
             u"dt:type=\"number\" rs:dbtype=\"currency\" dt:maxLength=\"8\" rs:precision=\"19\""},
            {memo, mdtBlob, 8, 0, 0, false, u"dt:type=\"bin.hex\" dt:maxLength=\"2147483647\" rs:long=\"true\""},
            {plain, mdtVarBytes, 102, 100, 0, false, u"dt:type=\"bin.hex\" dt:maxLength=\"100\""},
            {plain, mdtFmtBCD, 34, 18, 4, false,
             u"dt:type=\"number\" rs:dbtype=\"numeric\" dt:maxLength=\"34\" rs:scale=\"4\" rs:precision=\"18\""},
            {plain, mdtGuid, 39, 38, 0, false, u"dt:type=\"uuid\" dt:maxLength=\"16\""},
            {plain, mdtUInt8, 1, 3, 0, false, u"dt:type=\"ui1\" dt:maxLength=\"1\" rs:precision=\"3\""},
        });

    // A required field adds rs:maybenull="false"; it is reset so later tests see the default.
    plain->SetRequired(true);
    EXPECT_EQ(Schema(S.DS.get(), plain, mdtInt16, 2, 0),
              u"<s:datatype dt:type=\"i2\" dt:maxLength=\"2\" rs:precision=\"5\" rs:maybenull=\"false\">");
    plain->SetRequired(false);
    // Types with no rowset datatype raise instead of writing a schema.
    for (TMemDataType unsupported : {mdtObject, mdtReference, mdtArray, mdtTable, mdtCursor, mdtSQLTimeStamp})
        EXPECT_EQ(ErrorOf([&] { Schema(S.DS.get(), plain, unsupported, 8, 0); }), "Data type is not supported");
}

TEST_F(Notes, FieldColumnAttributes) {
    S->CheckDataSetService();
    TField* id = S.F("id");
    TFieldDesc* desc = S->FieldDescOf(id);
    // Key and autoincrement flags set on the description show up as rs:keycolumn and
    // rs:autoincrement.
    desc->KeyColumn = true;
    desc->AutoIncrement = true;
    XmlWriter w;
    w.WriteStartElement(u"s:AttributeType");
    // The name argument "ident" differs from the field name, and the field name then goes into
    // rs:name.
    S->DataSetService()->WriteFieldAttributes(id, desc, w, u"ident");
    EXPECT_EQ(w.Text(),
              u"<s:AttributeType name=\"ident\" rs:name=\"id\" rs:number=\"1\" rs:nullable=\"true\" "
              u"rs:writeunknown=\"true\" rs:basecolumn=\"id\" rs:keycolumn=\"true\" rs:autoincrement=\"true\">");

    XmlWriter w2;
    w2.WriteStartElement(u"s:AttributeType");
    TField* locked = S.F("locked");
    // For the read-only field 5 with an empty name argument, the element takes the field name and
    // carries no rs:name, rs:nullable or rs:writeunknown.
    S->DataSetService()->WriteFieldAttributes(locked, S->FieldDescOf(locked), w2, u"");
    EXPECT_EQ(w2.Text(), u"<s:AttributeType name=\"locked\" rs:number=\"5\" rs:basecolumn=\"locked\">");
}

TEST(RowsetValues, FieldValuesAsXmlText) {
    // The comma separator is set, yet the expected float and currency texts use a dot.
    rtl::TScopedFormatSettings settings;  // comma decimal separator
    // The 500 ms are dropped in the texts, which show whole seconds only.
    const rtl::TDateTime when = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(7, 8, 9, 500);
    TDataSetHolder S{{{u"f", mdtFloat, 8, 15},
                      {u"d", mdtDate, 8},
                      {u"t", mdtTime, 8},
                      {u"dt", mdtDateTime, 8},
                      {u"b", mdtBoolean, 2},
                      {u"c", mdtCurrency, 8},
                      {u"photo", mdtBlob, PointerSlotSize},
                      {u"name", mdtString, 41, 40},
                      {u"wname", mdtWideString, 42, 20},
                      {u"n", mdtInt32, 4}},
                     {{Variant(1.5), Variant::FromDate(rtl::EncodeDate(2024, 3, 5)),
                       Variant::FromDate(rtl::EncodeTime(7, 8, 9, 0)), Variant::FromDate(when), Variant(true),
                       Variant(rtl::Currency::FromScaled(123400)), Variant::FromBytes(rtl::TBytes{0x00, 0xAB, 0x10}),
                       Variant(A(u8"\"Тест\" & <'ok'>")), Variant(rtl::UTF8ToWide(u8"Ширина")), Variant(-42)}}};
    S->Open();
    S->CheckDataSetService();
    // The currency scaled 123400 reads as 12.34, so four decimal places are implied; blob bytes
    // become upper-case hex.
    ExpectValueTexts(S, {
                            {"f", u"1.5"},
                            {"d", u"2024-03-05T00:00:00"},
                            {"t", u"07:08:09"},
                            {"dt", u"2024-03-05T07:08:09"},
                            {"b", u"True"},
                            {"c", u"12.34"},
                            {"photo", u"00AB10"},
                            {"wname", u"\u0428\u0438\u0440\u0438\u043d\u0430"},
                            {"n", u"-42"},
                        });
    // The value's five special characters become entities in the attribute, nothing else changes.
    XmlWriter w;
    w.WriteStartElement(u"z:row");
    WriteXmlAttribute(w, u"name", ValueText(S, "name"));
    EXPECT_EQ(w.Text(), u"<z:row name=\"&#x22;\u0422\u0435\u0441\u0442&#x22; &#x26; &#x3c;&#x27;ok&#x27;&#x3e;\">");
}

TEST_F(Notes, OldValueReadsTheBlobBeforeTheEdit) {
    S->Edit();
    S.F("note")->SetAsString(A(u8"Правка"));
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Правка"));
    // OldValue gives the text from before the edit while the field shows the edit.
    EXPECT_EQ(S.F("note")->OldValue().AsAnsiString(), A(u8"Опись фонда №5"));
    S->Post();
    EXPECT_EQ(S.F("note")->AsString(), A(u8"Правка"));
}

// A memo's value is read from the store without a stream: it must give what the read stream
// gives, in each state the record is read in.
TEST_F(Notes, MemoValuesMatchTheReadStreamInEveryState) {
    auto viaStream = [&](const char* Field) {
        auto s = Stream(Field, bmRead);
        return ReadAll(*s);
    };
    // Gives a wide variant's UTF-16 code units as raw bytes, so it compares equal to what the wide
    // memo's stream reads.
    auto wide = [](const Variant& V) {
        const WideString w(V.WideRef());
        return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    };
    const WideString oldWide = rtl::UTF8ToWide(u8"Широкий текст");
    S->Edit();
    S.F("note")->SetAsString(A(u8"Правка, лист 3"));
    // Setting empty wide text makes the field null, as every case below expects.
    S.F("wnote")->SetAsWideString(u"");
    struct Case {
        const char* What;
        std::function<void()> Step;
        std::string Note, WideBytes;
        bool NoteNull, WideNull;
    };
    const std::string none;
    // Steps run in order and build on each other: post, move to the null row, then return to the
    // first row.
    const std::vector<Case> cases = {
        {"edited", [] {}, A(u8"Правка, лист 3"), none, false, true},
        {"posted", [&] { S->Post(); }, A(u8"Правка, лист 3"), none, false, true},
        {"null row", [&] { S->Last(); }, none, none, true, true},
        {"back", [&] { S->First(); }, A(u8"Правка, лист 3"), none, false, true},
    };
    for (const Case& c : cases) {
        c.Step();
        Variant note = S.F("note")->Value(), wnote = S.F("wnote")->Value();
        EXPECT_EQ(note.IsNull(), c.NoteNull) << c.What;
        EXPECT_EQ(wnote.IsNull(), c.WideNull) << c.What;
        if (!c.NoteNull) {
            EXPECT_EQ(note.AsAnsiString(), c.Note) << c.What;
        }
        if (!c.WideNull) {
            EXPECT_EQ(wide(wnote), c.WideBytes) << c.What;
        }
        // For a null value the read stream must yield no bytes.
        EXPECT_EQ(c.NoteNull ? none : note.AsAnsiString(), viaStream("note")) << c.What;
        EXPECT_EQ(c.WideNull ? none : wide(wnote), viaStream("wnote")) << c.What;
    }
    // The values before an edit are read from the rollback copy.
    S->Edit();
    S.F("note")->SetAsString("x");
    S.F("wnote")->SetAsWideString(oldWide + u"!");
    EXPECT_EQ(S.F("note")->OldValue().AsAnsiString(), A(u8"Правка, лист 3"));
    // The wide memo was emptied and posted, so its old value converts to an empty string.
    EXPECT_EQ(rtl::VarToWideStr(S.F("wnote")->OldValue()), u"");
    EXPECT_EQ(WideString(S.F("wnote")->NewValue().WideRef()), oldWide + u"!");
    // Cancel drops both edits, and the posted note comes back.
    S->Cancel();
    EXPECT_EQ(S.F("note")->Value().AsAnsiString(), A(u8"Правка, лист 3"));
}
