// Test vectors written as hexadecimal text.
#pragma once

#include <cstdint>
#include <string>

#include "data/crypto/CRCipher.h"

namespace cryptotest {

inline crypto::TBytes FromHex(const std::string& h) {
    crypto::TBytes b(h.size() / 2);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(crypto::HexDigitValue(h[2 * i]) * 16 + crypto::HexDigitValue(h[2 * i + 1]));
    return b;
}

}  // namespace cryptotest
