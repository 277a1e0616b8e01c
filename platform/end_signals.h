// SIGTERM and SIGHUP (the session's log-out, a shutdown, a closed terminal) as a request to
// end the program the way its own Close does, handled by the event loop rather than inside
// the signal: the handler only writes one byte into a pipe that the loop watches.
#pragma once

// Calls onEnd(data) from the event loop (and from the message dispatch inside long waits)
// once one of the signals arrives. False when the pipe or the handlers cannot be set up;
// the signals then keep their default effect.
bool WatchEndSignals(void (*onEnd)(void*), void* data);
// Gives the signals their default effect back and closes the pipe.
void StopWatchingEndSignals();
