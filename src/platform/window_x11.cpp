#include "platform/window_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace windowx11 {
namespace {

// SDL sends nothing for a destroyed window: this wakes a wait for keys.
Uint32 g_lostEvent = 0;
bool haveLostEvent() { return g_lostEvent != 0 && g_lostEvent != static_cast<Uint32>(-1); }

}  // namespace

// Off X (a build of SDL without it, Wayland) there is nothing to watch.
#ifdef SDL_VIDEO_DRIVER_X11
namespace {

XErrorHandler g_otherErrors = nullptr;
using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
GetAttributes g_getAttributes = nullptr;
Display* g_display = nullptr;
Window g_watched = 0;
// The X window before: replaced by SDL, or destroyed with the host. Its
// refusals can only be of requests still on their way, and are taken.
Window g_former = 0;
bool g_lost = false;
// A refusal for some other window: the frame a window manager put round
// this one and took away with it, or a window SDL put in place of the one
// watched (for OpenGL) and asked about before its name is known here.
// Whether this one is still there is asked outside the handler.
bool g_doubt = false;

void tell() {
  SDL_Event e{};
  e.type = g_lostEvent;
  SDL_PushEvent(&e);
}

int onError(Display* display, XErrorEvent* error) {
  const Window named = static_cast<Window>(error->resourceid);
  if (g_watched != 0 && named == g_watched) {
    if (!g_lost && !g_doubt) tell();
    g_lost = true;
    return 0;
  }
  if (named != 0 && named == g_former) return 0;
  if (g_watched != 0 && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    if (!g_lost && !g_doubt) tell();
    g_doubt = true;
    return 0;
  }
  return g_otherErrors != nullptr ? g_otherErrors(display, error) : 0;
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
  if (g_watched != 0) g_former = g_watched;
  g_watched = now;
}

void forget() {
  if (g_watched != 0) g_former = g_watched;
  g_watched = 0;
  g_lost = false;
  g_doubt = false;
  // Not for a window opened after this one.
  if (haveLostEvent()) SDL_FlushEvent(g_lostEvent);
}

bool lost() {
  if (g_doubt && !g_lost && g_watched != 0) {
    g_doubt = false;
    // A round trip: where the window is gone, X refuses it by name.
    XWindowAttributes attributes;
    if (g_getAttributes(g_display, g_watched, &attributes) == 0) g_lost = true;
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
