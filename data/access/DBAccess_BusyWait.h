// The host's busy indication around one server round of a connection or dataset component.
#pragma once

#include "data/store/MemData_Store.h"

namespace daccess {

// Begins the indication when made and ends it when the scope is left, by an error too.
class TBusyWait {
public:
    TBusyWait() { store::TData::BeginBusyWait(); }
    ~TBusyWait() {
        try {
            store::TData::EndBusyWait();
        } catch (...) {
            // A host's hook that fails must not take the round's own outcome with it.
        }
    }
    TBusyWait(const TBusyWait&) = delete;
    TBusyWait& operator=(const TBusyWait&) = delete;
};

}  // namespace daccess
