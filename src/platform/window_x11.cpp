#include "platform/window_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace windowx11 {
namespace {

XErrorHandler g_otherErrors = nullptr;
Window g_watched = 0;
// The X window before: replaced by SDL, or destroyed with the host. Its
// refusals can only be of requests still on their way, and are taken.
Window g_former = 0;
bool g_lost = false;
// While the window opens, SDL may put a new X window in place of the one
// watched (for OpenGL) and ask X about it before its name is known here.
bool g_opening = false;
// SDL sends nothing for a destroyed window: this wakes a wait for keys.
Uint32 g_lostEvent = 0;
bool haveLostEvent() { return g_lostEvent != 0 && g_lostEvent != static_cast<Uint32>(-1); }

int onError(Display* display, XErrorEvent* error) {
  const Window named = static_cast<Window>(error->resourceid);
  const bool noSuchWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (named != 0 && (named == g_watched || (g_opening && noSuchWindow))) {
    if (!g_lost) {
      g_lost = true;
      SDL_Event e{};
      e.type = g_lostEvent;
      SDL_PushEvent(&e);
    }
    return 0;
  }
  if (named != 0 && named == g_former) return 0;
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
    // Xlib is SDL's, loaded by it: its handler is set there rather than
    // linking Xlib into the game.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (setHandler != nullptr) {
      g_otherErrors = setHandler(onError);
      installed = true;
    }
    dlclose(xlib);  // still held by SDL
    if (!installed) return;
  }
  const Window now = info.info.x11.window;
  if (now == g_watched) return;
  if (g_watched != 0) g_former = g_watched;
  g_watched = now;
}

void opening(bool on) { g_opening = on; }

void forget() {
  if (g_watched != 0) g_former = g_watched;
  g_watched = 0;
  g_lost = false;
  g_opening = false;
  // Not for a window opened after this one.
  if (haveLostEvent()) SDL_FlushEvent(g_lostEvent);
}

bool lost() { return g_lost; }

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
