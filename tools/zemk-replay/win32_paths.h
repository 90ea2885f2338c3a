// Names and errors of the Windows file routines, shared by output_target_windows.cpp
// and temp_file_windows.cpp. A name from the command line is in the ANSI code page,
// as Windows hands it to main; a path the program works out itself (a full path, a
// link's target, a temporary file's name) is kept in UTF-8, so that no character of
// a folder's name is lost on the way.
#pragma once

#include <windows.h>

#include <string>

namespace replay::win32 {

std::wstring FromCommandLine(const std::string& name);
std::wstring FromPath(const std::string& path);
std::string ToPath(const std::wstring& path);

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
