// The application's name for the runtime's state checks (RTL_ASSERT): made in debug and sanitizer
// builds, compiled out of release ones.
#pragma once

#include "framework/rtl/Assert.h"

#define APP_ASSERT(Condition, Text) RTL_ASSERT(Condition, Text)
