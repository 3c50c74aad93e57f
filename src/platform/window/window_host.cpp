#include "platform/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system/clock.h"
#include "platform/system/foreign_noise.h"
#include "platform/text_mode/text_mode.h"
#include "platform/window/speaker_sdl.h"
#include "platform/window/window_fit.h"
#include "platform/window/window_input.h"
#include "platform/window/window_x11.h"

using textmode::kImageHeight;
using textmode::kImageWidth;

namespace {

#include "window_icon_data.inc"

}  // namespace

struct WindowHost::Impl {
  explicit Impl(WindowOptions opts) : options(std::move(opts)) {}

  // Throws WindowFailure; the destructor undoes whatever was done by then.
  void open() {
    // What SDL and the libraries under it (Wayland's, Mesa) print as the
    // window opens is not for the player: the game says what failed.
    const ForeignNoiseMuted muted;
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    // Ctrl-C and a kill from the desktop keep their usual meaning; and a
    // game waiting at a menu lets the screen saver come.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Video is not shut down again: SDL's second X connection, closed then,
    // would read any error for the window just destroyed (a wake-up SDL sent
    // itself through it), and Xlib would end the program on it. It goes
    // with the process, and a window opened again finds it ready.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("no window can be opened");
    // Where no display answers, SDL falls back on a driver that draws into
    // memory, and the game would wait there unseen for keys that never
    // come. Only a test names such a driver itself.
    const std::string_view chosen = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((chosen == "offscreen" || chosen == "dummy") && (asked == nullptr || chosen != asked))
      throw WindowFailure("no display to open the window on (DISPLAY or WAYLAND_DISPLAY names none that answers)");

    int width = options.width;
    int height = options.height;
    if (width <= 0 || height <= 0) firstSize(width, height);
    window = SDL_CreateWindow(std::string(kGameTitle).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) fail("the window could not be opened");
    // From the start: another program may destroy it while it opens.
    windowx11::watch(window);
    // The launcher's icon, for the task bar and the window list.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kIconRgb), kIconWidth,
                                                               kIconHeight, 24, 3 * kIconWidth, SDL_PIXELFORMAT_RGB24)) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
    using Drawing = WindowOptions::Drawing;
    if (options.drawing != Drawing::Direct) createRenderer();
    // Drivers whose window surface is the window's own memory; elsewhere
    // (Wayland) SDL puts a renderer behind it, at the wrong scale on HiDPI.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const bool ownPixels = driver == "x11" || driver == "offscreen" || driver == "dummy";
    if (options.drawing == Drawing::Direct || (options.drawing == Drawing::Auto && ownPixels && drawnBySoftware())) {
      destroyRenderer();
      direct = openDirect();
      if (!direct && options.drawing == Drawing::Direct) fail("the window's pixels cannot be drawn in");
      if (!direct) createRenderer();
    }
    pixels = std::make_unique<textmode::Image>();
    speaker = options.speaker ? std::move(options.speaker) : makeSdlSpeaker();
    SDL_StartTextInput();
    // Below the text mode's own size the letters could no longer be read.
    // Set last, and watched again: a renderer may have put a new X window
    // in place of the first, without its hints.
    SDL_SetWindowMinimumSize(window, kImageWidth, imageHeight());
    windowx11::watch(window);
  }

  void createRenderer() {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) fail("the window cannot be drawn in");
    windowx11::watch(window);  // perhaps a new X window, for OpenGL
    image = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kImageWidth,
                              kImageHeight);
    if (image == nullptr) fail("the window cannot be drawn in");
    SDL_SetTextureScaleMode(image, SDL_ScaleModeNearest);
  }

  void destroyRenderer() {
    if (stretch != nullptr) SDL_DestroyTexture(stretch);
    if (image != nullptr) SDL_DestroyTexture(image);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    stretch = nullptr;
    image = nullptr;
    renderer = nullptr;
  }

  // SDL's software renderer, or OpenGL drawn by Mesa on the CPU.
  bool drawnBySoftware() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    const std::string_view name = info.name;
    if (name == "software") return true;
    if (name.substr(0, 6) != "opengl") return false;
    // The renderer's context is current; GL_RENDERER names the driver.
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* driver = getString != nullptr ? getString(0x1F01) : nullptr;
    if (driver == nullptr) return false;
    const std::string_view gl = reinterpret_cast<const char*>(driver);
    for (const std::string_view cpu : {"llvmpipe", "softpipe", "swrast"})
      if (gl.find(cpu) != std::string_view::npos) return true;
    return false;
  }

  // The window's own pixels, where they are 32 bits of 8-bit red, green
  // and blue as the image's are.
  bool openDirect() {
    // SDL would otherwise put a renderer of its own behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    windowx11::watch(window);  // perhaps a new X window, without OpenGL
    return surface != nullptr && surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
           surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
  }

  ~Impl() {
    speaker.reset();
    if (stretchPixels != nullptr) SDL_FreeSurface(stretchPixels);
    destroyRenderer();
    // A window destroyed by another program is left alone: SDL would wait
    // for X to tell it the window was taken off the screen (full screen,
    // say), which X never does for a window no longer there.
    if (window != nullptr && !windowx11::lost()) SDL_DestroyWindow(window);
    windowx11::forget();
  }

  [[noreturn]] static void lostWindow() { throw WindowFailure("the window was destroyed by another program"); }
  [[noreturn]] static void fail(const std::string& what) {
    if (windowx11::lost()) lostWindow();
    throw WindowFailure(what + ": " + SDL_GetError());
  }

  // The image's height in the window: 4:3 when stretched.
  int imageHeight() const { return options.aspect ? kImageWidth * 3 / 4 : kImageHeight; }

  // The largest whole multiple of the image that the desktop has room for.
  void firstSize(int& width, int& height) const {
    const int imageHeight = this->imageHeight();
    int k = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      // Room for the window's frame and title.
      k = std::max(1, std::min(usable.w / kImageWidth, (usable.h - 64) / imageHeight));
    }
    width = kImageWidth * k;
    height = imageHeight * k;
  }

  double phaseNow() const { return options.phaseClock ? options.phaseClock() : monotonicNow(); }

  // Brings the image up to date with the screen and its phases; only the
  // rows that changed are drawn and go to the texture.
  void update() {
    // Nobody sees a minimized window: it is drawn when it comes back.
    if (minimized) return;
    const textmode::Phases phases = textmode::visiblePhases(shown, textmode::phasesAt(phaseNow()));
    textmode::RowSpan rows{1, kRows};
    if (havePainted) rows = textmode::changedRows(painted, paintedPhases, shown, phases);
    if (rows.first > rows.last) {
      if (needShow) show();
      return;
    }
    textmode::render(shown, phases, *pixels, rows);
    painted = shown;
    paintedPhases = phases;
    havePainted = true;
    if (direct) {
      paintDirect(rows, needShow);
      return;
    }
    const int top = (rows.first - 1) * 16;
    const SDL_Rect area{0, top, kImageWidth, (rows.last - rows.first + 1) * 16};
    SDL_UpdateTexture(image, &area, &(*pixels)[static_cast<std::size_t>(top) * kImageWidth],
                      kImageWidth * static_cast<int>(sizeof(textmode::Pixel)));
    show();
  }

  // Into the window's own pixels: the rows that changed, or everything.
  void paintDirect(textmode::RowSpan rows, bool all) {
    needShow = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    // A new surface (after a resize) holds nothing yet.
    if (surface != directSurface || surface->w != directWidth || surface->h != directHeight) all = true;
    directSurface = surface;
    directWidth = surface->w;
    directHeight = surface->h;
    const windowfit::Rect fit = windowfit::fitImage(surface->w, surface->h, options.aspect);
    const int k = fit.w / kImageWidth;
    const bool whole = k >= 1 && fit.w == k * kImageWidth && fit.h == k * kImageHeight;
    if (!whole) all = true;
    if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const int first = all ? 0 : (rows.first - 1) * 16;
    const int end = all ? kImageHeight : rows.last * 16;
    if (whole) {
      windowfit::scaleLines(*pixels, first, end, k, static_cast<std::uint32_t*>(surface->pixels),
                            surface->pitch / 4, fit.x, fit.y);
    } else {
      stretchDirect(surface, fit);
    }
    if (all) {
      SDL_UpdateWindowSurface(window);
    } else {
      const SDL_Rect band{fit.x, fit.y + first * k, fit.w, (end - first) * k};
      SDL_UpdateWindowSurfaceRects(window, &band, 1);
    }
  }

  // As the renderer does it: whole multiples at least as large, then
  // smoothly down, so the rows stay even and sharp.
  void stretchDirect(SDL_Surface* surface, const windowfit::Rect& fit) {
    const int k = std::max({1, (fit.w + kImageWidth - 1) / kImageWidth, (fit.h + kImageHeight - 1) / kImageHeight});
    if (stretchPixels == nullptr || stretchPixels->w != k * kImageWidth ||
        stretchPixels->format->format != surface->format->format) {
      if (stretchPixels != nullptr) SDL_FreeSurface(stretchPixels);
      stretchPixels = SDL_CreateRGBSurfaceWithFormat(0, k * kImageWidth, k * kImageHeight, 32, surface->format->format);
      if (stretchPixels == nullptr) return;
    }
    windowfit::scaleLines(*pixels, 0, kImageHeight, k, static_cast<std::uint32_t*>(stretchPixels->pixels),
                          stretchPixels->pitch / 4, 0, 0);
    SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_SoftStretchLinear(stretchPixels, nullptr, surface, &target);
  }

  // Draws the image into the window, scaled and centred on black.
  void draw() {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const windowfit::Rect fit = windowfit::fitImage(outW, outH, options.aspect);
    const SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const bool whole = fit.w % kImageWidth == 0 && fit.h % kImageHeight == 0;
    if (whole || fit.w < kImageWidth || fit.h < kImageHeight || !SDL_RenderTargetSupported(renderer)) {
      // Whole multiples are exact pixel copies; a window smaller than the
      // image is better smoothed than missing whole rows.
      SDL_SetTextureScaleMode(image, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      SDL_RenderCopy(renderer, image, nullptr, &target);
      return;
    }
    // Stretched to 4:3: first to whole multiples at least as large, then
    // smoothly down to the target, so the rows stay even and sharp.
    const int w = kImageWidth * ((fit.w + kImageWidth - 1) / kImageWidth);
    const int h = kImageHeight * ((fit.h + kImageHeight - 1) / kImageHeight);
    if (stretch == nullptr || stretchW != w || stretchH != h) {
      if (stretch != nullptr) SDL_DestroyTexture(stretch);
      stretch = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      stretchW = w;
      stretchH = h;
      if (stretch != nullptr) SDL_SetTextureScaleMode(stretch, SDL_ScaleModeLinear);
    }
    SDL_SetTextureScaleMode(image, SDL_ScaleModeNearest);
    if (stretch == nullptr || SDL_SetRenderTarget(renderer, stretch) != 0) {
      SDL_RenderCopy(renderer, image, nullptr, &target);
      return;
    }
    SDL_RenderCopy(renderer, image, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, stretch, nullptr, &target);
  }

  void show() {
    if (direct) {
      paintDirect({}, true);
      return;
    }
    needShow = false;
    draw();
    SDL_RenderPresent(renderer);
  }

  void toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needShow = true;
  }

  // Made smaller than the minimum where no window manager holds it (or
  // one that ignores the hint): back to the smallest size it may have.
  void keepMinimumSize(int width, int height) {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
    if (width >= kImageWidth && height >= imageHeight()) return;
    SDL_SetWindowSize(window, std::max(width, kImageWidth), std::max(height, imageHeight()));
  }

  void handle(const SDL_Event& e) {
    if (windowx11::isLostEvent(e)) {
      if (windowx11::lost()) lostWindow();
      return;
    }
    switch (e.type) {
      case SDL_QUIT:
        throw WindowClosed{};
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            throw WindowClosed{};
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            minimized = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            keepMinimumSize(e.window.data1, e.window.data2);
            [[fallthrough]];
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            minimized = false;
            needShow = true;
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The textures' contents are gone: paint everything again.
        havePainted = false;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        if (windowinput::togglesFullScreen(key, mod)) {
          if (!e.key.repeat) toggleFullScreen();
          break;
        }
        std::string k = windowinput::keyForKeyDown(key, mod);
        if (!k.empty()) keys.push_back(std::move(k));
        break;
      }
      case SDL_TEXTINPUT:
        for (std::string& k : windowinput::keysForText(e.text.text)) keys.push_back(std::move(k));
        break;
    }
  }

  // Takes every event that is waiting, then brings the window up to date.
  void drain() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    update();
  }

  // Waits for an event until a moment on the monotonic clock (< 0: as long
  // as it takes), but no longer than the next blink or cursor turn.
  void waitUntil(double deadline) {
    const double now = monotonicNow();
    const int wait = textmode::waitMilliseconds(shown, deadline, now, phaseNow(), presented && !minimized);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait)) handle(e);
  }

  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* image = nullptr;
  SDL_Texture* stretch = nullptr;
  bool direct = false;
  SDL_Surface* directSurface = nullptr;
  int directWidth = 0;
  int directHeight = 0;
  SDL_Surface* stretchPixels = nullptr;
  int stretchW = 0;
  int stretchH = 0;
  std::unique_ptr<textmode::Image> pixels;
  std::unique_ptr<Speaker> speaker;

  Screen shown;
  bool presented = false;
  Screen painted;
  textmode::Phases paintedPhases;
  bool havePainted = false;
  bool needShow = false;
  bool minimized = false;
  std::deque<std::string> keys;
};

WindowHost::WindowHost(WindowOptions options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->open(); }

WindowHost::~WindowHost() = default;

void WindowHost::present(const Screen& screen) {
  impl_->shown = screen;
  impl_->presented = true;
  impl_->update();
}

std::string WindowHost::readKey(int timeoutMs) {
  Impl& w = *impl_;
  const double deadline = timeoutMs < 0 ? -1 : monotonicNow() + timeoutMs / 1000.0;
  for (;;) {
    w.drain();
    if (!w.keys.empty()) {
      std::string key = std::move(w.keys.front());
      w.keys.pop_front();
      return key;
    }
    if (deadline >= 0 && monotonicNow() >= deadline) return "";
    w.waitUntil(deadline);
  }
}

double WindowHost::timeOfDay() { return systemTimeOfDay(); }

double WindowHost::monotonicSeconds() { return monotonicNow(); }

void WindowHost::sleepFor(double seconds) {
  Impl& w = *impl_;
  const double deadline = monotonicNow() + (seconds > 0 ? seconds : 0);
  // Keys typed meanwhile stay queued for the game's next read.
  for (;;) {
    w.drain();
    if (monotonicNow() >= deadline) return;
    w.waitUntil(deadline);
  }
}

Speaker& WindowHost::speaker() { return *impl_->speaker; }

void WindowHost::setTitle(std::string_view title) { windowx11::setTitle(impl_->window, std::string(title)); }

std::vector<std::uint32_t> WindowHost::windowPixels(int& width, int& height) {
  Impl& w = *impl_;
  w.drain();
  if (w.direct) {
    const SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    width = surface->w;
    height = surface->h;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < width; ++x) out[static_cast<std::size_t>(y * width + x)] = row[x] & 0xFFFFFF;
    }
    return out;
  }
  SDL_GetRendererOutputSize(w.renderer, &width, &height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // What was presented is gone from the back buffer: draw it again to read.
  w.draw();
  SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4);
  SDL_RenderPresent(w.renderer);
  for (std::uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

void WindowHost::resize(int width, int height) {
  SDL_SetWindowSize(impl_->window, width, height);
  impl_->needShow = true;
  impl_->drain();
}

bool WindowHost::presented() const { return impl_->presented; }

bool WindowHost::drawsDirectly() const { return impl_->direct; }

const Screen& WindowHost::shown() const { return impl_->shown; }

int runInWindow(const std::function<int(Host&)>& game, WindowOptions options) {
  try {
    WindowHost host(std::move(options));
    const int status = game(host);
    // The farewell stays in the window, as it stays in a terminal, until
    // the player presses a key or closes it.
    try {
      if (host.presented()) host.readKey(-1);
    } catch (const WindowClosed&) {
    }
    return status;
  } catch (const WindowClosed&) {
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "valtakoura: %s\n", e.what());
    return 1;
  }
}
