// Small file and message-loop helpers shared by the other layers.
#pragma once

#include <cstddef>

// Creates every missing folder along path; when lastIsFile, the last component is a file
// name and is not created. Errors are ignored.
void MakeFolders(const char* path, bool lastIsFile);
// Deletes every file and sub-folder inside path; the folder itself stays.
void ClearFolder(const char* path);
// Deletes a folder with everything in it.
void RemoveFolderTree(const char* path);
// Dispatches pending window messages; a no-op while no display connection is open.
void PumpMessages();
// Rewrites the file-name part of path in place: each of " ' * / : < > ? \ | becomes "_",
// an extension that is only a period is dropped; cut to bufferSize.
void CleanFileName(char* path, size_t bufferSize);
