// The window back end on SDL2: the 80 x 25 text mode in 8 x 16 pixels and
// the 320 x 200 picture page, scaled to the window; keys from the keyboard
// and its layout; tones through SDL audio.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.h"

struct WindowOptions {
  // Stretch the 640 x 400 image to 4:3, as a monitor of the time showed it.
  bool aspect = false;
  // The window's first size in pixels; 0 picks the largest whole multiple
  // of the image that the desktop has room for.
  int width = 0;
  int height = 0;
  // The clock that turns the blink and cursor phases; the monotonic clock
  // unless a test holds it still.
  std::function<double()> phaseClock;
  // The speaker; SDL audio unless given.
  std::unique_ptr<Speaker> speaker;
  // How the image reaches the window. Auto: through SDL's renderer where a
  // GPU draws; where the drawing would be done in software anyway (no GPU,
  // a remote X display), straight into the window's pixels, so that only
  // the rows that changed are sent.
  enum class Drawing { Auto, Renderer, Direct };
  Drawing drawing = Drawing::Auto;
};

// The player closed the window: the program ends at once, as it does when
// its terminal is closed. Thrown out of a wait, past the game's screens.
struct WindowClosed {};

class WindowFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WindowHost : public Host {
 public:
  // Opens the window; throws WindowFailure when SDL cannot.
  explicit WindowHost(WindowOptions options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void present(const Screen& screen) override;
  std::string readKey(int timeoutMs) override;
  double timeOfDay() override;
  double monotonicSeconds() override;
  void sleepFor(double seconds) override;
  Speaker& speaker() override;
  void setTitle(std::string_view title) override;

  // What the window shows now, read back from the renderer: its pixels
  // 0x00RRGGBB row by row, and the size.
  std::vector<std::uint32_t> windowPixels(int& width, int& height);
  // Resizes the window and draws it anew, as after the player's resize.
  void resize(int width, int height);

  bool presented() const;
  // Whether the image goes straight into the window's pixels.
  bool drawsDirectly() const;
  const Screen& shown() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens the window, runs the game in it and closes it on every way out.
// Returns the game's exit status; when no window can be opened, says why in
// one line on stderr and returns non-zero without running the game.
int runInWindow(const std::function<int(Host&)>& game, WindowOptions options);

// The window module's entry, by this name: runInWindow, taking the options
// over, for a game that opens the module with dlopen.
#define VALTAKOURA_RUN_IN_WINDOW_SYMBOL "valtakoura_run_in_window"
using RunInWindowEntry = int (*)(const std::function<int(Host&)>& game, WindowOptions& options);
