// Large parameter values as the database file holds them after a statement ran: text, bytes,
// wide text, a stream's contents, a blob shared by two parameters and an empty one.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Streams.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::A;
using litedataset::LiteDataSetFixture;

namespace {

struct LargeParamValuesTest : LiteDataSetFixture {
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        Conn->ExecSQL("CREATE TABLE docs (id INTEGER PRIMARY KEY, body, data)");
        Sql.reset(rtl::Create<TCustomDASQL>(nullptr));
        Sql->SetConnection(Conn.get());
        Sql->SetSQL("INSERT INTO docs (id, body, data) VALUES (:id, :body, :data)");
    }
    void Insert(int Id) {
        Sql->Params()->ParamByName("id")->WriteAsInteger(Id);
        Sql->Execute();
    }
    litetest::TRawValue Column(const char* Name, int Id) {
        return litetest::RawValue(Conn->Database,
                                  std::string("SELECT ") + Name + " FROM docs WHERE id = " + std::to_string(Id));
    }
    TDAParam* Body() { return Sql->Params()->ParamByName("body"); }
    TDAParam* Data() { return Sql->Params()->ParamByName("data"); }

    rtl::TOwnedPtr<TCustomDASQL> Sql;
};

}  // namespace

TEST_F(LargeParamValuesTest, MemoAndBlobValuesLandAsTextAndBytes) {
    const rtl::TBytes bytes = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    Body()->SetAsMemo(A(u8"Опись дел №1"));
    Data()->SetAsBlob(bytes);
    Insert(1);

    // Wide text beyond the single-byte code page, in a blob the parameter only refers to.
    auto wide = rtl::TSharedRef<store::TBlob>::Adopt(store::CreateSharedObject<store::TBlob>(true));
    wide->SetAsWideString(u"Ω-€-ж");
    Body()->SetAsMemoRef(wide.get());
    // A stream's contents from its start, wherever it was left.
    rtl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    Data()->LoadFromStream(stream, db::ftBlob);
    Insert(2);

    const litetest::TRawValue text1 = Column("body", 1), data1 = Column("data", 1);
    EXPECT_EQ(text1.Type, SQLITE_TEXT);
    EXPECT_EQ(text1.Bytes, std::string(reinterpret_cast<const char*>(u8"Опись дел №1")));
    EXPECT_EQ(data1.Type, SQLITE_BLOB);
    EXPECT_EQ(data1.Bytes, std::string(bytes.begin(), bytes.end()));
    const litetest::TRawValue text2 = Column("body", 2), data2 = Column("data", 2);
    EXPECT_EQ(text2.Type, SQLITE_TEXT);
    EXPECT_EQ(text2.Bytes, std::string(reinterpret_cast<const char*>(u8"Ω-€-ж")));
    EXPECT_EQ(data2.Type, SQLITE_BLOB);
    EXPECT_EQ(data2.Bytes, std::string(bytes.begin(), bytes.end()));
}

TEST_F(LargeParamValuesTest, SharedAndEmptyBlobsLandAsTheirHoldersSeeThem) {
    rtl::TOwnedPtr<TDAParams> others(rtl::Create<TDAParams>(nullptr));
    auto* source = static_cast<TDAParam*>(others->Add());
    source->SetAsMemo("shared text");
    source->SetName("body");
    Body()->Assign(source);
    Data()->SetAsMemo("");
    Insert(1);

    // The source's own write after the copy reaches neither the copy nor the file.
    source->SetAsString("changed");
    Data()->Clear();
    Insert(2);

    EXPECT_EQ(Column("body", 1).Bytes, "shared text");
    EXPECT_EQ(Column("body", 2).Bytes, "shared text");
    EXPECT_EQ(Column("data", 1).Type, SQLITE_NULL);
    EXPECT_EQ(Column("data", 2).Type, SQLITE_NULL);
    EXPECT_EQ(source->AsString(), "changed");
}
