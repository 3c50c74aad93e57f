// The text console every screen draws through: the 25 x 80 screen with its
// cursor and colours, the printing rules, keys, typed lines, the random
// source and the speaker. Plain data and rules; the host only shows it.
#pragma once

#include <string>
#include <string_view>

#include "core/key_offer.h"
#include "core/keys.h"
#include "core/numbers.h"
#include "core/random_source.h"
#include "core/screen.h"

enum class LineEnd { Newline, Semicolon };

class Host;

class Console {
 public:
  explicit Console(Host& host);

  // Rows 1..24 blank in the current colours, cursor to row 1, column 1.
  void clear();
  void locate(int row, int column);
  // Foreground 0..31 (16..31 blink), background 0..15 (shown modulo 8).
  void setColor(int foreground);
  void setColor(int foreground, int background);

  void printText(std::string_view text, LineEnd end = LineEnd::Newline);
  // Prints as printText does, and names the cells printed to the host as
  // the highlighted row of a menu, from the next present on until the
  // screen is cleared or another row is named.
  void printCurrent(std::string_view text, LineEnd end = LineEnd::Newline);
  void printNumber(double value, Precision precision, LineEnd end);
  // The precision follows the width of the value.
  void printNumber(float value, LineEnd end) { printNumber(value, Precision::Single, end); }
  void printNumber(double value, LineEnd end) { printNumber(value, Precision::Double, end); }

  // "" when no key is waiting, otherwise the oldest key.
  std::string pollKey();
  // Blocks until a key comes.
  std::string nextKey();
  // Waits at most this long for a key; "" when none came.
  std::string pollKeyFor(double seconds);
  // Waits for any key and throws it away.
  void waitKey();

  // Prints the prompt, reads one edited line and returns its answer item;
  // an answer with extra items gets "Redo from start" and is asked again.
  std::string inputLine(std::string_view prompt);

  // All 25 rows blank on black, colours 7 on 0, cursor home, text mode.
  void resetScreen();

  float randomUnit() { return random_.randomUnit(); }
  void reseedFromClock();
  RandomSource& random() { return random_; }

  // Queues a tone of a frequency (Hz) and a duration in clock ticks
  // (18.2 a second); waits first for the tone before it to finish.
  void tone(double hz, double ticks);

  // The 320 x 200 graphics page of the picture viewer. Entering it blanks
  // the page and the text cells; resetScreen returns to text mode.
  void enterGraphicsMode();
  GraphicsPage& graphics() { return screen_.graphics; }
  // Sets one pixel; off the page it is ignored. A pixel covers the text
  // printed where it lands, as on a graphics screen.
  void plot(long long x, long long y, std::uint8_t colour);

  const Screen& screen() const { return screen_; }
  int row() const { return screen_.cursorRow; }
  int column() const { return screen_.cursorColumn; }
  Attr currentAttr() const { return attr_; }
  // The host's clock that only moves forward, in seconds, and a wait that
  // reads no keys: for screens that pace themselves.
  double monotonicSeconds();
  void sleepFor(double seconds);

  // Draws the screen on the host now (before a long computation, say).
  void present();

  // What the screen offers a display that draws keys of its own, told to
  // the host before each wait for a key; clear() and resetScreen() take it
  // back. The letter keys its key line names:
  void offerLetters(std::string_view letters) { offer_.letters = letters; }
  // A menu as drawn now; one drawn before at its row and column is replaced.
  void offerMenu(const MenuOffer& menu);

 private:
  std::string waitForKey(const KeyOffer& offer);
  KeyOffer answerOffer() const;
  void put(unsigned char c);
  // Starts a new line first when an item of this length would not fit.
  void fitItem(int length);
  void lineEnd();
  void scrollUp();
  void eraseBack();

  Host& host_;
  Screen screen_;
  Attr attr_;
  RandomSource random_;
  double toneEndsAt_ = 0;
  KeyOffer offer_;
  CellSpan current_;      // the highlighted menu row on the screen
  CellSpan toldCurrent_;  // as the host last heard it
};

// The answer item of a typed line, or nothing when the line has extra items
// and must be asked again.
bool answerItem(std::string_view line, std::string& answer);
