#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/zemk-replay/win32_paths.h"
#endif

#include "tools/zemk-replay/replay.h"

#if defined(_WIN32)
namespace {

// The messages quote names in UTF-8: a console shows them so while the program runs,
// and gets its own code page back at the end.
class Utf8Console {
 public:
  Utf8Console() {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) || GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
      old_ = GetConsoleOutputCP();
    if (old_ != 0 && old_ != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  }
  ~Utf8Console() {
    if (old_ != 0 && old_ != CP_UTF8) SetConsoleOutputCP(old_);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  UINT old_ = 0;
};

}  // namespace

// The arguments in UTF-16, as Windows keeps them (main's would be in the ANSI code
// page, which turns what it cannot spell into "?"), passed on in UTF-8.
int wmain(int argc, wchar_t** argv) {
  // Lines end in "\n" as everywhere else, and a key script on standard input is read as it is.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(replay::win32::Utf8(argv[i]));
  std::ios::sync_with_stdio(false);
  return replay::Main(args, std::cin, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return replay::Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
#endif
