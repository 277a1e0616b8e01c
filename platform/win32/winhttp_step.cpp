// The worker threads of the WinHTTP calls and the window thread's wait for them.
//
// Giving a step up closes its request handle: Windows then ends the call in progress with
// an error at once. Wine keeps the request alive while a call is inside it and lets the call
// run to its own time-out; the worker then ends by itself, touching only what it owns.
#include "platform/win32/winhttp_step.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/http_exchange.h"
#include "platform/message_pump.h"

namespace {

// The longest the window's messages wait while a call runs.
constexpr DWORD kPumpMs = 15;
// After a give-up, how long the window's thread waits for a call that closing its handle
// ends (Windows): the worker is then out of the handle before its value can be reused.
constexpr DWORD kCloseGraceMs = 50;

// What the worker and the waiting thread share; the last of them to let go frees it.
struct StepState {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;  // orders the call's results before the waiter reads them
  bool finished = false;
  ~StepState() {
    if (done) CloseHandle(done);
  }
  StepState() = default;
  StepState(const StepState&) = delete;
  StepState& operator=(const StepState&) = delete;
};

bool Finished(StepState& state) {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.finished;
}

}  // namespace

std::shared_ptr<WinHttpHandle> WinHttpHandle::Wrap(HINTERNET handle, std::shared_ptr<WinHttpHandle> parent) {
  if (!handle) return nullptr;
  return std::shared_ptr<WinHttpHandle>(new WinHttpHandle(handle, std::move(parent)));
}

WinHttpHandle::~WinHttpHandle() { Close(); }

HINTERNET WinHttpHandle::Get() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_;
}

void WinHttpHandle::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_) WinHttpCloseHandle(handle_);
  handle_ = nullptr;
}

WinHttpStepEnd RunWinHttpStep(const std::shared_ptr<WinHttpHandle>& handle, long long giveUpAtMs,
                              std::function<void(HINTERNET)> call) {
  auto state = std::make_shared<StepState>();
  auto task = std::make_shared<std::function<void()>>([state, handle, call = std::move(call)] {
    call(handle->Get());
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->finished = true;
    }
    SetEvent(state->done);
  });
  bool started = false;
  if (state->done) {
    try {
      std::thread([task] { (*task)(); }).detach();
      started = true;
    } catch (const std::system_error&) {
    }
  }
  if (!started) {
    // No worker to be had: the call blocks this thread, as a plain synchronous call would.
    (*task)();
    return WinHttpStepEnd::kDone;
  }
  task.reset();  // the worker's copy alone owns the call now

  PumpPendingMessages();
  for (;;) {
    WinHttpStepEnd end = WinHttpStepEnd::kDone;
    const long long now = ExchangeNowMs();
    if (WaitsCancelled())
      end = WinHttpStepEnd::kCancelled;
    else if (giveUpAtMs > 0 && now >= giveUpAtMs)
      end = WinHttpStepEnd::kTimedOut;
    if (end != WinHttpStepEnd::kDone) {
      handle->Close();
      WaitForSingleObject(state->done, kCloseGraceMs);
      return end;
    }
    DWORD slice = kPumpMs;
    if (giveUpAtMs > 0) slice = static_cast<DWORD>(std::min<long long>(slice, giveUpAtMs - now));
    DWORD woke = MsgWaitForMultipleObjects(1, &state->done, FALSE, slice, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 && Finished(*state)) return WinHttpStepEnd::kDone;
    if (woke == WAIT_FAILED) WaitForSingleObject(state->done, slice);  // the queue cannot be watched
    PumpPendingMessages();
  }
}
