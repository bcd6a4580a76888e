// Linked into the test programs of the window model, the display backend, the editors, the grid
// and the application: their tests fail on an error nobody expected.
#include "tests/support/error_watch.h"

namespace {

const bool gInstalled = [] {
    rtl::SetErrorWatcher(&testsupport::WatchError);
    return true;
}();

}  // namespace
