// Windows build: the POSIX names come from the platform facade.
#pragma once
#include "platform/win32/posix_facade.h"
