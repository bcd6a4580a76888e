// What a connection's main database held at a moment, in a form that the data module can keep
// without the whole provider.
#pragma once

#include <cstdint>

namespace sqlite {

// Equal stamps of one connection mean nothing was changed in the main database in between. Another
// connection's writes not yet committed, which a connection reading uncommitted data over the
// shared cache sees, move neither.
struct TLiteChangeStamp {
    uint64_t Handle = 0;       // the open handle's number, never given to another in the process
    uint32_t DataVersion = 0;  // moves with each commit, this connection's or another's
    int64_t OwnChanges = 0;    // this connection's rows written
    bool operator==(const TLiteChangeStamp&) const = default;
};

}  // namespace sqlite
