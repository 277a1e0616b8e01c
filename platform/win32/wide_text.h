// The one conversion between the program's UTF-8 strings and the UTF-16 of the system's
// wide calls. Every path, name and text crosses the Windows API boundary through here, so
// no user or folder name depends on the ANSI code page.
#pragma once

#include <string>

// UTF-16 of UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring ToWide(const std::string& utf8);
// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string FromWide(const std::wstring& wide);
std::string FromWide(const wchar_t* wide);

// The wide form of a UTF-8 path for a file-system call: as it is while short; from the
// old length limit on (MAX_PATH, less the room CreateDirectory keeps), made absolute and
// given the long-path prefix ("\\?\", "\\?\UNC\" for a share), which every call takes
// whole, whatever the system's long-path setting.
std::wstring WidePath(const std::string& utf8);
