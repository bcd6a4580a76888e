// Byte strings written as lists of numbers, for the encoding tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "data/store/CLRClasses.h"

namespace storetest {

inline store::TBytes Bytes(std::initializer_list<int> values) {
    store::TBytes b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

}  // namespace storetest
