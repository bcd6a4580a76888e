// The provider record set through the fake provider: block fetching and the record count, fetch
// settings, mapped and encrypted columns, and failures while opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expect_raise.h"
#include "reverse_encryptor.h"
#include "tests/support/fake_provider.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using namespace store;
using fake::TFakeConnection;
using fake::TFakeRecordSet;
using store::TSQLParser;

namespace {

using accesstest::ExpectAssertion;
using accesstest::TReverseEncryptor;

// Each test gets a fresh connected fake connection and a record set over a two-column result (id,
// name). Tests add rows through Rows before opening.
class RecordSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Conn.reset(fake::CreateConnectedConnection());
        Conn->Result.Columns = {{"id", mdtInt32, 0}, {"name", mdtString, 20}};
        RS.reset(rtl::Create<TFakeRecordSet>());
        RS->SetConnection(Conn.get());
        RS->SetSQL("SELECT id, name FROM t");
    }
    // The record set is released before the connection because it holds a raw pointer to it.
    void TearDown() override {
        RS.reset();
        Conn.reset();
    }

    // Replaces the result with n rows named "row" plus the id. For example, n=3 gives ids 1,2,3,
    // or 3,2,1 when descending.
    void Rows(int n, bool descending = false) {
        Conn->Result.Rows.clear();
        for (int i = 1; i <= n; ++i) {
            const int id = descending ? n + 1 - i : i;
            Conn->Result.Rows.push_back({id, AnsiString("row") + std::to_string(id)});
        }
    }

    // Walks forward from the start; the ids in order.
    std::vector<int> ReadAll() {
        std::vector<int> ids;
        void* buf = RS->AllocRecBuf();
        // Rewinds so that the first GetNextRecord lands on the first record.
        RS->SetToBegin();
        for (;;) {
            RS->GetNextRecord(buf);
            // Eof is raised by the move past the last record, so it is tested before the buffer is
            // read.
            if (RS->GetEof()) break;
            // Field numbers are 1-based, so field 1 is id.
            ids.push_back(RS->GetFieldValue(1, buf).AsInteger());
        }
        RS->FreeRecBuf(buf);
        return ids;
    }

    // Counts the block manager's free list, which holds the unused slots left in partly filled
    // blocks. It also checks that each one carries the free marker.
    int FreeItems() {
        int n = 0;
        for (TRecordItem* it = RS->BlockManager().FirstFree; it; it = it->Next) {
            EXPECT_EQ(it->CheckByte, ItemCheckFree);
            ++n;
        }
        return n;
    }

    rtl::TOwnedPtr<TFakeConnection> Conn;
    rtl::TOwnedPtr<TFakeRecordSet> RS;
};

}  // namespace

TEST_F(RecordSetTest, FetchesInBlocksAsTheCursorMoves) {
    Rows(60);
    RS->SetProp(pidFetchRows, 25);
    RS->Open();
    // Without fetch-all, Open reads only the first block of 25.
    EXPECT_EQ(RS->BlockSizes, (std::vector<int>{25}));
    EXPECT_EQ(RS->GetRecordCount(), 25);
    EXPECT_FALSE(RS->IsFetchEnded());

    std::vector<int> ids = ReadAll();
    ASSERT_EQ(ids.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
    // Walking to the end pulled the rest on demand: 25 + 25 + 10 = 60.
    EXPECT_EQ(RS->BlockSizes, (std::vector<int>{25, 25, 10}));
    EXPECT_TRUE(RS->PartlyUsedBlock());
    EXPECT_EQ(RS->GetRecordCount(), 60);
    // The last block was allocated for 25 items but holds 10, leaving 15 items on the free list.
    EXPECT_EQ(FreeItems(), 15);
    EXPECT_TRUE(RS->IsFetchEnded());
    // After the walk ran past the end, the record number reads 0.
    EXPECT_EQ(RS->GetRecordNo(), 0);

    // Record numbers and values hold across the block boundaries.
    RS->SetRecordNo(51);
    void* buf = RS->AllocRecBuf();
    // Record 51 is the first row of the third block (51–60), so numbering runs across the block
    // links.
    RS->GetRecord(buf);
    EXPECT_EQ(RS->GetFieldValue(2, buf).AsAnsiString(), "row51");
    RS->FreeRecBuf(buf);

    RS->Close();
    // Closing releases the blocks, including the partly used one.
    EXPECT_FALSE(RS->PartlyUsedBlock());
}

TEST_F(RecordSetTest, FetchAllAtOpenAndEmptyResults) {
    Rows(60);
    RS->SetProp(pidFetchRows, 25);
    RS->SetProp(pidFetchAll, true);
    RS->Open();
    // With fetch-all, Open keeps fetching until the result is exhausted, so all three blocks
    // arrive before it returns.
    EXPECT_EQ(RS->BlockSizes, (std::vector<int>{25, 25, 10}));
    EXPECT_EQ(RS->GetRecordCount(), 60);
    EXPECT_TRUE(RS->IsFetchEnded());
    EXPECT_EQ(ReadAll().size(), 60u);
    RS->Close();

    Rows(0);
    // The fake keeps its block log across opens, so it is cleared to check the second open on its
    // own.
    RS->BlockSizes.clear();
    RS->Open();
    // An empty result allocates no block at all, and the first move reports Eof at once.
    EXPECT_TRUE(RS->BlockSizes.empty());
    EXPECT_EQ(RS->GetRecordCount(), 0);
    void* buf = RS->AllocRecBuf();
    RS->GetNextRecord(buf);
    EXPECT_TRUE(RS->GetEof());
    RS->FreeRecBuf(buf);
}

TEST_F(RecordSetTest, FilteredRowsAreCountedByRenumbering) {
    Rows(60);
    RS->SetProp(pidFetchRows, 25);
    // Keeps only even ids, so 30 of the 60 rows pass.
    RS->FilterFunc = [this](void* rec) { return RS->GetFieldValue(1, rec).AsInteger() % 2 == 0; };
    RS->Open();
    std::vector<int> ids = ReadAll();
    ASSERT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids.back(), 60);
    // The count covers only the rows that pass the filter, across all three blocks.
    EXPECT_EQ(RS->GetRecordCount(), 30);
    // Record numbers follow the filtered order, so record 30 is the row with id 60.
    RS->SetRecordNo(30);
    EXPECT_EQ(RS->GetRecordNo(), 30);
}

TEST_F(RecordSetTest, UniDirectionalAndTheFetchAllLock) {
    RS->SetProp(pidFetchAll, true);
    RS->SetProp(pidUniDirectional, true);
    Variant v;
    // Unidirectional mode turns fetch-all off, and a later attempt to set it back is ignored.
    RS->GetProp(pidFetchAll, v);
    EXPECT_FALSE(v.AsBoolean());
    RS->SetProp(pidFetchAll, true);
    EXPECT_FALSE(RS->FetchAllFlag());

    Rows(30);
    RS->SetProp(pidFetchRows, 10);
    RS->Open();
    EXPECT_EQ(ReadAll().size(), 30u);
    void* buf = RS->AllocRecBuf();
    // Moving backwards in a unidirectional set ends at Bof instead of returning an earlier row.
    RS->GetPriorRecord(buf);
    EXPECT_TRUE(RS->GetBof());
    RS->FreeRecBuf(buf);
    RS->Close();

    rtl::TOwnedPtr<TFakeRecordSet> locked(rtl::Create<TFakeRecordSet>());
    // While LockFetchAll is set, requests to turn fetch-all on are ignored. They work again once
    // it is cleared.
    locked->SetProp(pidLockFetchAll, true);
    locked->SetProp(pidFetchAll, true);
    EXPECT_FALSE(locked->FetchAllFlag());
    locked->SetProp(pidLockFetchAll, false);
    locked->SetProp(pidFetchAll, true);
    EXPECT_TRUE(locked->FetchAllFlag());
}

TEST_F(RecordSetTest, SortingAPartlyFetchedSetFetchesTheRestFirst) {
    Rows(60, true);
    RS->SetProp(pidFetchRows, 25);
    RS->Open();
    EXPECT_EQ(RS->BlockSizes.size(), 1u);
    // Sorting needs every row, so setting the index fetches the two remaining blocks first.
    // Sorting then turns the descending ids into ascending order.
    RS->SetProp(pidIndexFieldNames, "id");
    EXPECT_EQ(RS->BlockSizes.size(), 3u);
    std::vector<int> ids = ReadAll();
    ASSERT_EQ(ids.size(), 60u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 60);
}

TEST_F(RecordSetTest, PropertyIds) {
    const std::pair<int, Variant> accepted[] = {
        {pidUniDirectional, false},    {pidFetchRows, 7},        {pidFetchAll, true},     {pidLongStrings, false},
        {pidFlatBuffers, false},       {pidCompressBlobMode, 3}, {pidReadOnly, true},     {pidLockFetchAll, false},
        {pidExtendedFieldsInfo, true}, {pidDefaultValues, true}, {pidFieldsOrigin, true}, {pidRefreshAfterUpdate, true},
        {pidEncryptedFields, "a,b"},
    };
    // Each id in the table is accepted by SetProp on the record set.
    for (const auto& [id, value] : accepted) EXPECT_TRUE(RS->SetProp(id, value)) << id;
    EXPECT_EQ(RS->FetchRows(), 7);
    EXPECT_FALSE(RS->LongStrings());
    EXPECT_FALSE(RS->FlatBuffers());
    EXPECT_EQ(RS->GetCommand()->CompressBlobMode(), 3);
    EXPECT_EQ(RS->EncryptedFields(), "a,b");
    // These four boolean properties read back what was just set.
    for (int id : {pidFetchAll, pidExtendedFieldsInfo, pidDefaultValues, pidFieldsOrigin}) {
        Variant v;
        ASSERT_TRUE(RS->GetProp(id, v));
        EXPECT_TRUE(v.AsBoolean()) << id;
    }
    Variant v;
    // pidAutoCommit is not a record-set property, and pidUniDirectional can be set but not read
    // back. Both fail an assertion whose message contains the given text.
    ExpectAssertion([&] { RS->SetProp(pidAutoCommit, true); }, "5");
    ExpectAssertion([&] { RS->GetProp(pidUniDirectional, v); }, "20");
}

TEST_F(RecordSetTest, ConstructionDefaults) {
    rtl::TOwnedPtr<TFakeRecordSet> rs(rtl::Create<TFakeRecordSet>());
    EXPECT_TRUE(rs->LongStrings());
    EXPECT_TRUE(rs->FlatBuffers());
    EXPECT_TRUE(rs->MapRules()->InheritsFrom(&fake::TFakeMapRules::StaticClass()));
    EXPECT_EQ(&rs->TablesInfo()->TableInfoClass(), &TCRTableInfo::StaticClass());
    EXPECT_TRUE(rs->IsCaseSensitive());
    // Before a command has run, the record set reports neither backward fetching nor rows.
    EXPECT_FALSE(rs->CanFetchBack());
    EXPECT_FALSE(rs->ReturnsRows());
    EXPECT_FALSE(rs->NeedConvertEOL());
    rs->SetConnection(Conn.get());
    // NeedConvertEOL follows the connection's setting and is read at call time, so changing the
    // connection after SetConnection still counts.
    Conn->SetProp(pidConvertEOL, true);
    EXPECT_TRUE(rs->NeedConvertEOL());
    // Text, memo, blob and variable-length byte types can be encrypted. Fixed bytes, integers,
    // GUIDs and cursors cannot.
    for (TMemDataType t : {mdtString, mdtBlob, mdtMemo, mdtExtString, mdtVarBytes, mdtExtVarBytes, mdtWideString,
                           mdtExtWideString, mdtWideMemo})
        EXPECT_TRUE(rs->IsEncryptableDataType(t)) << t;
    for (TMemDataType t : {mdtBytes, mdtInt32, mdtGuid, mdtCursor, mdtUInt8})
        EXPECT_FALSE(rs->IsEncryptableDataType(t)) << t;
}

TEST_F(RecordSetTest, OpenFailureLeavesNothingPreparedOrExecuting) {
    Rows(5);
    // Only the next execution fails. The retry below runs normally.
    Conn->FailExecutions = 1;
    EXPECT_THROW(RS->Open(), fake::EFakeError);
    EXPECT_FALSE(RS->Active());
    EXPECT_FALSE(RS->GetCommand()->GetPrepared());
    // After the failed open, the command is no longer prepared and its cursor is back to inactive.
    EXPECT_EQ(RS->GetCommand()->GetCursorState(), csInactive);
    // The next open works.
    RS->Open();
    EXPECT_EQ(ReadAll().size(), 5u);
    RS->Close();

    // A store prepared before the open stays prepared for the next attempt.
    RS->Prepare();
    // This time the store was prepared before Open, so the failure should undo only the execution.
    Conn->FailExecutions = 1;
    EXPECT_THROW(RS->Open(), fake::EFakeError);
    // An explicit Prepare survives the failed open, and the cursor goes back to the prepared state
    // rather than inactive.
    EXPECT_TRUE(RS->Prepared());
    EXPECT_TRUE(RS->GetCommand()->GetPrepared());
    EXPECT_EQ(RS->GetCommand()->GetCursorState(), csPrepared);
    RS->Open();
    EXPECT_EQ(ReadAll().size(), 5u);
}

namespace {

// A provider whose cursor fails right after the statement ran, before it reports rows.
class TFailingCursorRecordSet : public TFakeRecordSet {
    RTL_CLASS(TFailingCursorRecordSet, TFakeRecordSet)
public:
    // Prepares the command itself, runs the base execution, then throws. The failure therefore
    // arrives after the statement has run and a cursor exists.
    void ExecCommand() override {
        FCommand->Prepare();
        TCRRecordSet::ExecCommand();
        throw rtl::Exception("cursor lost");
    }
};

}  // namespace

TEST_F(RecordSetTest, AFailureWhileExecutingLeavesTheCursorInactive) {
    Rows(3);
    // Runs once where Open does its own preparing and once after an explicit Prepare, because
    // cleanup must differ between the two.
    for (bool preparedBefore : {false, true}) {
        SCOPED_TRACE(preparedBefore ? "prepared before" : "not prepared");
        rtl::TOwnedPtr<TFailingCursorRecordSet> rs(rtl::Create<TFailingCursorRecordSet>());
        rs->SetConnection(Conn.get());
        rs->SetSQL("SELECT id, name FROM t");
        if (preparedBefore) rs->Prepare();
        accesstest::ExpectMessage([&] { rs->Open(); }, "cursor lost");
        // The open cursor left by the throw is closed either way.
        EXPECT_EQ(rs->GetCommand()->GetCursorState(), csInactive);
        // Preparedness goes back to what it was before Open: unprepared if Open prepared it,
        // prepared if the test did.
        EXPECT_EQ(rs->Prepared(), preparedBefore);
        EXPECT_FALSE(rs->Active());
    }
}

TEST_F(RecordSetTest, UnprepareEmptiesTheTablesInfo) {
    RS->Prepare();
    EXPECT_TRUE(RS->Prepared());
    EXPECT_TRUE(RS->GetCommand()->GetPrepared());
    // A table entry is added by hand so the test can see Unprepare remove it.
    RS->TablesInfo()->Add()->SetTableName("t");
    RS->Unprepare();
    EXPECT_EQ(RS->TablesInfo()->Count(), 0);
    EXPECT_FALSE(RS->GetCommand()->GetPrepared());
}

TEST_F(RecordSetTest, BreakAndFetchHooks) {
    Rows(30);
    RS->SetProp(pidFetchRows, 10);
    int before = 0, after = 0;
    RS->OnBeforeFetch = [&](bool&) { ++before; };
    RS->OnAfterFetch = [&] { ++after; };
    RS->Open();
    // Open performed exactly one fetch, so each hook ran once.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    // The break is passed through the before-fetch hook's cancel flag. The first hook leaves it
    // set, so FetchNext fetches nothing and no block is added. A hook that clears the flag lets
    // the next fetch go ahead.
    RS->BreakFetch();
    EXPECT_FALSE(RS->FetchNext(0));
    EXPECT_EQ(RS->BlockSizes.size(), 1u);
    RS->OnBeforeFetch = [](bool& cancel) { cancel = false; };
    EXPECT_TRUE(RS->FetchNext(0));
}

// --- mapped columns ---

TEST_F(RecordSetTest, RuleForTheColumnsOwnTypeLeavesNoConverter) {
    // A rule that maps id to its own type int32 is treated as no mapping.
    RS->MapRules()->AddRule("id", 0, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    Rows(1);
    RS->Open();
    auto* id = static_cast<TCRFieldDesc*>(RS->Fields()[0]);
    // Neither the rule nor a converter is recorded on the field.
    EXPECT_EQ(id->MapRule, nullptr);
    EXPECT_EQ(id->OnDemandConverter, nullptr);
}

namespace {

// Integer to text and back, to see the conversion path without depending on the converter library.
void IntToText(TStringHeap*, const void* Source, int32_t, int32_t, void* Dest, int32_t DestLength, int32_t, bool) {
    int32_t v;
    std::memcpy(&v, Source, 4);
    // Writes the integer as decimal text. The limit of DestLength + 1 leaves room for the
    // terminating zero.
    std::snprintf(static_cast<char*>(Dest), static_cast<size_t>(DestLength) + 1, "%d", v);
}
void TextToInt(TStringHeap*, const void* Source, int32_t, int32_t, void* Dest, int32_t, int32_t, bool) {
    // atoi yields 0 for text that is not numeric, without raising an error.
    const int32_t v = std::atoi(static_cast<const char*>(Source));
    std::memcpy(Dest, &v, 4);
}

}  // namespace

TEST_F(RecordSetTest, MappedColumnIsConvertedOnlyWhenAsked) {
    TCRMapRule* rule = RS->MapRules()->AddRule("id", 0, -1, -1, -1, -1, mdtString, -1, -1, false);
    Rows(3);
    RS->Open();
    auto* id = static_cast<TCRFieldDesc*>(RS->Fields()[0]);
    ASSERT_EQ(id->MapRule, rule);
    ASSERT_NE(id->OnDemandConverter, nullptr);
    EXPECT_EQ(id->OnDemandConverter->DestDataType, mdtString);
    // A rule without a length still gives the string target a positive mapped length.
    EXPECT_GT(id->MapLength, 0);
    TOnDemandConverter converter;
    converter.GetConverter = IntToText;
    converter.PutConverter = TextToInt;
    // Swaps the fake's converter for the local functions above. The local object must outlive
    // every call below that uses the field.
    id->OnDemandConverter = &converter;

    void* buf = RS->AllocRecBuf();
    RS->GetNextRecord(buf);
    // The second row is read, so the id is 2.
    RS->GetNextRecord(buf);
    const void* slot = static_cast<const uint8_t*>(buf) + id->Offset;
    char text[64] = {};
    // The last argument asks for the converted form. Passing false returns the raw stored integer.
    RS->GetFieldData(id, slot, text, true);
    EXPECT_STREQ(text, "2");
    int32_t raw = 0;
    RS->GetFieldData(id, slot, &raw, false);
    EXPECT_EQ(raw, 2);

    char input[] = "41";
    // Writing in converted form runs PutConverter, so the text "41" is stored as the integer 41.
    RS->PutFieldData(id, static_cast<uint8_t*>(buf) + id->Offset, input, false, true);
    std::memcpy(&raw, slot, 4);
    EXPECT_EQ(raw, 41);
    RS->FreeRecBuf(buf);
}

// A column converted into a heap type reaches its reader as text in place, and text written
// to it goes back as the stored number; what cannot be converted leaves the value as it was.
TEST_F(RecordSetTest, HeapTypedConversionIsReadAndWrittenInPlace) {
    RS->MapRules()->AddRule("id", 0, -1, -1, -1, -1, mdtExtString, 10, -1, false);
    Rows(2);
    RS->Open();
    EXPECT_EQ(RS->ConvertedType(RS->Fields()[0]), mdtExtString);
    // The unmapped name column reports no converted type.
    EXPECT_EQ(RS->ConvertedType(RS->Fields()[1]), mdtUnknown);
    void* buf = RS->AllocRecBuf();
    RS->GetNextRecord(buf);
    RS->GetNextRecord(buf);
    // Eleven bytes hold the mapped length of 10 plus the terminator.
    char text[11] = {};
    bool blank = true;
    // blank receives whether the field is null. It starts true so the test shows GetField cleared
    // it.
    RS->GetField(1, buf, text, blank, true);
    EXPECT_FALSE(blank);
    EXPECT_STREQ(text, "2");
    RS->PutField(1, buf, "41", false, true);
    EXPECT_EQ(RS->GetFieldValue(1, buf).AsInteger(), 41);
    // A failed conversion raises an error prefixed with the field name.
    accesstest::ExpectMessage([&] { RS->PutField(1, buf, "4x", false, true); },
                              "Field: id\r\n4x is an invalid integer value");
    // After the rejected "4x", the field keeps the 41 written before.
    EXPECT_EQ(RS->GetFieldValue(1, buf).AsInteger(), 41);
    RS->FreeRecBuf(buf);
}

TEST_F(RecordSetTest, ConverterErrorsNameTheField) {
    RS->MapRules()->AddRule("name", 0, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    Conn->Result.Rows = {{1, "not a number"}};
    RS->Open();
    auto* name = static_cast<TCRFieldDesc*>(RS->Fields()[1]);
    ASSERT_NE(name->OnDemandConverter, nullptr);
    TOnDemandConverter failing;
    // A converter that always throws, so the test can see how the record set reports the error.
    failing.GetConverter = [](TStringHeap*, const void*, int32_t, int32_t, void*, int32_t, int32_t, bool) {
        throw rtl::EConvertError("'not a number' is not a valid integer value");
    };
    name->OnDemandConverter = &failing;
    void* buf = RS->AllocRecBuf();
    RS->GetNextRecord(buf);
    int32_t value = 0;
    try {
        RS->GetFieldData(name, static_cast<const uint8_t*>(buf) + name->Offset, &value, true);
        ADD_FAILURE();
    } catch (const rtl::EConvertError& e) {
        // The record set prefixes "Field: " plus the field name and a CRLF to the converter's own
        // message.
        EXPECT_STREQ(e.what(), "Field: name\r\n'not a number' is not a valid integer value");
    }
    RS->FreeRecBuf(buf);
}

// --- encrypted columns ---

TEST_F(RecordSetTest, EncryptedColumnsAreDecryptedAsTheyArrive) {
    TReverseEncryptor encryptor;
    RS->SetEncryptor(&encryptor);
    // The uppercase "NAME" still selects the name column, so field names in this list are matched
    // without regard to case.
    RS->SetProp(pidEncryptedFields, "NAME");
    Conn->Result.Rows = {{1, "cba"}, {2, "NULL"}};
    RS->Open();
    void* buf = RS->AllocRecBuf();
    RS->GetNextRecord(buf);
    EXPECT_EQ(RS->GetFieldValue(2, buf).AsAnsiString(), "abc");
    RS->GetNextRecord(buf);
    EXPECT_TRUE(RS->GetFieldValue(2, buf).IsNull());
    RS->FreeRecBuf(buf);
    // Each of the two rows was decrypted once, both with the same kind.
    EXPECT_EQ(encryptor.Kinds, (std::vector<int>{1, 1}));
    // An encrypted column without a map rule has no field converter.
    EXPECT_EQ(RS->GetFieldConverter("name", 0, 0, 0), nullptr);
}

// What a fetched row shows to a filter or a calculation is the plain value, not the stored one.
TEST_F(RecordSetTest, FiltersAndCalculationsSeeDecryptedValues) {
    TReverseEncryptor encryptor;
    RS->SetEncryptor(&encryptor);
    RS->SetProp(pidEncryptedFields, "name");
    // Blocks of two rows put the third row in a second block, so decryption is checked across a
    // block boundary.
    RS->SetProp(pidFetchRows, 2);
    Conn->Result.Rows = {{1, "cba"}, {2, "fed"}, {3, "cba"}};
    std::vector<AnsiString> calculated;
    RS->CalcRecordEvent = [&](void* rec, const void*) {
        calculated.push_back(RS->GetFieldValue(2, rec).AsAnsiString());
    };
    RS->FilterFunc = [this](void* rec) { return RS->GetFieldValue(2, rec).AsAnsiString() == "abc"; };
    RS->Open();
    // The filter compares decrypted text, so rows 1 and 3 ("abc") pass and row 2 ("def") does not.
    EXPECT_EQ(ReadAll(), (std::vector<int>{1, 3}));
    EXPECT_EQ(RS->GetRecordCount(), 2);
    // The calculation ran for every fetched row, including row 2, which the filter later dropped.
    EXPECT_EQ(calculated, (std::vector<AnsiString>{"abc", "def", "abc"}));
}

TEST_F(RecordSetTest, EncryptingAColumnOfAnotherTypeIsRefused) {
    TReverseEncryptor encryptor;
    RS->SetEncryptor(&encryptor);
    RS->SetProp(pidEncryptedFields, "id");
    Rows(1);
    try {
        RS->Open();
        FAIL();
    } catch (const rtl::Exception& e) {
        // This column has no registered database type name, so the message gives the type as a
        // number.
        EXPECT_STREQ(e.what(), "Data type cannot be encrypted: 4");
    }
    EXPECT_FALSE(RS->Active());
}

// --- field descriptors ---

TEST(CRFieldDesc, AssignTakesOnlyProviderDescriptors) {
    TCRFieldDesc source;
    source.Name = u"id";
    source.DataType = mdtInt32;
    source.DBType = 601;
    source.DBLength = 10;
    source.MapLength = 20;
    TCRFieldDesc copy;
    // Assign copies the provider fields as well as the base ones, including DBType, DBLength and
    // MapLength.
    copy.Assign(source);
    EXPECT_EQ(copy.Name, u"id");
    EXPECT_EQ(copy.DBType, 601);
    EXPECT_EQ(copy.DBLength, 10);
    EXPECT_EQ(copy.MapLength, 20);
    TFieldDesc plain;
    // Assigning from a plain TFieldDesc is rejected by an assertion.
    ExpectAssertion([&] { copy.Assign(plain); }, "Assertion failure");
}

TEST(CRFieldDesc, QuotedNamePerModeIsKept) {
    rtl::TOwnedPtr<TSQLInfo> info(rtl::Create<TSQLInfo>(&TSQLParser::StaticClass()));
    TCRFieldDesc plain, spaced;
    plain.Name = plain.ColumnName = u"title";
    spaced.Name = u"alias";
    spaced.ColumnName = u"full title";
    // In mode 0 the name is quoted only when needed. In mode 1 it is always quoted.
    EXPECT_EQ(plain.QuotedName(info.get(), 0), "title");
    EXPECT_EQ(plain.QuotedName(info.get(), 1), "\"title\"");
    // The quoted name is built from ColumnName, not Name, and the space forces quotes even in mode
    // 0.
    EXPECT_EQ(spaced.QuotedName(info.get(), 0), "\"full title\"");
    spaced.ColumnName = u"changed";  // cached per mode
    // The first result for each mode is cached, so a later change to ColumnName does not show.
    EXPECT_EQ(spaced.QuotedName(info.get(), 0), "\"full title\"");
    EXPECT_FALSE(plain.IsNational());
}

TEST_F(RecordSetTest, DataHelperWalksAStore) {
    Rows(3);
    RS->SetProp(pidFetchAll, true);
    RS->Open();
    rtl::TOwnedPtr<TDataHelper> helper(rtl::Create<TDataHelper>(RS.get()));
    // The helper's record buffer must exist before NextRecord fills it.
    helper->AllocBuffer();
    RS->SetToBegin();
    std::vector<AnsiString> names;
    while (helper->NextRecord()) names.push_back(helper->GetFieldValue(2).AsAnsiString());
    EXPECT_EQ(names, (std::vector<AnsiString>{"row1", "row2", "row3"}));
    // InitRecord clears the buffer, and AppendRecord writes it into the store, raising the count
    // from 3 to 4.
    helper->InitRecord();
    helper->SetFieldValue(1, 4);
    helper->SetFieldValue(2, "row4");
    helper->AppendRecord();
    EXPECT_EQ(RS->GetRecordCount(), 4);
}

// --- fetching backwards ---

namespace {

// Reads the result from its end, a block at a time, as a provider with a backward cursor would.
class TBackwardRecordSet : public TFakeRecordSet {
    RTL_CLASS(TBackwardRecordSet, TFakeRecordSet)
public:
    bool CanFetchBack() override { return true; }
    // Records the number of rows so that the first backward fetch starts at the end of the result.
    void ExecCommand() override {
        TFakeRecordSet::ExecCommand();
        FBackPos = FakeConnection()->Result.Rows.size();
    }
    bool FetchNext(int Flag) override {
        // Only a nonzero flag fetches. A zero flag, or no rows left before FBackPos, returns false
        // without allocating a block.
        if (Flag == 0 || FBackPos == 0) return false;
        const auto& rows = FakeConnection()->Result.Rows;
        // n is the smaller of the block size and the rows remaining. For 10 rows at 4 per block
        // this gives 4, then 4, then 2.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(FFetchRows), FBackPos));
        TItemBlock* block = nullptr;
        // The block is always sized for FFetchRows, even when fewer rows fill it.
        FBlockMan.AllocBlock(block, FFetchRows);
        for (int i = 0; i < n; ++i) {
            void* rec = TBlockManager::RecordOf(FBlockMan.BlockItem(block, i));
            InitRecord(rec);
            // Takes the n rows just before FBackPos. With FBackPos at 10 and n at 4, these are
            // indexes 6..9, which hold ids 7..10.
            const auto& row = rows[FBackPos - static_cast<size_t>(n) + static_cast<size_t>(i)];
            // PutFieldAsVariant takes 1-based field numbers, while the fake row is indexed from 0.
            for (int c = 0; c < FieldCount(); ++c) PutFieldAsVariant(c + 1, rec, row[static_cast<size_t>(c)]);
        }
        FBackPos -= static_cast<size_t>(n);
        // Passing true links the block before the current first item, so the list still runs in
        // the rows' order.
        FetchBlock(block, n, true);
        BlockSizes.push_back(n);
        return true;
    }

private:
    size_t FBackPos = 0;
};

}  // namespace

TEST_F(RecordSetTest, BackwardBlocksAreLinkedBeforeTheFirstRow) {
    rtl::TOwnedPtr<TBackwardRecordSet> rs(rtl::Create<TBackwardRecordSet>());
    rs->SetConnection(Conn.get());
    rs->SetSQL("SELECT id, name FROM t");
    rs->SetProp(pidFetchRows, 4);
    Rows(10);
    rs->Open();
    // Nothing was fetched during Open.
    EXPECT_TRUE(rs->BlockSizes.empty());
    // The last block is read first, as a cursor opened at its end would.
    ASSERT_TRUE(rs->FetchNext(1));
    rs->SetToEnd();
    void* buf = rs->AllocRecBuf();
    std::vector<int> ids;
    for (;;) {
        // Moving back past the first loaded row triggers the next backward fetch, until FetchNext
        // reports no rows left.
        rs->GetPriorRecord(buf);
        if (rs->GetBof()) break;
        ids.push_back(rs->GetFieldValue(1, buf).AsInteger());
    }
    rs->FreeRecBuf(buf);
    EXPECT_EQ(ids, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // The blocks arrived from the end: ids 7–10, then 3–6, then 1–2.
    EXPECT_EQ(rs->BlockSizes, (std::vector<int>{4, 4, 2}));
    EXPECT_FALSE(rs->PartlyUsedBlock());  // only a forward fetch marks it
    // The list reads forwards in the rows' order too.
    std::vector<int> forward;
    for (TRecordItem* it = rs->FirstItem(); it; it = it->Next) {
        int32_t v;
        // Reads the id straight from record memory at the field's offset, bypassing the record
        // set's accessors.
        std::memcpy(&v, TBlockManager::RecordOf(it) + rs->Fields()[0]->Offset, 4);
        forward.push_back(v);
    }
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(RecordSetTest, SortColumnsTakeTheConnectionsDefaultSortType) {
    // The connection's default sort type applies to sort columns that do not name their own.
    Conn->SetProp(pidDefaultSortType, static_cast<int>(stCaseInsensitive));
    Rows(3);
    RS->SetProp(pidFetchAll, true);
    RS->Open();
    RS->SetProp(pidIndexFieldNames, "name");
    ASSERT_EQ(RS->SortColumns().size(), 1u);
    EXPECT_EQ(RS->SortColumns()[0].SortType, stCaseInsensitive);
}
