// Checks of the state the application's code relies on (a query open where its fields are read,
// an index within its list), made in debug and sanitizer builds. A broken one raises
// EAssertionFailed with the text, the source file and the line, as the house's other
// consistency checks do; release builds compile them out.
#pragma once

#include "framework/rtl/Exceptions.h"

#ifndef NDEBUG
#define APP_ASSERT(Condition, Text) ::rtl::Assert(static_cast<bool>(Condition), (Text), __FILE__, __LINE__)
#else
#define APP_ASSERT(Condition, Text) static_cast<void>(0)
#endif
