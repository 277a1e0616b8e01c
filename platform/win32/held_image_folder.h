// Where Windows holds a program image between its check and its start: an .exe named as
// the program, alone in a folder of its own in the user's temporary folder,
// "%TEMP%\pellanor-held-<16 hexadecimal digits>\<name>.exe". The folder's form is what lets
// a later start tell our leftovers from anyone else's files.
#pragma once

#include <windows.h>

#include <string>

// The held file's name for a requested name: its last path component, ".exe" added when
// it does not end so; "installer.exe" when nothing usable is left.
std::string HeldImageFileName(const std::string& requested);
// Makes a new folder of ours and names the image file in it (the file is not made).
bool NewHeldImagePath(const std::string& fileName, std::wstring* path, std::string* error);
// Removes the image file and then its folder; either stays while a program runs from it.
void RemoveHeldImage(const std::wstring& path);
// The full path of an open file, of any length; empty on failure.
std::wstring FinalPathOf(HANDLE file);
// True for a folder name of the form this program makes.
bool IsHeldImageFolderName(const std::wstring& name);
