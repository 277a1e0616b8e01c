// The directory's step results in the words the test cases are written in: a login's 0
// failed, 1 read, -1 read with handed-over accounts; the identity's 0 done, -1 no status to
// the first request, -2 neither answered 200; a download's 1 received, 0 not.
#pragma once

#include "service/step_result.h"

inline int LoginWord(const StepResult& r) { return !r.ok() ? 0 : r.handedOver ? -1 : 1; }
inline int IdentityWord(const StepResult& r) { return r.ok() ? 0 : r.httpStatus == 0 ? -1 : -2; }
inline int UpdateWord(const StepResult& r) { return r.ok() ? 1 : 0; }
