// A small X11 client for the desktop end-to-end test and its measurements:
//   x11_probe close WINDOW                 asks the window to close, as a window manager's close button does
//   x11_probe latency WINDOW KEYSYM X Y    presses the key and reports the milliseconds until the
//                                          window's pixel (X, Y) changes (give up after 2 s)
//   x11_probe xlatency WINDOW KEYSYM X Y   the same, the key pressed through XTest as a real
//                                          keyboard would (the window is given the focus)
//   x11_probe pixel WINDOW X Y             prints the pixel as RRGGBB
//   x11_probe lastframe WINDOW SECONDS     keeps hold of what the window shows and, once the
//                                          window is gone (or after SECONDS), prints the colors
//                                          of its last picture, "RRGGBB COUNT", most frequent first;
//                                          exit 1 when the window was still there, 3 without Composite
//   x11_probe firstframe SECONDS PROGRAM [ARGS...]
//                                          starts the program and prints "window MS frame MS pid PID":
//                                          the milliseconds from exec to its window titled ZEMK being
//                                          viewable, and to that window showing anything but black;
//                                          the program is left running
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef ZEMK_PROBE_COMPOSITE
#include <X11/extensions/Xcomposite.h>
#endif
#ifdef ZEMK_PROBE_XTEST
#include <X11/extensions/XTest.h>
#endif
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Windows come and go under the probe's feet: a request on one that just went away is not an error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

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

// Presses or releases a key: as an event sent to the window, or through XTest.
void PressKey(Display* display, Window window, KeyCode code, bool press, bool xtest) {
#ifdef ZEMK_PROBE_XTEST
  if (xtest) {
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XFlush(display);
    return;
  }
#else
  (void)xtest;
#endif
  SendKey(display, window, code, press);
}

int Latency(Display* display, Window window, const char* keysym, int x, int y, bool xtest) {
  KeySym sym = XStringToKeysym(keysym);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (code == 0) {
    std::fprintf(stderr, "x11_probe: unknown key %s\n", keysym);
    return 2;
  }
  if (xtest) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
  }
  const unsigned long before = Pixel(display, window, x, y);
  const auto start = std::chrono::steady_clock::now();
  PressKey(display, window, code, true, xtest);
  double ms = -1;
  for (;;) {
    // The time after the look that saw the change: an upper bound, as the X server
    // may hold the look back while it takes in the new picture.
    const bool changed = Pixel(display, window, x, y) != before;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (changed) {
      ms = elapsed;
      break;
    }
    if (elapsed > 2000) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  PressKey(display, window, code, false, xtest);
  if (ms < 0) {
    std::printf("no change\n");
    return 1;
  }
  std::printf("%.2f\n", ms);
  return 0;
}

#ifdef ZEMK_PROBE_COMPOSITE
// The window's contents live in a pixmap of their own once the window is redirected; a
// name for that pixmap keeps it, and with it the last picture, after the window is destroyed.
int LastFrame(Display* display, Window window, double seconds) {
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "x11_probe: no Composite extension\n");
    return 3;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    std::fprintf(stderr, "x11_probe: no such window\n");
    return 2;
  }
  XSelectInput(display, window, StructureNotifyMask);
  XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
  const Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto start = Clock::now();
  bool gone = false;
  while (!gone && MsSince(start) < seconds * 1000) {
    while (XPending(display) > 0) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == DestroyNotify || ev.type == UnmapNotify) gone = true;
    }
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x11_probe: the window's picture could not be read\n");
    return 2;
  }
  std::map<unsigned long, long> counts;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) ++counts[XGetPixel(image, x, y) & 0xFFFFFF];
  }
  XDestroyImage(image);
  XFreePixmap(display, pixmap);
  std::vector<std::pair<unsigned long, long>> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [rgb, count] : sorted) std::printf("%06lX %ld\n", rgb, count);
  return gone ? 0 : 1;
}
#endif

// The viewable top-level window titled ZEMK, or None.
Window FindGameWindow(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes;
      if (std::strcmp(name, "ZEMK") == 0 && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

int FirstFrame(Display* display, double seconds, char** argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[0], argv);
    std::_Exit(127);
  }
  double window_ms = -1, frame_ms = -1;
  Window window = None;
  while (frame_ms < 0 && MsSince(start) < seconds * 1000) {
    if (window == None) {
      window = FindGameWindow(display);
      if (window != None) window_ms = MsSince(start);
    }
    if (window != None) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, window, &a) != 0) {
        // The corners and the middle: every screen of the game colors at least one of them.
        const int points[5][2] = {
            {4, 4}, {a.width - 5, 4}, {a.width / 2, a.height / 2}, {4, a.height - 5}, {a.width - 5, a.height - 5}};
        for (const auto& p : points) {
          const unsigned long rgb = Pixel(display, window, p[0], p[1]);
          if (rgb != 0 && rgb != ~0ul) {
            frame_ms = MsSince(start);
            break;
          }
        }
      }
    }
    if (frame_ms < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::printf("window %.1f frame %.1f pid %d\n", window_ms, frame_ms, static_cast<int>(pid));
  return frame_ms < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x11_probe close|latency|pixel|lastframe WINDOW ... | firstframe SECONDS PROGRAM...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_probe: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const std::string command = argv[1];
  if (command == "firstframe" && argc >= 4) {
    const int status = FirstFrame(display, std::atof(argv[2]), argv + 3);
    XCloseDisplay(display);
    return status;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  int status = 2;
  if (command == "close") {
    status = Close(display, window);
  } else if ((command == "latency" || command == "xlatency") && argc == 6) {
#ifndef ZEMK_PROBE_XTEST
    if (command == "xlatency") {
      std::fprintf(stderr, "x11_probe: built without XTest\n");
      XCloseDisplay(display);
      return 3;
    }
#endif
    status = Latency(display, window, argv[3], std::atoi(argv[4]), std::atoi(argv[5]), command == "xlatency");
  } else if (command == "pixel" && argc == 5) {
    std::printf("%06lX\n", Pixel(display, window, std::atoi(argv[3]), std::atoi(argv[4])));
    status = 0;
  } else if (command == "lastframe" && argc == 4) {
#ifdef ZEMK_PROBE_COMPOSITE
    status = LastFrame(display, window, std::atof(argv[3]));
#else
    std::fprintf(stderr, "x11_probe: built without Composite\n");
    status = 3;
#endif
  } else {
    std::fprintf(stderr, "x11_probe: bad arguments\n");
  }
  XCloseDisplay(display);
  return status;
}
