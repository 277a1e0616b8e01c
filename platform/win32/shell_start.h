// A program started through the shell with a verb ("runas": with the user's consent to
// administrator rights), for a program CreateProcess may not start itself.
#pragma once

#include <windows.h>

#include <string>

// Starts file with the command-line parameters in folder (empty: the current one); on
// success *process is the new process's handle (the caller closes it).
bool StartThroughShell(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                       const std::wstring& folder, HANDLE* process, std::string* error);
