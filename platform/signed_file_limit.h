// The largest file the installer's signature check accepts. The reception refuses a larger
// announced file before writing anything, so an endless or oversized reply cannot fill the
// disk with a file that could never run anyway.
#pragma once

#include <cstddef>

constexpr size_t kMaxSignedFileBytes = size_t(1) << 30;  // 1 GiB; an installer is far smaller
