// Encrypted large-object fields on a real SQLite file: a binary value and a Unicode text go to the
// file in the encryptor's stored form and come back whole.
#include <algorithm>
#include <string>

#include "data/crypto/CRDECUtil.h"
#include "tests/components/uni_fixture.h"

namespace unitest {
namespace {

struct UniEncryptedBlobTest : UniFixture {
    void SetUp() override {
        UniFixture::SetUp();
        // Each test starts from a new files table.
        Raw("CREATE TABLE files (id INTEGER PRIMARY KEY, body BLOB, title TEXT);");
    }
    void TearDown() override {
        // The queries are released before the encryptor, so no query is left holding an encryptor
        // that no longer exists.
        Queries.clear();
        Encryptor.reset();
        UniFixture::TearDown();
    }

    // Each call makes a new query with body and title encrypted by the fixture's encryptor.
    VUdeVizov* Files() {
        VUdeVizov* q = Query("SELECT id, body, title FROM files ORDER BY id");
        q->Encryption()->SetEncryptor(Encryptor.get());
        q->Encryption()->SetFields("body;title");
        return q;
    }

    rtl::TOwnedPtr<TUniEncryptor> Encryptor{rtl::Create<TUniEncryptor>(nullptr)};
};

rtl::TBytes Binary(size_t Size) {
    rtl::TBytes b(Size);
    // Byte i is (i * 7) % 251; for example, byte 0 is 0 and byte 36 is 252 % 251 = 1.
    for (size_t i = 0; i < Size; ++i) b[i] = static_cast<uint8_t>((i * 7) % 251);  // zero bytes included
    return b;
}

TEST_F(UniEncryptedBlobTest, BinaryValuesStoreTheirEncryptedBytesAndReadBackWhole) {
    // The first 16 bytes of the tag, for comparison with the start of each stored value.
    const std::string tag(reinterpret_cast<const char*>(crypto::EncryptedValueTag), 16);
    struct Case {
        crypto::TCREncryptionAlgorithm Algorithm;
        crypto::TCREncDataHeader Header;
        size_t Size;
    };
    const Case cases[] = {
        {crypto::eaBlowfish, crypto::ehTagAndHash, 5},
        {crypto::eaAES256, crypto::ehTagAndHash, 70000},  // longer than one piece of a blob
        {crypto::eaRC4, crypto::ehTag, 33},
        {crypto::eaCast128, crypto::ehNone, 1001},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Algorithm) << "/" << int(c.Header) << "/" << c.Size);
        Encryptor->SetEncryptionAlgorithm(c.Algorithm);
        Encryptor->SetDataHeader(c.Header);
        Encryptor->SetPassword("blob key");
        const rtl::TBytes plain = Binary(c.Size);
        // Each case reads under its own settings: the rows of the others are gone.
        Raw("DELETE FROM files");
        // Ids run from 1 to 4, one per case.
        ++id;
        VUdeVizov* q = Files();
        q->Open();
        q->Append();
        q->FieldByName("id")->SetAsInteger(id);
        static_cast<db::TBlobField*>(q->FieldByName("body"))->SetAsBytes(plain);
        q->Post();
        q->Close();

        const litetest::TRawValue stored =
            litetest::RawValue(File, "SELECT body FROM files WHERE id = " + std::to_string(id));
        EXPECT_EQ(stored.Type, SQLITE_BLOB);
        if (c.Header == crypto::ehNone) {
            // With no header, the stored value is exactly as long as the plain one.
            EXPECT_EQ(stored.Bytes.size(), c.Size);
        } else {
            const size_t h = c.Header == crypto::ehTagAndHash ? 20 : 0;
            const size_t b = c.Algorithm == crypto::eaRC4 ? 32 : c.Algorithm == crypto::eaAES256 ? 16 : 8;
            // Blowfish with tag and hash over 5 bytes: h = 20, b = 8, (5 + 20 + 8) / 8 + 1 = 5, so
            // 24 + 40 = 64 bytes. RC4 with tag only over 33 bytes: b = 32, (33 + 8) / 32 + 1 = 2,
            // so 24 + 64 = 88 bytes.
            EXPECT_EQ(stored.Bytes.size(), 24 + b * ((c.Size + h + 8) / b + 1));
            EXPECT_EQ(stored.Bytes.substr(0, 16), tag);
        }
        // The plain bytes, up to their first 16, must not appear anywhere in the stored value.
        EXPECT_EQ(stored.Bytes.find(std::string(plain.begin(), plain.begin() + std::min<size_t>(c.Size, 16))),
                  std::string::npos);

        q->Open();
        // The row is found again by its id and read back under the same encryptor settings.
        ASSERT_TRUE(q->Locate(u"id", Variant(id), {}));
        EXPECT_EQ(static_cast<db::TBlobField*>(q->FieldByName("body"))->AsBytes(), plain);
        q->Close();
        // The next case changes the encryptor, so it gets a new query from `Files`.
        Queries.clear();
    }
}

TEST_F(UniEncryptedBlobTest, UnicodeTextIsStoredAsHexadecimalTextAndReadBackWhole) {
    Encryptor->SetEncryptionAlgorithm(crypto::eaAES128);
    Encryptor->SetPassword("text key");
    // Makes the provider work with Unicode text, so the title goes to the encryptor as UTF-16.
    Conn->SpecificOptions()->Add("SQLite.UseUnicode=True");
    const rtl::WideString title = u"Grüße \u65e5\u672c \u042f\u0411";  // characters beyond the code page
    VUdeVizov* q = Files();
    q->Open();
    q->Append();
    q->FieldByName("id")->SetAsInteger(1);
    q->FieldByName("title")->SetAsWideString(title);
    q->Post();
    q->Close();

    const std::vector<std::string> stored = Column("SELECT title FROM files WHERE id = 1");
    ASSERT_EQ(stored.size(), 1u);
    const std::string hex = crypto::BufferToHex(crypto::EncryptedValueTag, 16);
    EXPECT_EQ(stored[0].substr(0, hex.size()), hex);
    // The stored text is uppercase hexadecimal only and starts with the tag in that form.
    EXPECT_EQ(stored[0].find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // A UTF-16 value of n bytes: 24 + T bytes, two hexadecimal digits each.
    const size_t n = title.size() * 2, t = 16 * ((n + 20 + 8) / 16 + 1);
    // The title has 11 UTF-16 characters, so n = 22 and t = 16 * ((22 + 28) / 16 + 1) = 64, giving
    // 2 * (24 + 64) = 176 digits.
    EXPECT_EQ(stored[0].size(), 2 * (24 + t));

    q->Open();
    // The new query reads the title back equal to the one written, characters beyond the code page
    // included.
    EXPECT_EQ(q->FieldByName("title")->AsWideString(), title);
}

}  // namespace
}  // namespace unitest
