#pragma once
// The one place that reaches <coroutine>, so a toolchain without it can put a stand-in here.
#include <coroutine>
