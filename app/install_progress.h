// What the installer's messages have reported so far. It belongs to the wizard's installer
// session, not to one run of the installer: the percentages, the abandoned flag and the
// retry count carry over to the next try.
#pragma once

struct InstallProgress {
  int lastPercent = 0;     // last percentage shown by a progress message
  bool abandoned = false;  // the installer gave up; the finished messages are ignored
  int retryCount = 0;      // one dot per retry on the status line
};

// The percentage of a progress message: received (an unsigned 32-bit count) times 100
// over total (a signed 32-bit count), in floating point, truncated toward zero. False
// when there is no percentage: a total of 0, or a result no int can hold.
bool ProgressPercent(long received, long total, int* percent);
