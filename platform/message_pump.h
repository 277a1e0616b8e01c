// Dispatches pending window events so the single UI thread keeps painting during long
// work. A no-op while no display connection is open.
#pragma once

void PumpPendingMessages();
