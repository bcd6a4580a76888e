#include <gtest/gtest.h>

#include <string>

#include "data/crypto/CREncryption.h"
#include "data/store/MemData.h"

using namespace crypto;

// The stored vector chains into the first enciphered block, so a flip in its first four bytes
// changes only the fixed word in front of the length. That word is not a check: the value behind
// it is whole and its digest still matches, so it is read back under every hash action.
TEST(EncryptedValueFixedWord, FlippedFixedWordStillReadsTheValue) {
    for (auto algorithm : {eaBlowfish, eaAES128, eaRC4}) {
        for (auto header : {ehTagAndHash, ehTag}) {
            rtl::TOwnedPtr<TCREncryptor> e(rtl::Create<TCREncryptor>(nullptr));
            e->SetEncryptionAlgorithm(algorithm);
            e->SetDataHeader(header);
            e->SetPassword("secret");
            const std::string plain = "value behind a flipped word";
            rtl::Variant result;
            int length = static_cast<int>(plain.size());
            e->Encrypt(plain.data(), store::mdtBytes, result, length);
            TBytes stored = result.AsBytes();
            stored[16] ^= 0x5A;
            stored[19] ^= 0x01;
            length = static_cast<int>(stored.size());
            ASSERT_TRUE(e->Decrypt(stored.data(), store::mdtBytes, length)) << int(algorithm) << "/" << int(header);
            EXPECT_EQ(std::string(stored.begin(), stored.begin() + length), plain)
                << int(algorithm) << "/" << int(header);
        }
    }
}
