// ZEMKLAUNCH.exe: one main window with the stored properties of the original form.
// Its creation starts ZEMK.exe from the current directory through the shell and posts
// the quit message, so the window shows only for a moment and the program ends with
// exit code 0 whether or not the game could be started.
// windows.h first: shellapi.h uses its types.
#include <windows.h>

#include <shellapi.h>

namespace {

constexpr char ClassName[] = "TForm1";
constexpr char Caption[] = "Form1";
constexpr int FormLeft = 323, FormTop = 240, FormWidth = 112, FormHeight = 27;

HFONT FormFont() {
  // "MS Sans Serif", height -11, default character set, no style.
  return CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

// The form's creation event.
void FormCreate() {
  // The shell's default action on the relative file name; its result is not examined.
  ShellExecuteA(nullptr, nullptr, "ZEMK.exe", nullptr, nullptr, SW_SHOWNORMAL);
  PostQuitMessage(0);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    FormCreate();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA form_class{};
  form_class.lpfnWndProc = FormProc;
  form_class.hInstance = instance;
  form_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // clBtnFace
  form_class.lpszClassName = ClassName;
  RegisterClassA(&form_class);

  HWND form = CreateWindowExA(0, ClassName, Caption, WS_OVERLAPPEDWINDOW, FormLeft, FormTop, FormWidth, FormHeight,
                              nullptr, nullptr, instance, nullptr);
  HFONT font = FormFont();
  if (form != nullptr) {
    SendMessageA(form, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(form, show == 0 ? SW_SHOWNORMAL : show);
  }

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (form != nullptr) DestroyWindow(form);
  DeleteObject(font);
  return 0;
}
