// The update writer against real terminfo entries: what it sends is played
// into a small terminal of the kind those entries describe, which must
// then show what was asked; and the bytes stay few.
#include "platform/terminal/terminal_update.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"

namespace {

using termupdate::Capabilities;
using termupdate::Look;
using termupdate::Writer;

constexpr int kRows = 25;
constexpr int kCols = 80;

// The named terminal's entry made current for the test's lifetime.
class Entry {
 public:
  explicit Entry(const char* name) {
    fd_ = open("/dev/null", O_WRONLY);
    int err = 0;
    ok_ = setupterm(const_cast<char*>(name), fd_, &err) == OK;
  }
  ~Entry() {
    if (ok_) del_curterm(cur_term);
    close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// Enough of an ECMA-48 terminal to follow the writer: cursor moves, erases,
// colours and attributes, a pending wrap in the last column; it erases,
// wraps and takes line feeds as the writer's capabilities say.
struct Emulator {
  explicit Emulator(const Capabilities& caps)
      : bce(caps.bce), am(caps.am), xenl(caps.xenl), lineFeedMovesDown(caps.lineFeedMovesDown) {}

  bool bce;
  bool am;
  bool xenl;
  bool lineFeedMovesDown;
  std::vector<Look> cells = std::vector<Look>(kRows * kCols, Look{U' ', -1, -1});
  int row = 0, col = 0;
  bool wrapPending = false;
  Look pen{U' ', -1, -1};
  bool cursorVisible = true;
  bool scrolled = false;

  Look& at(int r, int c) { return cells[static_cast<std::size_t>(r * kCols + c)]; }

  void erase(int r, int c) {
    Look e{U' ', -1, bce ? pen.bg : -1};
    at(r, c) = e;
  }

  void sgr(const std::vector<int>& p) {
    if (p.empty()) pen = Look{U' ', -1, -1};
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) pen = Look{U' ', -1, -1};
      else if (v == 1) pen.bold = true;
      else if (v == 2) pen.dim = true;
      else if (v == 5) pen.blink = true;
      else if (v == 7) pen.reverse = true;
      else if (v == 10) continue;  // the primary font
      else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? pen.fg : pen.bg) = p[i + 2];
        i += 2;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        (v == 38 ? pen.fg : pen.bg) = (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
        i += 4;
      } else if (v >= 30 && v <= 37) pen.fg = v - 30;
      else if (v >= 40 && v <= 47) pen.bg = v - 40;
      else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
      else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
      else ADD_FAILURE() << "SGR " << v;
    }
  }

  void csi(char priv, const std::vector<int>& p, char final) {
    const int n = p.empty() || p[0] == 0 ? 1 : p[0];
    if (priv == '?') {
      if (!p.empty() && p.back() == 25) cursorVisible = final == 'h';
      return;
    }
    if (final == 'm') return sgr(p);
    if (final == 'h' || final == 'l') return;  // modes
    wrapPending = false;
    switch (final) {
      case 'H':
        row = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
        col = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
        break;
      case 'G': col = n - 1; break;
      case 'd': row = n - 1; break;
      case 'A': row -= n; break;
      case 'B': row += n; break;
      case 'C': col += n; break;
      case 'D': col -= n; break;
      case 'K':
        for (int c = col; c < kCols; ++c) erase(row, c);
        break;
      case 'J':
        // 0: from the cursor to the end; 2: all of it.
        for (int r = p.empty() || p[0] == 0 ? row : 0; r < kRows; ++r)
          for (int c = r == row && (p.empty() || p[0] == 0) ? col : 0; c < kCols; ++c) erase(r, c);
        break;
      default: ADD_FAILURE() << "CSI " << final;
    }
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) ADD_FAILURE() << "cursor off the screen";
    row = std::clamp(row, 0, kRows - 1);
    col = std::clamp(col, 0, kCols - 1);
  }

  void put(char32_t ch) {
    if (wrapPending) {
      wrapPending = false;
      col = 0;
      if (++row == kRows) scrolled = true, row = kRows - 1;
    }
    Look l = pen;
    l.ch = ch;
    at(row, col) = l;
    if (col < kCols - 1) ++col;
    else if (!am) {
    } else if (xenl) wrapPending = true;
    else {
      col = 0;
      if (++row == kRows) scrolled = true, row = kRows - 1;
    }
  }

  void feed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
        i += 2;
        char priv = 0;
        if (s[i] == '?') priv = s[i++];
        std::vector<int> params;
        int value = 0;
        bool any = false;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
          if (s[i] == ';') {
            params.push_back(value);
            value = 0;
            any = false;
          } else {
            value = value * 10 + (s[i] - '0');
            any = true;
          }
          ++i;
        }
        if (any || !params.empty()) params.push_back(value);
        csi(priv, params, s[i++]);
      } else if (b == 0x1b && i + 2 < s.size() && s[i + 1] == '(') {
        i += 3;  // a character set
      } else if (b == 0x1b) {
        ADD_FAILURE() << "stray Esc";
        ++i;
      } else if (b == '\r') {
        col = 0, wrapPending = false, ++i;
      } else if (b == '\b') {
        col = std::max(col - 1, 0), wrapPending = false, ++i;
      } else if (b == '\n') {
        // A line feed as it is: straight down (the tests say when the tty
        // passes it on so).
        if (!lineFeedMovesDown) ADD_FAILURE() << "a line feed, which the tty may turn into a return";
        if (++row == kRows) scrolled = true, row = kRows - 1;
        wrapPending = false;
        ++i;
      } else if (b == 0x0f || b == 0) {
        ++i;  // shift in, padding
      } else if (b < 0x20) {
        ADD_FAILURE() << "control " << int(b);
        ++i;
      } else {
        put(cp437::decodeUtf8(s, i));
      }
    }
  }
};

// Whether the emulator shows what was wanted: a blank shows only its
// background; without colours only glyphs and attributes count.
testing::AssertionResult shows(Emulator& e, const std::vector<Look>& want, bool colours, bool skipCorner) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (skipCorner && r == kRows - 1 && c == kCols - 1) continue;
      const Look& got = e.at(r, c);
      const Look& w = want[static_cast<std::size_t>(r * kCols + c)];
      const bool blank = w.ch == U' ' && !w.reverse;
      bool same = got.ch == w.ch && got.reverse == w.reverse && (!colours || got.bg == w.bg);
      if (!blank) same = same && (!colours || got.fg == w.fg) && got.bold == w.bold && got.dim == w.dim && got.blink == w.blink;
      if (!same)
        return testing::AssertionFailure() << "row " << r << " column " << c << ": got U+" << std::hex
                                           << static_cast<int>(got.ch) << std::dec << " fg " << got.fg << " bg "
                                           << got.bg << ", wanted U+" << std::hex << static_cast<int>(w.ch)
                                           << std::dec << " fg " << w.fg << " bg " << w.bg << "; bold, dim, reverse, blink " << got.bold
                                           << got.dim << got.reverse << got.blink << " wanted " << w.bold << w.dim
                                           << w.reverse << w.blink;
    }
  return testing::AssertionSuccess();
}

struct Terminal {
  const char* name;
  std::vector<int> palette;  // colour numbers the game would use there
  bool attributes;           // bold, dim and reverse stand in for colours
  bool withoutClear = false;  // the entry as if it had no clear
};

// Random screens, each a few changes or a whole new one from the last,
// with the cursor here and there: after every update the terminal shows
// exactly what was asked, on terminals with and without bce, colours or a
// delayed wrap.
TEST(TerminalUpdate, TheTerminalShowsWhatWasAsked) {
  const Terminal terminals[] = {
      {"xterm-256color", {16, 19, 34, 240, 248, 231, 63}, false},
      {"screen", {0, 1, 2, 3, 4, 7}, false},
      {"linux", {0, 1, 2, 6, 7}, true},
      {"ansi", {0, 4, 7}, false},
      {"vt100", {7}, true},
      {"xterm-256color", {16, 34, 240}, false, true},
  };
  const char32_t glyphs[] = {U' ', U' ', U' ', U'a', U'Z', U'\u00e4', U'\u2550', U'\u2588', U'!'};
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.name);
    Entry entry(t.name);
    ASSERT_TRUE(entry.ok());
    const bool colours = t.palette.size() > 1;
    Capabilities caps = termupdate::fromTerminfo(colours, false);
    if (t.withoutClear) caps.clear.clear();
    // Line feeds as they are on some, turned into returns on others.
    caps.lineFeedMovesDown = std::string_view(t.name) != "screen";
    Writer writer(caps);
    Emulator emu(caps);
    std::mt19937 rng(7);
    const auto pick = [&](auto& v) { return v[rng() % std::size(v)]; };
    const auto randomLook = [&] {
      Look l;
      l.ch = pick(glyphs);
      l.fg = pick(t.palette);
      l.bg = colours ? t.palette[rng() % 2] : 7;
      // Only what the terminal has, as the colour mapping does.
      if (t.attributes) {
        l.bold = rng() % 3 == 0;
        l.dim = !l.bold && !caps.dim.empty() && rng() % 4 == 0;
        l.reverse = rng() % 5 == 0;
      }
      l.blink = !caps.blink.empty() && rng() % 9 == 0;
      return l;
    };
    std::vector<Look> want(kRows * kCols, Look{U' ', t.palette[0], colours ? t.palette[0] : 7});
    for (int frame = 0; frame < 60; ++frame) {
      if (frame % 10 == 3) {
        for (Look& l : want) l = randomLook();
      } else {
        const int edits = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < edits; ++k) {
          // Runs along a row, as text is written.
          const int at = static_cast<int>(rng() % want.size());
          const Look l = randomLook();
          for (int n = 0; n < 1 + static_cast<int>(rng() % 12) && at + n < static_cast<int>(want.size()); ++n) {
            want[static_cast<std::size_t>(at + n)] = l;
            want[static_cast<std::size_t>(at + n)].ch = pick(glyphs);
          }
        }
      }
      const bool cursorOn = frame % 3 == 0;
      const int cr = static_cast<int>(rng() % kRows), cc = static_cast<int>(rng() % kCols);
      if (frame == 30) {
        writer.forget();
        emu.feed("\x1b[5;5H\x1b[1mjunk");
      }
      emu.feed(writer.update(want, kRows, kCols, cursorOn, cr, cc));
      ASSERT_TRUE(shows(emu, want, colours, caps.am && !caps.xenl)) << "frame " << frame;
      ASSERT_FALSE(emu.scrolled);
      if (!caps.civis.empty()) {
        ASSERT_EQ(emu.cursorVisible, cursorOn) << "frame " << frame;
      }
      if (cursorOn) {
        ASSERT_EQ(emu.row, cr) << "frame " << frame;
        ASSERT_EQ(emu.col, cc) << "frame " << frame;
      }
    }
  }
}

// The bytes a small change takes on xterm-256color: one move, only the
// colour that changes, no reset at the end; blanks take any foreground.
TEST(TerminalUpdate, SmallChangesTakeFewBytes) {
  Entry entry("xterm-256color");
  ASSERT_TRUE(entry.ok());
  Writer writer(termupdate::fromTerminfo(true, false));
  const Look ground{U' ', 248, 16};
  std::vector<Look> screen(kRows * kCols, ground);
  const auto text = [&](int r, int c, const std::u32string& s, int fg) {
    for (std::size_t i = 0; i < s.size(); ++i) screen[static_cast<std::size_t>(r * kCols + c) + i] = Look{s[i], fg, 16};
  };
  text(12, 34, U"UUSI PELI", 34);
  text(13, 34, U"LATAA PELI", 240);
  writer.update(screen, kRows, kCols, false, 0, 0);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::string bytes;
  } cases[] = {
      {"a highlight moves down a row",
       [&] {
         text(12, 34, U"UUSI PELI", 240);
         text(13, 34, U"LATAA PELI", 34);
       },
       // The pen still has the grey the last row was written in.
       "\x1b[13;35HUUSI PELI\x1b[14;35H\x1b[38;5;34mLATAA PELI"},
      // The blank between the words is written in whatever pen there is.
      {"two words on a row, one colour", [&] { text(20, 0, U"ab cd", 34); }, "\x1b[7B\rab cd"},
      {"two cells on: the blanks between written again, shorter than a move", [&] { text(20, 7, U"x", 34); },
       "  x"},
      {"a background only", [&] { screen[5 * kCols + 3].bg = 19; }, "\x1b[6;4H\x1b[48;5;19m "},
      {"nothing", [] {}, ""},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(writer.update(screen, kRows, kCols, false, 0, 0), c.bytes) << c.what;
  }
}

// A new screen goes as one clear and its text, not as blanks cell by cell;
// where the terminal has no bce the cleared background is painted over.
TEST(TerminalUpdate, ANewScreenStartsWithAClear) {
  for (const char* name : {"xterm-256color", "screen"}) {
    Entry entry(name);
    ASSERT_TRUE(entry.ok());
    const Capabilities caps = termupdate::fromTerminfo(true, false);
    Writer writer(caps);
    Emulator emu(caps);
    std::vector<Look> screen(kRows * kCols, Look{U'#', 2, 1});
    emu.feed(writer.update(screen, kRows, kCols, false, 0, 0));
    std::fill(screen.begin(), screen.end(), Look{U' ', 7, 0});
    screen[0].ch = U'Q';
    const std::string bytes = writer.update(screen, kRows, kCols, false, 0, 0);
    emu.feed(bytes);
    EXPECT_TRUE(shows(emu, screen, true, false)) << name;
    if (caps.bce) {
      EXPECT_NE(bytes.find(caps.clear), std::string::npos) << name;
      EXPECT_LT(bytes.size(), 40u) << name;
    }
  }
}

// The way is chosen by its bytes, not by how much changes: an erase to
// the end of the screen from a row's start or from a row's first change,
// or a clear where less than a quarter of the cells change.
TEST(TerminalUpdate, TheShortestWayIsChosenByItsBytes) {
  Entry entry("xterm-256color");
  ASSERT_TRUE(entry.ok());
  const Capabilities caps = termupdate::fromTerminfo(true, false);
  const Look ground{U' ', 248, 16};
  using Screen = std::vector<Look>;
  const auto text = [](Screen& screen, int r, int c, const std::u32string& s, int fg) {
    for (std::size_t i = 0; i < s.size(); ++i) screen[static_cast<std::size_t>(r * kCols + c) + i] = Look{s[i], fg, 16};
  };
  // A report: a label and a figure on each of 16 rows, in two colours
  // (416 cells, less than a quarter of the screen).
  Screen report(kRows * kCols, ground);
  for (int r = 0; r < 16; ++r) {
    text(report, r, 0, U"Ihmisiä muutti maahan", 248);
    text(report, r, 32, U"71674", 34);
  }
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    std::string sequence;  // it must send
    std::string notSent;   // the other whole-screen erase
    std::size_t most;      // bytes at most
  } cases[] = {
      {"the last rows blanked: one erase from the first of them", [&](Screen& s) {
         std::fill(s.begin() + 8 * kCols, s.end(), ground);
       }, caps.ed, caps.clear, 12},
      {"a row cut short and the rows below blanked: one erase from its first change", [&](Screen& s) {
         std::fill(s.begin() + 8 * kCols + 9, s.end(), ground);
       }, caps.ed, caps.clear, 12},
      {"the report gone for a line on top, a fifth of the cells changing: a clear", [&](Screen& s) {
         std::fill(s.begin(), s.end(), ground);
         text(s, 0, 0, U"Sinulla ei ole kansanedustajia!", 248);
       }, caps.clear, caps.ed, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer(caps);
    Emulator emu(caps);
    emu.feed(writer.update(report, kRows, kCols, false, 0, 0));
    Screen want = report;
    c.change(want);
    const std::string bytes = writer.update(want, kRows, kCols, false, 0, 0);
    emu.feed(bytes);
    EXPECT_TRUE(shows(emu, want, true, false));
    EXPECT_NE(bytes.find(c.sequence), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find(c.notSent), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find(caps.el), std::string::npos) << "rows erased one by one";
    EXPECT_LE(bytes.size(), c.most) << testing::PrintToString(bytes);
  }
}

// 24-bit colour announced by COLORTERM alone: the host's own sequence.
TEST(TerminalUpdate, DirectColourWithoutTerminfo) {
  Entry entry("xterm-256color");
  ASSERT_TRUE(entry.ok());
  const Capabilities caps = termupdate::fromTerminfo(true, true);
  Writer writer(caps);
  std::vector<Look> screen(kRows * kCols, Look{U' ', 0xAAAAAA, 0x010101});
  screen[0] = Look{U'A', 0x55FF55, 0x010101};
  Emulator emu(caps);
  emu.feed(writer.update(screen, kRows, kCols, false, 0, 0));
  EXPECT_TRUE(shows(emu, screen, true, false));
  EXPECT_EQ(emu.at(0, 0).fg, 0x55FF55);
}

}  // namespace
