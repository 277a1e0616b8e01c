// Security-critical. Starting the verified installer on Windows: CreateProcess of the held
// image (see sealed_program.cpp), while the hold lasts, so the program started is the one
// checked. Windows passes one command line, which the child's C runtime splits again; each
// argument is quoted here by exactly the rules that split undoes, so no text inside a value
// (quotes, backslashes, spaces) can add or change an argument.
#include "platform/child_process.h"

#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <string>

#include "platform/command_line_quoting.h"
#include "platform/sealed_program.h"
#include "platform/text_codec.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/held_image_folder.h"
#include "platform/win32/shell_start.h"

namespace {

// winerror.h's ERROR_ELEVATION_REQUIRED, which MinGW's headers lack.
constexpr DWORD kErrorElevationRequired = 740;

// The wide form of a text of the program: paths are UTF-8, the dialog's texts (a login, a
// password typed into the wizard) Windows-1252. A text that is not valid UTF-8 is the
// latter; a Windows-1252 text that reads as valid UTF-8 with letters beyond ASCII would need
// such pairs as "Ã©" in it.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0) > 0;
  return ToWide(utf8 ? text : Cp1252ToUtf8(text));
}

// The command line of an argument vector: each argument quoted by the C runtime's rules
// (which only ASCII characters take part in), then widened.
std::wstring WideCommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i) line += L' ';
    line += Wide(QuoteCommandLine({argv[i]}));
  }
  return line;
}

std::string SystemError(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

ChildProcess::~ChildProcess() {
  Reap();
  if (process_) CloseHandle(process_);
  // A child still running keeps its image: the next start removes it.
  if (heldImage_) CloseHandle(heldImage_);
}

// The image stays held while the child runs (nobody may change or replace the file it runs
// from), and goes, with its folder, once the child has ended.
void ChildProcess::ReleaseImage() {
  if (!heldImage_) return;
  const std::wstring path = FinalPathOf(heldImage_);
  CloseHandle(heldImage_);
  heldImage_ = nullptr;
  if (!path.empty()) RemoveHeldImage(path);
}

bool ChildProcess::Start(const SealedProgram& program, const std::vector<std::string>& argv,
                         const std::string& folder, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!Reap()) return fail("a child is already running");
  if (!program.IsSealed()) return fail("the program image is not sealed");
  if (argv.empty()) return fail("no argument vector");
  HANDLE held = reinterpret_cast<HANDLE>(_get_osfhandle(program.Fd()));
  const std::wstring path = FinalPathOf(held);
  if (path.empty()) return fail(SystemError("naming the held image"));
  // The child's own hold on the image, so the file stays as checked until the child ends
  // even when the caller lets its image go.
  HANDLE hold = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), held, GetCurrentProcess(), &hold, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return fail(SystemError("holding the image for the child"));
  std::wstring commandLine = WideCommandLine(argv);
  std::wstring directory = Wide(folder);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  HANDLE process = nullptr;
  // A group of its own: a Ctrl+C meant for the launcher's console does not reach it.
  if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
    CloseHandle(info.hThread);
    process = info.hProcess;
  } else if (GetLastError() == kErrorElevationRequired) {
    // An installer that asks for administrator rights: the same held, checked file, started
    // through the shell's "runas", which asks the user for consent.
    std::string shellError;
    if (!StartThroughShell(L"runas", path, WideCommandLine({argv.begin() + 1, argv.end()}), directory, &process,
                           &shellError)) {
      CloseHandle(hold);
      return fail("CreateProcess needs elevation, and " + shellError);
    }
  } else {
    const std::string why = SystemError("CreateProcess");
    CloseHandle(hold);
    return fail(why);
  }
  if (process_) CloseHandle(process_);
  ReleaseImage();
  process_ = process;
  heldImage_ = hold;
  pid_ = static_cast<int>(GetProcessId(process));
  return true;
}

// The exit code is kept as a wait status would carry it (code << 8), so callers that decode
// one read the same number on both systems.
bool ChildProcess::Reap() {
  if (!pid_ || !process_) return true;
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  status_ = static_cast<int>((code & 0xFF) << 8);
  code_ = static_cast<int>(code);
  CloseHandle(process_);
  process_ = nullptr;
  pid_ = 0;
  ReleaseImage();
  return true;
}

int ChildProcess::ExitCode() const { return status_ < 0 ? -1 : code_; }

bool ChildProcess::WaitForExit(int timeoutMs) {
  if (!pid_ || !process_) return true;
  WaitForSingleObject(process_, timeoutMs < 0 ? 0 : static_cast<DWORD>(timeoutMs));
  return Reap();
}

// Windows has no polite signal for a windowed program that is not ours: the grace period
// lets a child that is ending by itself finish, then it is ended.
void ChildProcess::Terminate(int graceMs) {
  if (!pid_ || !process_) return;
  if (WaitForExit(graceMs)) return;
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, INFINITE);
  Reap();
}

bool OpenWithShell(const std::string& path, const std::string& params, const std::string& folder,
                   std::string* error) {
  std::wstring file = Wide(path), parameters = Wide(params), directory = Wide(folder);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                   directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) > 32) return true;
  if (error) *error = "ShellExecute failed (" + std::to_string(reinterpret_cast<INT_PTR>(result)) + ")";
  return false;
}
