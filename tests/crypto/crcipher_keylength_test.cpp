// Keys of every legal length reach the key schedule whole: published vectors for the ciphers
// whose key length varies.
#include <gtest/gtest.h>

#include <string>

#include "data/crypto/CRCipher.h"
#include "tests/crypto/hex_bytes.h"

using namespace crypto;
using cryptotest::FromHex;

// Each case keys Blowfish with a prefix of the 24-byte key, Bytes * 2 hex digits long, so the
// 9-byte case takes the first 18 digits.
TEST(Ciphers, BlowfishKeysOfGrowingLength) {
    const std::string key = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
    const struct {
        int Bytes;
        const char* Encrypted;
    } cases[] = {{4, "BE1E639408640F05"},  {8, "E87A244E2CC85E82"},  {9, "15750E7A4F4EC577"},
                 {16, "93142887EE3BE15C"}, {17, "03429E838CE2D14B"}, {24, "05044B62FA52D080"}};
    for (const auto& c : cases) {
        // A fresh cipher for each case, so no key schedule carries over from the previous length.
        TCipher_Blowfish bf;
        bf.SetMode(cmECB);
        bf.SetKey(FromHex(key.substr(0, static_cast<size_t>(c.Bytes) * 2)));
        TBytes data = FromHex("FEDCBA9876543210");
        bf.EncryptBuffer(data.data(), data.size());
        EXPECT_EQ(BufferToHex(data.data(), data.size()), c.Encrypted) << c.Bytes << "-byte key";
    }
}

TEST(Ciphers, Rc4LongKeys) {
    const struct {
        const char* Key;
        const char* Stream;
    } cases[] = {
        {"0102030405060708090A0B0C0D0E0F10", "9AC7CC9A609D1EF7B2932899CDE41B97"},
        {"0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20", "EAA6BD25880BF93D3F5D1E4CA2611D91"},
    };
    for (const auto& c : cases) {
        TCipher_RC4 rc4;
        rc4.SetKey(FromHex(c.Key));
        // Enciphering zero bytes yields the bare key stream, since RC4 XORs its stream into the
        // data; each case checks the first 16 bytes of the stream for a 16- or 32-byte key.
        TBytes zeros(16);
        rc4.EncryptBuffer(zeros.data(), zeros.size());
        EXPECT_EQ(BufferToHex(zeros.data(), zeros.size()), c.Stream) << c.Key;
    }
}
