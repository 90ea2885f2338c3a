// A small X11 client for the desktop end-to-end test and its measurements:
//   x11_probe close WINDOW                 asks the window to close, as a window manager's close button does
//   x11_probe latency WINDOW KEYSYM X Y    presses the key and reports the milliseconds until the
//                                          window's pixel (X, Y) changes (give up after 2 s)
//   x11_probe pixel WINDOW X Y             prints the pixel as RRGGBB
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

unsigned long Pixel(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return ~0ul;
  unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

void SendKey(Display* display, Window window, KeyCode code, bool press) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xkey.type = press ? KeyPress : KeyRelease;
  ev.xkey.display = display;
  ev.xkey.window = window;
  ev.xkey.root = DefaultRootWindow(display);
  ev.xkey.subwindow = None;
  ev.xkey.time = CurrentTime;
  ev.xkey.same_screen = True;
  ev.xkey.keycode = code;
  XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &ev);
  XFlush(display);
}

int Close(Display* display, Window window) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &ev);
  XSync(display, False);
  return 0;
}

int Latency(Display* display, Window window, const char* keysym, int x, int y) {
  KeySym sym = XStringToKeysym(keysym);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (code == 0) {
    std::fprintf(stderr, "x11_probe: unknown key %s\n", keysym);
    return 2;
  }
  const unsigned long before = Pixel(display, window, x, y);
  const auto start = std::chrono::steady_clock::now();
  SendKey(display, window, code, true);
  double ms = -1;
  for (;;) {
    // The time after the look that saw the change: an upper bound, as the X server
    // may hold the look back while it takes in the new picture.
    const bool changed = Pixel(display, window, x, y) != before;
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (changed) {
      ms = elapsed;
      break;
    }
    if (elapsed > 2000) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  SendKey(display, window, code, false);
  if (ms < 0) {
    std::printf("no change\n");
    return 1;
  }
  std::printf("%.2f\n", ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x11_probe close|latency|pixel WINDOW ...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_probe: cannot open display\n");
    return 2;
  }
  const std::string command = argv[1];
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  int status = 2;
  if (command == "close") {
    status = Close(display, window);
  } else if (command == "latency" && argc == 6) {
    status = Latency(display, window, argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  } else if (command == "pixel" && argc == 5) {
    std::printf("%06lX\n", Pixel(display, window, std::atoi(argv[3]), std::atoi(argv[4])));
    status = 0;
  } else {
    std::fprintf(stderr, "x11_probe: bad arguments\n");
  }
  XCloseDisplay(display);
  return status;
}
