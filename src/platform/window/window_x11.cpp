#include "platform/window/window_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <vector>

namespace windowx11 {
namespace {

// SDL sends nothing for a destroyed window: this wakes a wait for keys.
Uint32 g_lostEvent = 0;
bool haveLostEvent() { return g_lostEvent != 0 && g_lostEvent != static_cast<Uint32>(-1); }

}  // namespace

// Off X (a build of SDL without it, Wayland) there is nothing to watch.
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xproto.h>

namespace {

XErrorHandler g_otherErrors = nullptr;
using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
GetAttributes g_getAttributes = nullptr;
Display* g_display = nullptr;
Window g_watched = 0;
// Every X window the host has had: SDL may put a new one in place of the
// first while it opens. X carries out requests in order, so one refused
// for any of them while the host lives means another program destroyed it.
std::vector<Window> g_ours;
// The host's windows after it has gone: refusals still on their way.
std::vector<Window> g_former;
bool isIn(const std::vector<Window>& windows, Window w) {
  return w != 0 && std::find(windows.begin(), windows.end(), w) != windows.end();
}
bool g_lost = false;
// A refusal that does not name the window: most often the frame a window
// manager put round it and took away with it, a window SDL put in place of
// the one watched (for OpenGL) and asked about before its name is known
// here, or what follows from a request for the window gone (OpenGL's, a
// GC's). Whether the window is still there is asked outside the handler;
// where it is, the first such refusal is passed on then as it would have
// been, unless it was for a window gone.
bool g_doubt = false;
XErrorEvent g_doubtful{};

void tell() {
  SDL_Event e{};
  e.type = g_lostEvent;
  SDL_PushEvent(&e);
}

int onError(Display* display, XErrorEvent* error) {
  const Window named = static_cast<Window>(error->resourceid);
  if (isIn(g_former, named)) return 0;
  if (g_watched == 0) return g_otherErrors != nullptr ? g_otherErrors(display, error) : 0;
  if (!g_lost && !g_doubt) {
    tell();
    g_doubtful = *error;
  }
  // The game destroys no window but its own: one SDL put something else
  // in place of, unknown here, was already gone.
  const bool oursGone = error->request_code == X_DestroyWindow && error->error_code == BadWindow;
  if (isIn(g_ours, named) || oursGone) {
    g_lost = true;
  } else {
    g_doubt = true;
  }
  return 0;
}

}  // namespace

void watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (g_lostEvent == 0) g_lostEvent = SDL_RegisterEvents(1);
  if (!haveLostEvent()) return;
  static bool installed = false;
  if (!installed) {
    // Xlib is SDL's, loaded by it: its functions are found there rather
    // than linking Xlib into the game.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
    g_getAttributes = reinterpret_cast<GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
    if (setHandler != nullptr && g_getAttributes != nullptr) {
      g_otherErrors = setHandler(onError);
      installed = true;
    }
    dlclose(xlib);  // still held by SDL
    if (!installed) return;
  }
  g_display = info.info.x11.display;
  const Window now = info.info.x11.window;
  if (now == g_watched) return;
  g_watched = now;
  g_ours.push_back(now);
}

void forget() {
  g_former = std::move(g_ours);
  g_ours.clear();
  g_watched = 0;
  g_lost = false;
  g_doubt = false;
  // Not for a window opened after this one.
  if (haveLostEvent()) SDL_FlushEvent(g_lostEvent);
}

bool lost() {
  if (g_doubt && !g_lost && g_watched != 0) {
    g_doubt = false;
    // Refused for a window before its name was known here.
    if (isIn(g_ours, static_cast<Window>(g_doubtful.resourceid))) return g_lost = true;
    // A round trip: where the window is gone, X refuses it by name.
    XWindowAttributes attributes;
    const bool ofAWindowGone = g_doubtful.error_code == BadWindow || g_doubtful.error_code == BadDrawable;
    if (g_getAttributes(g_display, g_watched, &attributes) == 0) {
      g_lost = true;
    } else if (!ofAWindowGone && g_otherErrors != nullptr) {
      // Some other window gone (one SDL put this one in place of) is no
      // harm while this one is there.
      g_otherErrors(g_display, &g_doubtful);
    }
  }
  return g_lost;
}
#else
void watch(SDL_Window*) {}
void forget() {}
bool lost() { return false; }
#endif

void setTitle(SDL_Window* window, const std::string& title) {
  const auto utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = now != nullptr ? now : "C";
  // The player's own where it is UTF-8; otherwise the C library's.
  if (!utf8() && (std::setlocale(LC_CTYPE, "") == nullptr || !utf8())) std::setlocale(LC_CTYPE, "C.UTF-8");
  SDL_SetWindowTitle(window, title.c_str());
  std::setlocale(LC_CTYPE, before.c_str());
}

bool isLostEvent(const SDL_Event& e) { return haveLostEvent() && e.type == g_lostEvent; }

}  // namespace windowx11
