// Names and errors of the Windows file routines, shared by main.cpp,
// output_target_windows.cpp and temp_file_windows.cpp. Every name inside the program
// is UTF-8, as on other systems: the command line comes in UTF-16 (wmain) and is
// converted, and the file routines are given UTF-16 names made from it, so that no
// character of a name is lost to the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

namespace replay::win32 {

// UTF-8 to UTF-16 and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The full form of a name (GetFullPathNameW): ".", "..", "/" and trailing dots and
// spaces resolved, a device such as NUL as \\.\NUL; "" when it has none.
std::wstring FullPath(const std::wstring& name);

// The folder part of a full path, without the last separator; "." when there is none.
std::string FolderOf(const std::string& path);

// The errno value of a Windows error code, EIO for one without a close match.
int ErrnoOf(DWORD error);
// The reason for a message: the C library's text for the common errors, so that they
// read as on other systems, otherwise Windows' own.
std::string ErrorText(DWORD error);

}  // namespace replay::win32
