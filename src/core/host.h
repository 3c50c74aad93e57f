// The narrow interface between the console and whatever shows it: the
// terminal for a player, a scripted host for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/key_offer.h"
#include "core/screen.h"

// Plays one tone at a time in the background.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a tone that lasts the given time; replaces one still sounding.
  virtual void play(double hz, double seconds) = 0;
  virtual void stop() = 0;
};

// The game's name where a display names it: the window's title, the
// terminal's.
inline constexpr std::string_view kGameTitle = "Valtakoura II";

class Host {
 public:
  virtual ~Host() = default;

  // Shows the screen. Called before every wait for input; a back end
  // sends the display only what changed since the last call.
  virtual void present(const Screen& screen) = 0;

  // The next key: one code page 437 byte for a character key, or a zero
  // byte followed by the scan code for an extended key. timeoutMs < 0 waits
  // as long as it takes; on time-out the result is empty. Waiting blocks:
  // it costs no CPU.
  virtual std::string readKey(int timeoutMs) = 0;

  // Seconds since midnight, with hundredths.
  virtual double timeOfDay() = 0;
  // A clock that only moves forward, in seconds.
  virtual double monotonicSeconds() = 0;
  // Waits without reading keys.
  virtual void sleepFor(double seconds) = 0;

  virtual Speaker& speaker() = 0;

  // Calls the listener with the display's size in character cells, now
  // and whenever it changes, so that a recording can note it. A host
  // without a size of its own never calls it.
  using SizeListener = std::function<void(int columns, int rows)>;
  virtual void watchSize(SizeListener listener) { (void)listener; }

  // Names what is shown, in UTF-8, where the display has a title of its
  // own (a window's, a terminal's); a host without one ignores it. The
  // screens never call it: a replay tells the watcher that it is one.
  virtual void setTitle(std::string_view title) { (void)title; }

  // What the coming key wait takes, told before it; a display with no keys
  // of its own ignores it.
  virtual void offerKeys(const KeyOffer& offer) { (void)offer; }

  // Where the highlighted row of a menu is on the screen presented next,
  // told just before that present (no cells: none is). The screen marks
  // it by colour alone; a display with a screen reader names it the
  // current item. The console tells it, from the menus' drawing.
  virtual void markCurrent(CellSpan cells) { (void)cells; }

  // How a replay stands, for a display that shows its controls: playing
  // at `speed` times the recorded pace (0: without waiting), paused, or
  // over, the game the player's. The screens never call it.
  enum class ReplayState { Playing, Paused, Over };
  virtual void showReplayState(ReplayState state, double speed) {
    (void)state;
    (void)speed;
  }
};
