// A library that exports two of the network entry points, one from each of the two libraries, for
// the tests that bind them by name.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) uint32_t OpenSCManagerA(...) { return 17; }

__attribute__((visibility("default"))) uint32_t NetApiBufferFree(...) { return 23; }
}
