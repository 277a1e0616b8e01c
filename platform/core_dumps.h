// The wizard holds the customer's password (typed, sealed, on the installer's command line)
// for most of its life; a core dump or a debugger attached by another program of the same
// user would carry it out of the process.
#pragma once

// Turns core dumps off for this process and its children (RLIMIT_CORE 0) and makes it
// non-dumpable (PR_SET_DUMPABLE 0: no core even where the limit is raised again, and no
// ptrace attach or /proc memory reads by other processes of the user). True when both held.
bool DisableCoreDumps();
