/*
 * Keeps a text screen in memory with its cursor and colours, and reaches keys, clock and speaker
 * through a Host. Printing changes only the cells; the host gets them in present(), which each
 * call that reads a key makes first, after saying which keys are on offer. Running text scrolls
 * within rows 1 to 24, and the last row is written only after locate has put the cursor there.
 * Menus gathered by offerMenu stay on offer until clear or resetScreen drops them. Values out of
 * range for locate, setColor and tone end in fail().
 */
#include "core/console.h"

#include <algorithm>
#include <cmath>

#include "core/failure.h"
#include "core/host.h"
#include "core/translation.h"

Console::Console(Host& host) : host_(host) {}

void Console::clear() {
  offer_ = KeyOffer{};
  // Row 25 keeps its cells, as it does in scrollUp. The blanks take the current colours, whereas
  // resetScreen goes back to the default ones.
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= kCols; ++c) screen_.at(r, c) = Cell{' ', attr_};
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
  current_ = {};
}

void Console::locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kCols) fail("Illegal function call");
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
}

void Console::setColor(int foreground) { setColor(foreground, attr_.bg); }

void Console::setColor(int foreground, int background) {
  // Foregrounds 16 to 31 are the colours 0 to 15 blinking: 20 is colour 4 with blink. Backgrounds
  // fold onto 0 to 7, so 9 becomes 1.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) fail("Illegal function call");
  attr_.fg = static_cast<std::uint8_t>(foreground % 16);
  attr_.blink = foreground >= 16;
  attr_.bg = static_cast<std::uint8_t>(background % 8);
}

void Console::scrollUp() {
  for (int r = 1; r < 24; ++r) screen_.cells[r - 1] = screen_.cells[r];
  for (int c = 1; c <= kCols; ++c) screen_.at(24, c) = Cell{' ', attr_};
  // The marked text moves up with its row. Once it leaves the top its row reaches 0 and the whole
  // mark is dropped.
  if (current_.row > 0) current_.row--;
  if (current_.row == 0) current_ = {};
}

void Console::lineEnd() {
  screen_.cursorColumn = 1;
  // From row 25 too: the rows above scroll and the cursor comes back to row 24.
  if (screen_.cursorRow >= 24) {
    scrollUp();
    screen_.cursorRow = 24;
  } else {
    ++screen_.cursorRow;
  }
}

void Console::put(unsigned char c) {
  // The wrap waits for the next character. A text that ends in the last column leaves the cursor
  // just beyond it, so the newline after it does not add an empty row.
  if (screen_.cursorColumn > kCols) lineEnd();
  screen_.at(screen_.cursorRow, screen_.cursorColumn) = Cell{c, attr_};
  ++screen_.cursorColumn;
}

void Console::fitItem(int length) {
  // At column 75 there is room for 6 characters, so a text of 7 starts on the next row. At column
  // 1 a new row would give no more room, and the text starts where it is.
  if (screen_.cursorColumn > 1 && length > 81 - screen_.cursorColumn) lineEnd();
}

void Console::printText(std::string_view text, LineEnd end) {
  fitItem(static_cast<int>(text.size()));
  for (char c : text) put(static_cast<unsigned char>(c));
  if (end == LineEnd::Newline) lineEnd();
}

void Console::printCurrent(std::string_view text, LineEnd end) {
  const int length = static_cast<int>(text.size());
  // Done before the mark is set, because it may move the cursor. The same call inside printText
  // then changes nothing: the text fits or the cursor is at column 1.
  fitItem(length);
  // A text longer than the row goes on below: only its first row is named.
  current_ = {screen_.cursorRow, screen_.cursorColumn, std::min(length, kCols + 1 - screen_.cursorColumn)};
  printText(text, end);
}

void Console::printNumber(double value, Precision precision, LineEnd end) {
  printText(numberText(value, precision) + " ", end);
}

void Console::present() {
  // The host hears of the mark only when it differs from the one last told, and before the screen
  // that shows it.
  if (current_ != toldCurrent_) host_.markCurrent(current_);
  toldCurrent_ = current_;
  host_.present(screen_);
}

double Console::monotonicSeconds() { return host_.monotonicSeconds(); }
void Console::sleepFor(double seconds) { host_.sleepFor(seconds); }

void Console::offerMenu(const MenuOffer& menu) {
  for (MenuOffer& m : offer_.menus) {
    // A menu drawn again at the same place replaces its old offer and is not listed twice.
    if (m.firstRow == menu.firstRow && m.column == menu.column) {
      m = menu;
      return;
    }
  }
  offer_.menus.push_back(menu);
}

std::string Console::pollKey() {
  host_.offerKeys(offer_);
  present();
  return host_.readKey(0);
}

std::string Console::waitForKey(const KeyOffer& offer) {
  host_.offerKeys(offer);
  present();
  // An empty string means no key came, so the host is asked again.
  std::string k;
  while (k.empty()) k = host_.readKey(-1);
  return k;
}

std::string Console::nextKey() { return waitForKey(offer_); }

std::string Console::pollKeyFor(double seconds) {
  host_.offerKeys(offer_);
  present();
  // The host counts in milliseconds: 0.25 seconds becomes 250.
  return host_.readKey(static_cast<int>(std::lround(seconds * 1000)));
}

// Any key goes on: a menu still on the screen is not there to be chosen.
void Console::waitKey() {
  KeyOffer anyKey;
  anyKey.anyKey = true;
  waitForKey(anyKey);
}

void Console::eraseBack() {
  if (screen_.cursorColumn > 1) {
    --screen_.cursorColumn;
  } else if (screen_.cursorRow > 1) {
    --screen_.cursorRow;
    // Steps back over a wrap to the end of the row above, so a long input line can be erased all
    // the way.
    screen_.cursorColumn = kCols;
  } else {
    return;
  }
  screen_.at(screen_.cursorRow, screen_.cursorColumn) = Cell{' ', attr_};
}

// Takes the one item a line may hold and returns false when more follows: a,b is refused, while
// "a,b" in quotes is one answer. answer is overwritten even then.
bool answerItem(std::string_view line, std::string& answer) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string_view rest;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // A quote left open takes the rest of the line, trailing blanks included.
    if (close == std::string_view::npos) {
      answer = line.substr(i + 1);
    } else {
      answer = line.substr(i + 1, close - i - 1);
      rest = line.substr(close + 1);
    }
  } else {
    const std::size_t comma = line.find(',', i);
    std::string_view item = line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    answer = item;
    // rest keeps the comma, so even "5," with nothing after it is refused.
    if (comma != std::string_view::npos) rest = line.substr(comma);
  }
  for (char c : rest)
    if (c != ' ') return false;
  return true;
}

// A question shows its answers, as "(k/e)": those letters are offered;
// anything else the game asks is a number.
KeyOffer Console::answerOffer() const {
  const std::string yes(yesLetter());
  const std::string no(noLetter());
  const std::string answers = "(" + yes + "/" + no + ")";
  KeyOffer offer;
  // Searches row by row: answers broken over two rows are not found, and a question still standing
  // higher up counts too.
  for (const auto& cells : screen_.cells) {
    std::string text;
    for (const Cell& cell : cells) text += static_cast<char>(cell.ch);
    if (text.find(answers) != std::string::npos) {
      offer.letters = yes + no;
      return offer;
    }
  }
  offer.number = true;
  return offer;
}

std::string Console::inputLine(std::string_view prompt) {
  for (;;) {
    for (char c : prompt) put(static_cast<unsigned char>(c));
    // Must follow the prompt, since answerOffer reads the question from the screen.
    const KeyOffer asked = answerOffer();
    std::string line;
    screen_.cursorVisible = true;
    for (;;) {
      const std::string k = waitForKey(asked);
      if (k == key::Enter) break;
      if (k == key::Backspace || k == "\x7f") {
        if (!line.empty()) {
          // Each accepted character took one cell, so text and screen shrink together.
          line.pop_back();
          eraseBack();
        }
        continue;
      }
      // Longer strings are special keys such as the arrows and are no text.
      if (k.size() != 1) continue;
      const auto c = static_cast<unsigned char>(k[0]);
      if (c < 32 || line.size() >= 255) continue;
      line += static_cast<char>(c);
      put(c);
    }
    screen_.cursorVisible = false;
    lineEnd();
    std::string answer;
    if (answerItem(line, answer)) return answer;
    // Leaves an empty row before the message; the prompt is then printed again and the answer
    // starts afresh.
    lineEnd();
    printText("Redo from start", LineEnd::Semicolon);
    lineEnd();
  }
}

void Console::resetScreen() {
  offer_ = KeyOffer{};
  attr_ = Attr{};
  for (auto& row : screen_.cells) row.fill(Cell{});
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
  screen_.cursorVisible = false;
  screen_.graphicsMode = false;
  // toldCurrent_ is left alone, so the next present() still tells the host that an earlier mark is
  // gone.
  current_ = {};
}

void Console::enterGraphicsMode() {
  resetScreen();
  screen_.graphics = GraphicsPage{};
  // Has to come after resetScreen, which clears this flag.
  screen_.graphicsMode = true;
}

void Console::plot(long long x, long long y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
  screen_.graphics.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)] = colour;
  // Scales the pixel to the text cell that covers it, counted from 1. A character there is wiped
  // as soon as one pixel of its cell is set.
  Cell& text = screen_.at(static_cast<int>(y * kRows / kGraphicsHeight) + 1,
                          static_cast<int>(x * kCols / kGraphicsWidth) + 1);
  if (text.ch != ' ') text = Cell{};
}

void Console::reseedFromClock() { random_.reseed(host_.timeOfDay()); }

void Console::tone(double hz, double ticks) {
  if (hz < 37 || hz > 32767) fail("Illegal function call");
  if (ticks == 0) {
    host_.speaker().stop();
    // With the end time forgotten, the next tone starts without waiting.
    toneEndsAt_ = 0;
    return;
  }
  const double now = host_.monotonicSeconds();
  // A tone is started and left playing; it is the next one that waits here for its end.
  if (toneEndsAt_ > now) {
    present();  // what was printed before the tune shows while it plays
    host_.sleepFor(toneEndsAt_ - now);
  }
  // One tick gives k = 22 and 33 periods, about 0.057 seconds. A length that rounds to 0 makes no
  // sound, though the wait above has taken place.
  const double k = std::nearbyint(ticks * 22);
  if (k <= 0) return;
  const double periods = k + std::floor(k / 2);
  const double seconds = periods / (1193182.0 / 2048.0);
  // The pitch comes from a whole count: 440 Hz gives 2711, which plays at about 440.13 Hz.
  const double countsPerPeriod = std::floor(1193180.0 / std::floor(hz));
  host_.speaker().play(1193180.0 / countsPerPeriod, seconds);
  // Reads the clock again because now dates from before the wait.
  toneEndsAt_ = host_.monotonicSeconds() + seconds;
}
