// Dispatches pending window events so the single UI thread keeps painting during long
// work, and lets the waits of that work watch the display connection too. No-ops while no
// display connection is open.
#pragma once

void PumpPendingMessages();

// Like PumpPendingMessages, after a round trip to the display server: every event that
// reached the server before the call is dispatched by the time it returns. A handler that
// drops input while it is busy calls it before it stops dropping, so nothing typed or
// clicked during the work is handled after it.
void SettlePendingMessages();

// The display connection's descriptor, for a wait that should wake when events arrive;
// -1 without a display connection.
int PendingMessagesDescriptor();

// The window the waits keep alive has gone: the wait in progress and every later one end
// at once as failures, until AllowWaits. Set from an event handler (the close of the
// wizard) that runs inside a wait's message dispatch.
void CancelWaits();
void AllowWaits();
bool WaitsCancelled();
