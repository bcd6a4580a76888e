// Checks of the state code relies on (a dataset open where its fields are read, an index within
// its list), made in debug and sanitizer builds. A broken one raises EAssertionFailed with the
// text, the source file and the line, as the runtime's other consistency checks do; release
// builds compile them out, condition and all, so a check must have no effect of its own.
#pragma once

#include "framework/rtl/Exceptions.h"

#ifndef NDEBUG
#define RTL_ASSERT(Condition, Text) ::rtl::Assert(static_cast<bool>(Condition), (Text), __FILE__, __LINE__)
#else
#define RTL_ASSERT(Condition, Text) static_cast<void>(0)
#endif
