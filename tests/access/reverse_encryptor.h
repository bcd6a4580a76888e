// A field encryptor whose decryption reverses the value (by characters for wide text) and notes
// the kind it was given; a value starting "NULL" decrypts to nothing.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/store/CRFieldEncryptor.h"
#include "framework/rtl/Variant.h"

namespace accesstest {

class TReverseEncryptor : public store::TCRFieldEncryptor {
public:
    int EncryptValue(const void*, int, int, rtl::Variant&) override { return 0; }
    bool DecryptValue(void* Data, int& Length, int Kind) override {
        Kinds.push_back(Kind);
        if (Kind == store::ekWideString) {
            auto* w = static_cast<char16_t*>(Data);
            if (Length >= 8 && std::u16string_view(w, 4) == u"NULL") {
                Length = 0;
                return false;
            }
            std::reverse(w, w + Length / 2);
            return true;
        }
        auto* p = static_cast<char*>(Data);
        if (Length >= 4 && std::memcmp(p, "NULL", 4) == 0) {
            Length = 0;
            return false;
        }
        std::reverse(p, p + Length);
        return true;
    }
    std::vector<int> Kinds;
};

}  // namespace accesstest
