#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "data/crypto/CRCipher.h"
#include "tests/crypto/hex_bytes.h"

using namespace crypto;
using cryptotest::FromHex;

namespace {

// The published RC4 key stream, written out apart from the cipher under test.
TBytes Rc4KeyStream(const TBytes& Key, size_t Size) {
    uint8_t S[256];
    for (int i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + S[i] + Key[static_cast<size_t>(i) % Key.size()]) & 255;
        std::swap(S[i], S[j]);
    }
    TBytes out(Size);
    for (size_t n = 0, i = 0, j = 0; n < Size; ++n) {
        i = (i + 1) & 255;
        j = (j + S[i]) & 255;
        std::swap(S[i], S[j]);
        out[n] = S[(S[i] + S[j]) & 255];
    }
    return out;
}

TBytes Sample(size_t n) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
    return b;
}

}  // namespace

// RC4's 32-byte blocks take the key stream in turn and are chained by the mode like any block
// cipher's: C[i] = P[i] xor C[i-1] xor K[i] from the vector, and a final part block is XORed
// with the enciphered chaining block. Decryption in pieces must undo it front to back.
TEST(StreamCipherChaining, Rc4BlocksChainFromTheVector) {
    const TBytes key = FromHex("0102030405060708");
    TBytes iv = FromHex("F1E2D3C4B5A69788");
    iv.resize(32, 0);
    for (int mode : {cmCBC, cmECB}) {
        for (size_t n : {32u, 70u, 129u}) {
            const TBytes plain = Sample(n);
            const size_t full = n / 32;
            const TBytes stream = Rc4KeyStream(key, (full + 1) * 32);
            TBytes expected(n);
            TBytes chain = iv;
            for (size_t b = 0; b < full; ++b) {
                for (size_t i = 0; i < 32; ++i) {
                    uint8_t c = plain[b * 32 + i] ^ stream[b * 32 + i];
                    if (mode == cmCBC) c ^= chain[i];
                    expected[b * 32 + i] = c;
                }
                if (mode == cmCBC)
                    chain.assign(expected.begin() + static_cast<std::ptrdiff_t>(b * 32),
                                 expected.begin() + static_cast<std::ptrdiff_t>((b + 1) * 32));
            }
            for (size_t i = full * 32; i < n; ++i) expected[i] = plain[i] ^ chain[i - full * 32] ^ stream[i];

            TCipher_RC4 rc4;
            rc4.SetMode(mode);
            rc4.SetKey(key);
            rc4.SetIV(iv.data(), 8);
            TBytes data = plain;
            rc4.EncryptBuffer(data.data(), n);
            EXPECT_EQ(data, expected) << "mode " << mode << ", " << n << " bytes";

            rc4.Reset();
            rc4.DecryptBuffer(data.data(), 32);
            rc4.DecryptBuffer(data.data() + 32, n - 32);
            EXPECT_EQ(data, plain) << "mode " << mode << ", " << n << " bytes";
        }
    }
}
