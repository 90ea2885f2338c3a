/*
 * Converts names between UTF-8 and UTF-16, resolves and splits paths, and turns Windows error
 * codes into errno values and message text. The functions share no state, so they can be called in
 * any order. ErrorText builds on two of the others: ErrnoOf decides whether the C library's
 * wording applies, and Utf8 converts the system's text when it does not.
 */
#include "tools/zemk-replay/win32_paths.h"

#include <cerrno>
#include <cstring>

namespace replay::win32 {

std::wstring Wide(const std::string& text) {
  // The API treats a zero length as an error, so empty text returns here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures. As the size is passed explicitly, no terminating zero is
  // counted.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring FullPath(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    // On success the length excludes the terminating zero, so it is below the buffer size;
    // otherwise the loop grows the buffer and asks again.
    const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size it needs, its terminating zero included
  }
}

std::string FolderOf(const std::string& path) {
  // A byte search suits UTF-8, whose multibyte characters contain no ASCII bytes. "out\a.bin"
  // gives "out".
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "." : path.substr(0, separator);
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    default: return EIO;
  }
}

std::string ErrorText(DWORD error) {
  // EIO doubles as "no match": ERROR_SHARING_VIOLATION, for one, is not listed in ErrnoOf and so
  // gets Windows' text.
  if (int number = ErrnoOf(error); number != EIO) return std::strerror(number);
  // In UTF-16 and then UTF-8, as the rest of the message: the ANSI text of a system in
  // another language would not read right beside it.
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in text, hence the cast;
  // LocalFree must release it after the copy.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length ? Utf8(std::wstring(text, length)) : "Windows error " + std::to_string(error);
  LocalFree(text);
  // One line, without Windows' closing full stop.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
    message.pop_back();
  // Breaks inside the text remain after the trimming; each "\r\n" becomes two spaces.
  for (char& c : message)
    if (c == '\r' || c == '\n') c = ' ';
  return message;
}

}  // namespace replay::win32
