// The blocking WinHTTP calls of the window's thread, each moved to a short-lived worker
// thread: the window's thread waits for it while dispatching its messages, so the window
// keeps painting and answering, and can give the call up at once (the window closed, a
// limit passed) without waiting for the network.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <functional>
#include <memory>
#include <mutex>

// One WinHTTP handle, closed when its last owner lets go or by Close, whichever comes
// first. It holds its parent (a request its connection, a connection its session), so a
// worker still inside a call keeps the whole chain open after the connection object is gone.
class WinHttpHandle {
 public:
  // Null when handle is null.
  static std::shared_ptr<WinHttpHandle> Wrap(HINTERNET handle, std::shared_ptr<WinHttpHandle> parent = nullptr);
  ~WinHttpHandle();
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  // For the owning thread's own calls while no step runs on the handle; null once closed.
  HINTERNET Get();
  // Closes the handle now, once. Windows ends a call in progress on it; no step enters it
  // afterwards.
  void Close();

 private:
  WinHttpHandle(HINTERNET handle, std::shared_ptr<WinHttpHandle> parent)
      : handle_(handle), parent_(std::move(parent)) {}
  std::mutex mutex_;
  HINTERNET handle_;
  std::shared_ptr<WinHttpHandle> parent_;
};

enum class WinHttpStepEnd {
  kDone,       // the call returned
  kCancelled,  // the waits were cancelled (CancelWaits) while it ran
  kTimedOut,   // the give-up time came first
};

// Runs call(handle) on a worker thread and waits for it, dispatching the thread's pending
// window messages at least every ~15 ms. Unless it returns kDone, the handle has been closed
// and the worker left to end alone: call must own (by value or shared) everything it
// touches, since it may outlive the caller, the connection and this request. It is handed
// a null handle when the handle was closed before the worker got to it. giveUpAtMs is on
// ExchangeNowMs's clock (platform/http_exchange.h); 0: never.
WinHttpStepEnd RunWinHttpStep(const std::shared_ptr<WinHttpHandle>& handle, long long giveUpAtMs,
                              std::function<void(HINTERNET)> call);
