// ZEMKLAUNCH.exe: one main window with the stored properties of the original form.
// Its creation starts ZEMK.exe from the current directory through the shell and posts
// the quit message, so the window shows only for a moment and the program ends with
// exit code 0 whether or not the game could be started. Every call takes UTF-16, so
// that a folder named in any script works whatever the ANSI code page.
// windows.h first: shellapi.h uses its types.
#include <windows.h>

#include <shellapi.h>

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr wchar_t Caption[] = L"Form1";
constexpr int FormLeft = 323, FormTop = 240, FormWidth = 112, FormHeight = 27;

HFONT FormFont() {
  // "MS Sans Serif", height -11, default character set, no style.
  return CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

// The form's creation event.
void FormCreate() {
  // The shell's default action on the relative file name; its result is not examined.
  ShellExecuteW(nullptr, nullptr, L"ZEMK.exe", nullptr, nullptr, SW_SHOWNORMAL);
  PostQuitMessage(0);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    FormCreate();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW form_class{};
  form_class.lpfnWndProc = FormProc;
  form_class.hInstance = instance;
  form_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // clBtnFace
  form_class.lpszClassName = ClassName;
  RegisterClassW(&form_class);

  HWND form = CreateWindowExW(0, ClassName, Caption, WS_OVERLAPPEDWINDOW, FormLeft, FormTop, FormWidth, FormHeight,
                              nullptr, nullptr, instance, nullptr);
  HFONT font = FormFont();
  if (form != nullptr) {
    SendMessageW(form, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(form, show == 0 ? SW_SHOWNORMAL : show);
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (form != nullptr) DestroyWindow(form);
  DeleteObject(font);
  return 0;
}
