// What would reach a user as an error: a state check failing as it raises, an exception that no
// handler took and went to the application's handler, a message box with the error icon. A
// watcher (tests install one to fail on what they did not expect) hears each as it happens; the
// program itself installs none.
#pragma once

#include "framework/rtl/Types.h"

namespace rtl {

enum class TErrorKind { Assertion, Unhandled, ErrorBox };

using TErrorWatcher = void (*)(TErrorKind Kind, const AnsiString& Text);

// Installs a watcher (nullptr for none) and returns the previous one.
TErrorWatcher SetErrorWatcher(TErrorWatcher Watcher) noexcept;
// Tells the watcher, if any.
void ReportError(TErrorKind Kind, const AnsiString& Text);

}  // namespace rtl
