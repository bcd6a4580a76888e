// Where a store's record keeps each field: the null flags of every descriptor right after the
// data, calculated values in the area behind the record, and one-byte integers in one- or
// two-byte slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// A data field, a calculated field kept in the record data and one kept in the calculated area:
// data 8 bytes, three flags, record 11 bytes, calculated area 5 bytes.
TEST(RecordNullFlags, EveryDescriptorHasItsOwnFlagAfterTheData) {
    TTestStore data({{u"A", mdtInt32, 4},
                     {u"C1", mdtInt32, 4, 0, false, 0, fdkCalculated},
                     {u"C2", mdtInt32, 4, 0, false, 0, fdkCalculatedArea}});
    data.OpenStore();
    ASSERT_EQ(data.DataSize(), 8);
    ASSERT_EQ(data.RecordSize(), 11);
    ASSERT_EQ(data.CalcRecordSize(), 5);
    EXPECT_EQ(data.Fields()[2]->Offset, 11);

    TBuf buf(data);
    const auto* bytes = static_cast<const uint8_t*>(buf.get());
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(bytes[8 + n - 1], 1) << n;

    // Writing one field clears its flag alone; its value lands at its own offset.
    data.PutFieldAsVariant(3, buf.get(), Variant(0x01020304));
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[10], 0);
    int32_t stored;
    std::memcpy(&stored, bytes + 11, sizeof stored);
    EXPECT_EQ(stored, 0x01020304);
    EXPECT_EQ(data.GetFieldValue(3, buf.get()).AsInteger(), 0x01020304);
    EXPECT_TRUE(data.GetNull(1, buf.get()));

    data.PutFieldAsVariant(2, buf.get(), Variant(7));
    EXPECT_EQ(bytes[9], 0);
    std::memcpy(&stored, bytes + 4, sizeof stored);
    EXPECT_EQ(stored, 7);
    data.SetNull(3, buf.get(), true);
    EXPECT_EQ(bytes[10], 1);
    EXPECT_EQ(bytes[9], 0);
}

// A one-byte integer in a two-byte slot fills both bytes, so a reader of the whole slot sees the
// value; in a one-byte slot the next field's byte stays as it was.
TEST(RecordSlots, OneByteIntegersFillTheirSlot) {
    struct Case {
        TMemDataType Type;
        int Size;
        int Value;
        uint8_t Low, High;
    };
    const Case cases[] = {
        {mdtInt8, 2, -3, 0xFD, 0xFF},
        {mdtInt8, 1, -3, 0xFD, 0x5A},
        {mdtUInt8, 2, 250, 0xFA, 0x00},
        {mdtUInt8, 1, 250, 0xFA, 0x5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type * 10 + c.Size);
        TTestStore data({{u"X", c.Type, c.Size}, {u"Y", mdtInt8, 1}});
        data.OpenStore();
        TBuf buf(data);
        auto* bytes = static_cast<uint8_t*>(buf.get());
        data.PutFieldAsVariant(2, buf.get(), Variant(static_cast<signed char>(0x5A)));
        if (c.Size == 2) bytes[1] = 0x77;
        data.PutFieldAsVariant(1, buf.get(), Variant(c.Value));
        EXPECT_EQ(bytes[0], c.Low);
        EXPECT_EQ(bytes[1], c.Size == 2 ? c.High : 0x5A);
        EXPECT_EQ(data.GetFieldValue(1, buf.get()).AsInteger(), c.Value);
        EXPECT_EQ(data.GetFieldValue(2, buf.get()).AsInteger(), 0x5A);
    }
}

// A store that builds its own descriptors names them uniquely before it lays them out, and finds
// them by those names.
TEST(RecordNullFlags, OwnDescriptorsAreNamedUniquelyAndFoundByName) {
    TTestStore data(
        {{u"ID", mdtInt32, 4}, {u"id", mdtInt32, 4}, {u"", mdtInt32, 4}, {u"Имя", mdtInt32, 4}, {u"ИМЯ", mdtInt32, 4}});
    data.OpenStore();
    EXPECT_EQ(data.Fields()[0]->Name, u"ID");
    EXPECT_EQ(data.Fields()[1]->Name, u"id_1");
    EXPECT_EQ(data.Fields()[2]->Name, u"_0");
    EXPECT_EQ(data.Fields()[3]->Name, u"Имя");
    EXPECT_EQ(data.Fields()[4]->Name, u"ИМЯ_1");
    EXPECT_EQ(data.FieldByName(u"ID_1")->FieldNo, 2);
    EXPECT_EQ(data.FieldByName(u"_0")->FieldNo, 3);
    EXPECT_EQ(data.FieldByName(u"имя_1")->FieldNo, 5);
}

}  // namespace
