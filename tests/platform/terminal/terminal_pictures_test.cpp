/*
 * Checks how a graphics page reaches different terminals: what the terminal is asked and how its
 * answer is read, which picture mode and colour depth follow, where the picture goes, and the
 * bytes or character cells that draw it. Pages pass through termpic::place and termpic::Encoder,
 * and the sixel and PNG readers here turn the output back into pixels to compare with
 * pageColour(). The image tests thus judge mainly by what would be seen, not by exact bytes.
 * Asking is tried over two pipes, with a thread as the terminal where timing matters. An Area and
 * a Placement count rows and columns from 0, cursor moves from 1.
 */
#include "platform/terminal/terminal_pictures.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/console.h"
#include "core/cp437.h"
#include "core/data_dir.h"
#include "extras/picture_viewer.h"
#include "platform/headless/headless_host.h"
#include "start_up_picture.h"

namespace {

using termcolor::Depth;
using termpic::Mode;

// A page of four colour bands (left to right) on a palette that uses the
// whole 6-bit range, with a few single pixels that scaling must keep.
Screen bandedPage() {
  Screen s;
  s.graphicsMode = true;
  // Palette components run from 0 to 63. Entry 0 is used by no pixel of this page, so other tests
  // can change it without touching the picture.
  s.graphics.palette[1] = {63, 0, 0};
  s.graphics.palette[2] = {0, 63, 0};
  s.graphics.palette[3] = {10, 20, 30};
  s.graphics.palette[4] = {63, 63, 63};
  s.graphics.palette[5] = {33, 1, 62};
  // Columns 0 to 79 get colour 1, 80 to 159 colour 2, and so on up to colour 4 from column 240.
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x) s.graphics.pixels[y * kGraphicsWidth + x] = static_cast<std::uint8_t>(1 + x / 80);
  // Colour 5 appears in no band, so a lost or shifted pixel shows up. Two of the four are opposite
  // corners, where an error of one in the scaling would drop them.
  for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {161, 77}, {5, 198}}) s.graphics.pixels[y * kGraphicsWidth + x] = 5;
  return s;
}

struct Rgb {
  // Signed, so that two channels can be subtracted and -1 can stand for a pixel never drawn. The
  // default is black, which wrongPixels() expects in the border.
  int r = 0, g = 0, b = 0;
};

// The colour of a page pixel in 8-bit channels.
Rgb pageColour(const Screen& s, int x, int y) {
  // x and y are page coordinates: a caller looking at an enlarged image must divide by the scale
  // first.
  const auto& e = s.graphics.palette[s.graphics.pixels[y * kGraphicsWidth + x]];
  return {eightBitComponent(e[0]), eightBitComponent(e[1]), eightBitComponent(e[2])};
}

termpic::Environment environment(std::vector<std::string> variables, Depth depth = Depth::Colors256) {
  // Variables are "NAME=value" strings and the depth is the one terminfo would give. Both are
  // handed over here, so a test's cases do not vary with the shell it runs in.
  termpic::Environment env;
  env.variables = std::move(variables);
  env.depth = depth;
  return env;
}

// Names convert both ways and must match exactly: another case, a plural, a trailing space or an
// empty name is refused.
TEST(TerminalPictures, ModeNames) {
  const std::pair<const char*, Mode> good[] = {
      {"sixel", Mode::Sixel}, {"kitty", Mode::Kitty}, {"iterm", Mode::Iterm}, {"symbols", Mode::Symbols}, {"none", Mode::None}};
  for (auto [name, mode] : good) {
    Mode m = Mode::None;
    EXPECT_TRUE(termpic::parseModeName(name, m)) << name;
    EXPECT_EQ(m, mode) << name;
    EXPECT_STREQ(termpic::modeName(mode), name);
  }
  for (const char* bad : {"", "Sixel", "sixels", "kitty ", "yes"}) {
    Mode m = Mode::Kitty;
    EXPECT_FALSE(termpic::parseModeName(bad, m)) << bad;
  }
}

// A cell size answer gives the height before the width: 6;13;6t means cells 6 wide and 13 high.
// The device attributes, ending in c, complete the answer. A 4 among them means sixels, but not as
// the first number, which is the terminal's class.
TEST(TerminalPictures, TerminalReplies) {
  struct Case {
    const char* name;
    std::string bytes;
    bool complete, sixel;
    int cellWidth, cellHeight;
    // What is no part of an answer, in its original order, so that keys typed meanwhile are not
    // lost. An answer cut short stays here too, while a whole one before it is already taken out.
    std::string other;
    bool direct = false;  // took the 24-bit colour the question set
  };
  // The pen's report counts as direct colour when it names a 24-bit foreground or a palette entry
  // such as 240, beyond the basic sixteen. Entry 8, bold black or a background do not count. The
  // digit before $r is not relied on, as terminals differ on its meaning: a report with 0 and a
  // colour is accepted, one with 0 and nothing is not. An ESC P with another escape right after it
  // is Alt+P, not the start of a report.
  const Case cases[] = {
      {"xterm as a vt340", "\x1b[6;13;6t\x1b[?63;1;2;4;6;8;9;15;22;29c", true, true, 6, 13, ""},
      {"xterm as itself", "\x1b[6;17;9t\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, 9, 17, ""},
      {"tmux: no cell size", "\x1b[?1;2c", true, false, 0, 0, ""},
      {"foot", "\x1b[6;20;10t\x1b[?62;4;22c", true, true, 10, 20, ""},
      {"class 4 is no feature", "\x1b[?4;6c", true, false, 0, 0, ""},
      {"keys around the answer", "k\x1b[?62;4c\x1b[A", true, true, 0, 0, "k\x1b[A"},
      {"cut short", "\x1b[6;16;8t\x1b[?62;4", false, false, 8, 16, "\x1b[?62;4"},
      {"nonsense cell size", "\x1b[6;0;8t\x1b[?1c", true, false, 0, 0, ""},
      {"nothing", "", false, false, 0, 0, ""},
      // The pen reported back (DECRQSS) after a 24-bit dark grey was set.
      {"mlterm keeps it nearest in 256", "\x1b[6;19;10t\x1bP1$r0;38;5;240m\x1b\\\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, true, 10, 19, "", true},
      {"kitty", "\x1bP1$r38:2:85:85:85m\x1b\\\x1b[?62;c", true, false, 0, 0, "", true},
      {"xterm", "\x1bP1$r0;38:2::85:85:85m\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, 0, 0, "", true},
      {"the other meaning of 0", "\x1bP0$r0;38;2;85;85;85m\x1b\\\x1b[?1c", true, false, 0, 0, "", true},
      {"sixteen colours: the theme's grey", "\x1bP1$r0;38;5;8m\x1b\\\x1b[?1c", true, false, 0, 0, ""},
      {"eight colours, bold", "\x1bP1$r0;1;30m\x1b\\\x1b[?1c", true, false, 0, 0, ""},
      {"the colour not taken", "\x1bP1$r0;2m\x1b\\\x1b[?1c", true, false, 0, 0, ""},
      {"a background is not the pen set", "\x1bP1$r0;48;2;85;85;85m\x1b\\\x1b[?1c", true, false, 0, 0, ""},
      {"request refused", "\x1bP0$r\x1b\\\x1b[?1c", true, false, 0, 0, ""},
      {"another report", "\x1bP1+r544e=6d6c7465726d\x1b\\k\x1b[?1c", true, false, 0, 0, "k"},
      {"a report cut short", "\x1bP1$r0;38;5", false, false, 0, 0, "\x1bP1$r0;38;5"},
      {"Alt+P typed", "\x1bP\x1b[?62;4c", true, true, 0, 0, "\x1bP"},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so the check fails if parseReplies leaves it
    // unset.
    bool complete = !c.complete;
    const termpic::TerminalReply r = termpic::parseReplies(c.bytes, complete);
    EXPECT_EQ(complete, c.complete) << c.name;
    EXPECT_EQ(r.answered, c.complete) << c.name;
    EXPECT_EQ(r.sixel, c.sixel) << c.name;
    EXPECT_EQ(r.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(r.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(r.otherBytes, c.other) << c.name;
    EXPECT_EQ(r.directColour, c.direct) << c.name;
  }
}

// The colours are asked about only where terminfo gives some but not
// 24-bit ones, and where the answer is the terminal's own.
TEST(TerminalPictures, TheColoursAreAskedWhereTerminfoMaySayTooFew) {
  // The device attributes are asked for last because their answer completes the reply. A terminal
  // answers in order, so the pen's report has come by then.
  const std::string withColours = "\x1b[16t" + std::string(termpic::kColourQuestion) + "\x1b[c";
  const struct {
    const char* name;
    std::vector<std::string> variables;
    // The depth before anything is asked: Direct needs no question, and Mono gets none because the
    // answer could not add colours.
    Depth terminfo;
    bool asked;
  } cases[] = {
      {"mlterm's own entry", {"TERM=mlterm"}, Depth::Colors8, true},
      {"xterm", {"TERM=xterm"}, Depth::Colors8, true},
      {"256 colours", {"TERM=xterm-256color"}, Depth::Colors256, true},
      {"announced by COLORTERM", {"TERM=xterm-256color", "COLORTERM=truecolor"}, Depth::Colors256, false},
      {"direct colour in terminfo", {"TERM=xterm-direct"}, Depth::Direct, false},
      {"monochrome", {"TERM=vt100"}, Depth::Mono, false},
      {"tmux", {"TERM=tmux-256color", "TMUX=/tmp/t,1,0"}, Depth::Colors256, false},
      {"screen", {"TERM=screen", "STY=1.pts-0"}, Depth::Colors8, false},
      {"the Linux console", {"TERM=linux"}, Depth::Colors8, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(termpic::question(environment(c.variables, c.terminfo)), c.asked ? withColours : std::string(termpic::kQuestion))
        << c.name;
}

// The terminal's side of askTerminal: two pipes.
class FakeTerminal {
 public:
  // toGame_ carries the answers and fromGame_ the question. In each pair, index 0 is the end to
  // read from and index 1 the end to write to.
  FakeTerminal() {
    EXPECT_EQ(pipe(toGame_), 0);
    EXPECT_EQ(pipe(fromGame_), 0);
    // Without this, heard() would hang when the game has written nothing.
    fcntl(fromGame_[0], F_SETFL, O_NONBLOCK);
  }
  // Closes both ends of both pipes. The descriptors from gameIn() and gameOut() are only lent, so
  // a thread using them must be joined before this object goes.
  ~FakeTerminal() {
    for (int fd : {toGame_[0], toGame_[1], fromGame_[0], fromGame_[1]}) close(fd);
  }
  int gameIn() const { return toGame_[0]; }
  int gameOut() const { return fromGame_[1]; }
  // Expects the whole text to go in one write. This end blocks when the pipe is full, so a test
  // that says something before anyone reads must keep it within the pipe's capacity.
  void say(std::string_view bytes) { EXPECT_EQ(write(toGame_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Returns at most 256 bytes per call, and an empty string when nothing waits or the read fails.
  // A longer output takes repeated calls.
  std::string heard() {
    char buf[256];
    const ssize_t n = read(fromGame_[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  }

 private:
  int toGame_[2];
  int fromGame_[2];
};

// Each block has its own FakeTerminal, so bytes left in one pipe cannot reach the next case. The
// threads hold it by reference and are therefore joined before their block ends.
TEST(TerminalPictures, AskingTheTerminal) {
  {
    FakeTerminal t;
    // The answer comes in two pieces, after the question.
    std::thread answer([&] {
      // The pause makes it likely that askTerminal has sent its question and is already waiting
      // when the answer arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The cut falls inside the device attributes: "?6" and "2;4c" make "?62;4c" only when
      // joined. The x before them is a key typed early.
      t.say("x\x1b[6;16;8t\x1b[?6");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      t.say("2;4c");
    });
    // The 2000 ms are a limit, not a wait: the answer is whole after about 40 ms.
    const termpic::TerminalReply r = termpic::askTerminal(t.gameIn(), t.gameOut(), 2000);
    answer.join();
    EXPECT_EQ(t.heard(), termpic::kQuestion);
    EXPECT_TRUE(r.answered);
    EXPECT_TRUE(r.sixel);
    EXPECT_EQ(r.cellWidth, 8);
    EXPECT_EQ(r.otherBytes, "x");
  }
  {
    // The question with the colours in it; the report of the pen comes
    // in two pieces.
    FakeTerminal t;
    const std::string question = termpic::question(environment({"TERM=mlterm"}, Depth::Colors8));
    std::thread answer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Split between 38 and 5;240. Neither half names a colour, so directColour is true only if
      // the pieces are put together before they are read.
      t.say("\x1bP1$r0;38;");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      t.say("5;240m\x1b\\\x1b[?63;4c");
    });
    const termpic::TerminalReply r = termpic::askTerminal(t.gameIn(), t.gameOut(), 2000, question);
    answer.join();
    EXPECT_EQ(t.heard(), question);
    EXPECT_TRUE(r.answered);
    EXPECT_TRUE(r.directColour);
    EXPECT_EQ(r.otherBytes, "");
  }
  {
    FakeTerminal t;
    // Typed before the question is sent, so it already waits in the pipe when askTerminal starts
    // reading.
    t.say("q");
    const auto before = std::chrono::steady_clock::now();
    const termpic::TerminalReply r = termpic::askTerminal(t.gameIn(), t.gameOut(), 60);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(r.answered) << "a terminal that does not answer";
    EXPECT_EQ(r.otherBytes, "q") << "the key typed is kept";
    // A little less than the 60 ms asked for, leaving room for rounding in the wait.
    EXPECT_GE(waited, std::chrono::milliseconds(55));
  }
  {
    // Output made non-blocking by another program, and full: the question
    // waits for room and is still answered.
    FakeTerminal t;
    fcntl(t.gameOut(), F_SETFL, O_NONBLOCK);
    std::string filler(65536, ' ');
    // Writes until the pipe takes no more. A partial write still counts as progress, so the loop
    // ends only when write fails because there is no room at all.
    while (write(t.gameOut(), filler.data(), filler.size()) > 0) {
    }
    std::thread terminal([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::string drained;
      // Later than askTerminal's own limit of 2 seconds. If the question never comes, the thread
      // still ends and join() does not hang.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      // Searches everything drained so far, as the question may be split between two pieces of up
      // to 256 bytes.
      while (drained.find(termpic::kQuestion) == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
        const std::string piece = t.heard();
        if (piece.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        drained += piece;
      }
      // Sent only once the question has been seen or the time is up, so an answer in time means
      // that the question got through the full pipe.
      t.say("\x1b[?62;4c");
    });
    const termpic::TerminalReply r = termpic::askTerminal(t.gameIn(), t.gameOut(), 2000);
    terminal.join();
    EXPECT_TRUE(r.answered);
    EXPECT_TRUE(r.sixel);
  }
  {
    // A terminal that keeps talking is given up on; every byte read from
    // it is still kept as typed.
    FakeTerminal t;
    // Holds no answer at all. It is said before anyone reads, so it has to fit into the pipe.
    const std::string typed(5000, 'a');
    t.say(typed);
    const termpic::TerminalReply r = termpic::askTerminal(t.gameIn(), t.gameOut(), 2000);
    EXPECT_FALSE(r.answered);
    // askTerminal may have read everything, and a blocking read would then never return.
    fcntl(t.gameIn(), F_SETFL, O_NONBLOCK);
    std::string rest(typed.size(), '\0');
    const ssize_t left = read(t.gameIn(), rest.data(), rest.size());
    // A failed read gives -1, which here means that nothing was left.
    rest.resize(left > 0 ? static_cast<std::size_t>(left) : 0);
    // What was read and what is still in the pipe must join up to the typed text: nothing lost,
    // doubled or out of order.
    EXPECT_EQ(r.otherBytes + rest, typed);
  }
}

// A valid VALTAKOURA_PICTURES wins over everything, even inside tmux, while an unknown name is
// ignored. In tmux the variables of the terminal around it do not count, but tmux's own sixel
// answer does. Mode and depth are settled apart: forced symbols still get direct colour. COLORTERM
// or the answer can raise the depth to Direct, except from Mono.
TEST(TerminalPictures, ChoiceFromTheEnvironmentAndTheAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> variables;
    Depth terminfo;
    bool sixelAnswer;
    Mode mode;
    Depth depth;
    bool directAnswer = false;  // the terminal took a 24-bit colour
  };
  const Case cases[] = {
      {"xterm-256color", {"TERM=xterm-256color"}, Depth::Colors256, false, Mode::Symbols, Depth::Colors256},
      {"mlterm under its own entry", {"TERM=mlterm"}, Depth::Colors8, true, Mode::Sixel, Depth::Direct, true},
      {"xterm in direct colour", {"TERM=xterm"}, Depth::Colors8, false, Mode::Symbols, Depth::Direct, true},
      {"monochrome stays so", {"TERM=vt100"}, Depth::Mono, false, Mode::Symbols, Depth::Mono, true},
      {"forced symbols in direct colour", {"TERM=xterm", "VALTAKOURA_PICTURES=symbols"}, Depth::Colors8, false, Mode::Symbols, Depth::Direct, true},
      {"xterm as a vt340", {"TERM=xterm"}, Depth::Colors8, true, Mode::Sixel, Depth::Colors8},
      {"direct colour by COLORTERM", {"TERM=xterm-256color", "COLORTERM=truecolor"}, Depth::Colors256, false, Mode::Symbols, Depth::Direct},
      {"24bit", {"TERM=xterm-256color", "COLORTERM=24bit"}, Depth::Colors256, false, Mode::Symbols, Depth::Direct},
      {"8 colours", {"TERM=xterm"}, Depth::Colors8, false, Mode::Symbols, Depth::Colors8},
      {"Linux console", {"TERM=linux"}, Depth::Colors8, false, Mode::Symbols, Depth::Colors8},
      {"monochrome ignores COLORTERM", {"TERM=vt100", "COLORTERM=truecolor"}, Depth::Mono, false, Mode::Symbols, Depth::Mono},
      {"kitty", {"TERM=xterm-kitty"}, Depth::Colors256, false, Mode::Kitty, Depth::Colors256},
      {"foot", {"TERM=foot"}, Depth::Colors256, false, Mode::Sixel, Depth::Colors256},
      {"WezTerm", {"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"}, Depth::Colors256, false, Mode::Sixel, Depth::Colors256},
      {"iTerm2", {"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, Depth::Colors256, false, Mode::Iterm, Depth::Colors256},
      {"Ghostty", {"TERM=xterm-ghostty"}, Depth::Colors256, false, Mode::Kitty, Depth::Colors256},
      {"tmux inside WezTerm", {"TERM=tmux-256color", "TMUX=/tmp/t,1,0", "TERM_PROGRAM=WezTerm"}, Depth::Colors256, false, Mode::Symbols, Depth::Colors256},
      {"tmux inside kitty", {"TERM=screen-256color", "TMUX=/tmp/t,1,0", "KITTY_WINDOW_ID=3"}, Depth::Colors256, false, Mode::Symbols, Depth::Colors256},
      {"tmux that shows sixels itself", {"TERM=tmux-256color", "TMUX=/tmp/t,1,0"}, Depth::Colors256, true, Mode::Sixel, Depth::Colors256},
      {"forced none", {"TERM=xterm-kitty", "VALTAKOURA_PICTURES=none"}, Depth::Colors256, false, Mode::None, Depth::Colors256},
      {"forced symbols over an answer", {"TERM=xterm", "VALTAKOURA_PICTURES=symbols"}, Depth::Colors8, true, Mode::Symbols, Depth::Colors8},
      {"forced kitty in tmux", {"TERM=tmux-256color", "TMUX=x", "VALTAKOURA_PICTURES=kitty"}, Depth::Colors256, false, Mode::Kitty, Depth::Colors256},
      {"forced iterm", {"TERM=xterm", "VALTAKOURA_PICTURES=iterm"}, Depth::Colors8, false, Mode::Iterm, Depth::Colors8},
      {"a typo is no force", {"TERM=foot", "VALTAKOURA_PICTURES=sixels"}, Depth::Colors256, false, Mode::Sixel, Depth::Colors256},
  };
  for (const Case& c : cases) {
    termpic::TerminalReply reply;
    // Set in every case, so a false sixelAnswer means that the terminal said no, not that it was
    // silent.
    reply.answered = true;
    reply.sixel = c.sixelAnswer;
    reply.directColour = c.directAnswer;
    const termpic::Choice choice = termpic::choose(environment(c.variables, c.terminfo), reply);
    EXPECT_EQ(choice.mode, c.mode) << c.name;
    EXPECT_EQ(choice.depth, c.depth) << c.name;
  }
  // Starts true where false is expected, and the second call starts from that false where true is
  // expected. Both calls therefore have to set it.
  bool needsQuestion = true;
  termpic::chooseFromEnvironment(environment({"TERM=xterm", "VALTAKOURA_PICTURES=none"}), needsQuestion);
  EXPECT_FALSE(needsQuestion) << "nothing to ask when no picture is drawn";
  termpic::chooseFromEnvironment(environment({"TERM=xterm"}), needsQuestion);
  EXPECT_TRUE(needsQuestion);
}

TEST(TerminalPictures, PlacementScalesByWholeNumbers) {
  // An area is its top, left, rows, the window's rows and the cell size; a placement is row,
  // column, rows, columns, cell size and scale. For sixel at 8 x 16 in 25 window rows, the page at
  // scale 1 is 320 x 200, so 40 columns and 12.5, rounded up to 13, rows. It starts at column (80
  // - 40) / 2 = 20 and, with the window's last row kept free, at row (24 - 13) / 2 = 5.
  struct Case {
    const char* name;
    Mode mode;
    termpic::Area area;
    termpic::Placement expected;
  };
  // At 10 x 20 the doubled page is 400 pixels high. A sixel band is 6 pixels, so 402 are needed,
  // and that takes 21 rows, not 20. Cells of unknown size count as 10 x 20. The tiny cells leave
  // 24 * 8 = 192 pixels of height, which gives a width of 307 at 8:5, rounded up to 77 columns;
  // scale 0 marks such a reduced picture.
  const Case cases[] = {
      // 8 x 16 cells: twice the page fills the 25 rows exactly, which a
      // sixel picture may not, as it would scroll the window.
      {"kitty 8x16", Mode::Kitty, {0, 0, 25, 25, 8, 16}, {0, 0, 25, 80, 8, 16, 2}},
      {"sixel 8x16", Mode::Sixel, {0, 0, 25, 25, 8, 16}, {5, 20, 13, 40, 8, 16, 1}},
      {"sixel 8x16 in a taller window", Mode::Sixel, {2, 0, 25, 30, 8, 16}, {0, 0, 25, 80, 8, 16, 2}},
      {"sixel 10x20: a row more for whole bands", Mode::Sixel, {0, 0, 25, 25, 10, 20}, {1, 8, 21, 64, 10, 20, 2}},
      {"xterm's 6x13", Mode::Sixel, {0, 0, 25, 25, 6, 13}, {4, 13, 16, 54, 6, 13, 1}},
      {"iterm 10x20 24 rows", Mode::Iterm, {0, 0, 24, 24, 10, 20}, {1, 8, 20, 64, 10, 20, 2}},
      {"cell size unknown", Mode::Kitty, {0, 0, 25, 25, 0, 0}, {2, 8, 20, 64, 10, 20, 2}},
      {"big cells, scale 3", Mode::Kitty, {0, 0, 25, 25, 12, 24}, {0, 0, 25, 80, 12, 24, 3}},
      // Too small for the page at 1:1: shown smaller, all of it.
      {"tiny cells", Mode::Kitty, {0, 0, 24, 24, 4, 8}, {0, 1, 24, 77, 4, 8, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(termpic::place(c.mode, c.area), c.expected) << c.name;
}

// The cursor moves of an encoded picture, in order: (row, column) from 1.
std::vector<std::pair<int, int>> cursorMoves(const std::string& bytes) {
  std::vector<std::pair<int, int>> out;
  // Compiled once, as building a std::regex is slow. Only moves that give both numbers match.
  static const std::regex cup("\x1b\\[([0-9]+);([0-9]+)H");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), cup); it != std::sregex_iterator(); ++it)
    out.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return out;
}

// What a sixel image leaves undrawn.
constexpr Rgb kUndrawn{-1, -1, -1};

// A sixel decoder, enough for the pictures: colour definitions in percent,
// colour selection, repeats, carriage returns and line feeds. Pixels no
// colour is drawn in are kUndrawn.
std::vector<Rgb> decodeSixel(std::string_view s, int width, int height) {
  std::vector<Rgb> out(static_cast<std::size_t>(width) * height, kUndrawn);
  std::map<int, Rgb> colours;
  // Skips the parameters before q. The caller passes the text from the start of the sixel string
  // on, so no earlier q can be found. Without one the image stays undrawn and the comparisons
  // fail.
  std::size_t i = s.find('q');
  if (i == std::string_view::npos) return out;
  ++i;
  if (i < s.size() && s[i] == '"') {  // raster attributes
    // The size given here is skipped: the caller's width and height set the raster.
    ++i;
    while (i < s.size() && (isdigit(s[i]) || s[i] == ';')) ++i;
  }
  // x is the column in pixels, and band counts strips of six pixel rows from the top.
  int x = 0, band = 0, colour = 0;
  // Reads the digits at i and moves past them. With no digit it returns 0 and stays where it is.
  const auto number = [&]() {
    int n = 0;
    while (i < s.size() && isdigit(s[i])) n = n * 10 + (s[i++] - '0');
    return n;
  };
  // The ESC of the string terminator ends the image, so the text drawn after it is not read as
  // sixels.
  while (i < s.size() && s[i] != '\x1b') {
    const char c = s[i];
    if (c == '#') {
      ++i;
      // A number alone selects a colour; with ;2;r;g;b after it, the colour is defined as well.
      colour = number();
      if (i < s.size() && s[i] == ';') {
        ++i;
        number();  // colour system: RGB
        ++i;
        const int r = number();
        ++i;
        const int g = number();
        ++i;
        const int b = number();
        // From percent to 0..255, rounded to the nearest: 50 becomes (50 * 255 + 50) / 100 = 128.
        colours[colour] = {(r * 255 + 50) / 100, (g * 255 + 50) / 100, (b * 255 + 50) / 100};
      }
    } else if (c == '!') {
      ++i;
      const int n = number();
      // The character after the count holds six pixels as its value minus 63, with the lowest bit
      // on top.
      const int bits = s[i++] - 63;
      // x moves on even past the right edge. Pixels outside the raster are dropped, so an
      // oversized image cannot write beyond the vector.
      for (int k = 0; k < n; ++k, ++x)
        for (int bit = 0; bit < 6; ++bit)
          if ((bits >> bit) & 1 && x < width && band * 6 + bit < height) out[(band * 6 + bit) * width + x] = colours[colour];
    } else if (c == '$') {
      // Back to the left edge of the same band, so that another colour can fill in its own pixels
      // there. Unset bits leave what is already drawn alone.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else if (c >= 63 && c <= 126) {
      // '?' (63) draws nothing and only moves on; '~' (126) gives 63, all six pixels.
      const int bits = c - 63;
      for (int bit = 0; bit < 6; ++bit)
        if ((bits >> bit) & 1 && x < width && band * 6 + bit < height) out[(band * 6 + bit) * width + x] = colours[colour];
      ++x;
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// glib's decoder, as the encoder uses glib's.
std::string base64Decode(const std::string& in) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(in.c_str(), &size);
  // The size is passed along because PNG data contains zero bytes, which would end a C string
  // early. The copy has to be made before g_free.
  std::string out(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return out;
}

// The share of the page's pixels that a sixel encoding shows within
// `tolerance` of their colour on every channel, scaled as placed.
double sixelFidelity(const Screen& page, const termpic::Area& area, int tolerance, std::string* firstWrong = nullptr) {
  termpic::Encoder encoder(environment({"TERM=xterm"}), {Mode::Sixel, Depth::Colors8, true}, true);
  const termpic::Placement p = termpic::place(Mode::Sixel, area);
  const std::string bytes = encoder.encode(page, area);
  // The first move goes to the picture's top left cell. at(0) throws when there is no move at all,
  // instead of reading past the end.
  EXPECT_EQ(cursorMoves(bytes).at(0), std::make_pair(area.top + p.row + 1, area.left + p.col + 1));
  const std::size_t dcs = bytes.find("\x1bP");
  EXPECT_NE(dcs, std::string::npos);
  const int width = p.cols * p.cellWidth, height = termpic::imageHeight(Mode::Sixel, p);
  // A page too large for the area at 1:1 is shown as large as fits.
  const int shownWidth = p.scale > 0 ? kGraphicsWidth * p.scale : std::min(width, height * 8 / 5);
  // The page is 8:5. At scale 0, an image of 308 x 192 pixels shows it 192 * 8 / 5 = 307 wide and
  // 307 * 5 / 8 = 191 high.
  const int shownHeight = p.scale > 0 ? kGraphicsHeight * p.scale : shownWidth * 5 / 8;
  EXPECT_GE(height, shownHeight);
  const std::vector<Rgb> pixels = decodeSixel(std::string_view(bytes).substr(dcs), width, height);
  // The page sits in the middle of the whole cells the image covers; an odd pixel of border goes
  // to the right or the bottom.
  const int x0 = (width - shownWidth) / 2, y0 = (height - shownHeight) / 2;
  int good = 0;
  for (int y = 0; y < shownHeight; ++y)
    for (int x = 0; x < shownWidth; ++x) {
      // Maps an image pixel back to its page pixel: at twice the size, x 320 and 321 both come
      // from column 160.
      const Rgb want = pageColour(page, x * kGraphicsWidth / shownWidth, y * kGraphicsHeight / shownHeight);
      const Rgb got = pixels[(y0 + y) * width + x0 + x];
      if (std::abs(want.r - got.r) <= tolerance && std::abs(want.g - got.g) <= tolerance && std::abs(want.b - got.b) <= tolerance)
        ++good;
      else if (firstWrong && firstWrong->empty())
        *firstWrong = std::to_string(x) + "," + std::to_string(y);
    }
  // Exactly 1.0 when every pixel is right, so callers can compare without a margin.
  return static_cast<double>(good) / (shownWidth * shownHeight);
}

TEST(TerminalPictures, SixelIsThePagePixelForPixel) {
  // Colour bands, twice the size, every pixel in place and in its own
  // colour, but for the percent a sixel colour is given in; a window too
  // small for the page at 1:1 still shows it whole.
  const Screen page = bandedPage();
  std::string where;
  // Three ways to place the page: doubled, at 1:1 in an area that does not start in the corner,
  // and reduced. The tolerance of 2 covers the rounding to whole percent, which is at most half a
  // percent, about 1.3 of 255.
  for (termpic::Area area : {termpic::Area{0, 0, 25, 25, 10, 20}, termpic::Area{3, 4, 25, 40, 6, 13},
                             termpic::Area{0, 0, 24, 24, 4, 8}}) {
    EXPECT_EQ(sixelFidelity(page, area, 2, &where), 1.0) << "first wrong pixel at " << where;
  }
  termpic::Encoder encoder(environment({"TERM=xterm"}), {Mode::Sixel, Depth::Colors8, true}, true);
  EXPECT_TRUE(encoder.removal().empty()) << "clearing the screen removes sixels";
}

TEST(TerminalPictures, TheStartUpPicturesKeepTheirColoursInSixels) {
  // These pictures bring palettes of their own, which the few colours of the bands do not stand in
  // for.
  for (const char* name : {"aloku2.pcx", "aloku.pcx"}) {
    const Screen page = startUpPicture(name);
    EXPECT_EQ(sixelFidelity(page, termpic::Area{0, 0, 25, 25, 10, 20}, 2), 1.0) << name;
  }
}

// A terminal shows a pixel the image leaves undrawn in a background of its
// own (mlterm's is white): the whole raster is drawn, the border black,
// for a picture whose colour 0 is black, one whose colour 0 is not, and
// one whose palette has no black at all.
TEST(TerminalPictures, SixelsDrawTheirWholeRaster) {
  // Every black entry is replaced, so the border's black cannot be borrowed from the page's
  // palette.
  Screen noBlack = bandedPage();
  for (auto& entry : noBlack.graphics.palette)
    if (entry == std::array<std::uint8_t, 3>{0, 0, 0}) entry = {1, 2, 3};
  const std::pair<const char*, Screen> pages[] = {
      {"aloku2.pcx", startUpPicture("aloku2.pcx")}, {"aloku.pcx", startUpPicture("aloku.pcx")}, {"no black", noBlack}};
  for (const auto& [name, page] : pages)
    for (termpic::Area area : {termpic::Area{0, 0, 25, 25, 9, 18}, termpic::Area{0, 0, 25, 25, 10, 20}}) {
      SCOPED_TRACE(std::string(name) + " in cells of " + std::to_string(area.cellWidth) + " x " + std::to_string(area.cellHeight));
      termpic::Encoder encoder(environment({"TERM=mlterm"}), {Mode::Sixel, Depth::Colors8, true}, true);
      const std::string bytes = encoder.encode(page, area);
      const termpic::Placement p = termpic::place(Mode::Sixel, area);
      const int width = p.cols * p.cellWidth, height = termpic::imageHeight(Mode::Sixel, p);
      // The 1 in second place tells the terminal to leave pixels without a colour as they are, so
      // a gap in the drawing would show.
      ASSERT_NE(bytes.find("\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height)), std::string::npos);
      const std::vector<Rgb> pixels = decodeSixel(std::string_view(bytes).substr(bytes.find("\x1bP")), width, height);
      // Both cell sizes give scale 2, hence 640 x 400. With 9 x 18 cells the image is 72 columns
      // or 648 pixels wide, which leaves 4 pixels of border on each side.
      const int x0 = (width - 640) / 2, y0 = (height - 400) / 2;
      // Without a border the count of pixels that are not black would be 0 whatever the encoder
      // did.
      ASSERT_TRUE(x0 > 0 || y0 > 0) << "a border to draw";
      int undrawn = 0, notBlack = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const Rgb c = pixels[static_cast<std::size_t>(y * width + x)];
          // Only kUndrawn has a negative channel. The decoder's own colours start at 0.
          undrawn += c.r < 0;
          const bool inBorder = x < x0 || y < y0 || x >= x0 + 640 || y >= y0 + 400;
          notBlack += inBorder && (c.r != 0 || c.g != 0 || c.b != 0);
        }
      EXPECT_EQ(undrawn, 0);
      EXPECT_EQ(notBlack, 0);
    }
}

// A PNG as the encoder writes it, decoded and checked: every chunk's
// checksum, 8-bit indexed pixels, rows unfiltered or filtered "Sub" or "Up".
struct Png {
  int width = 0, height = 0;
  // Lets a test judge the compression without the base64 and the chunk headers.
  std::size_t packedSize = 0;  // of the IDATs' zlib stream
  std::vector<Rgb> pixels;
};

Png decodePng(const std::string& file) {
  Png png;
  EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG numbers have their highest byte first. The casts keep bytes from 0x80 up from spreading a
  // sign over the result.
  const auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at]) << 24 | static_cast<unsigned char>(file[at + 1]) << 16 |
                                      static_cast<unsigned char>(file[at + 2]) << 8 | static_cast<unsigned char>(file[at + 3]));
  };
  std::string packed, types, palette;
  // Besides its data, a chunk has 12 bytes: length, type and checksum of 4 each. An IHDR with 13
  // bytes of data starts at 8, so the next chunk is at 33.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = be32(at);
    // Checked before the data is touched, as the checksum below would otherwise read past the end
    // of the file.
    if (at + 12 + length > file.size()) {
      ADD_FAILURE() << "a chunk runs past the end";
      return png;
    }
    const std::string type = file.substr(at + 4, 4);
    const std::string data = file.substr(at + 8, length);
    // The checksum covers the type and the data but not the length, so it starts at at + 4 and
    // runs over length + 4 bytes.
    EXPECT_EQ(be32(at + 8 + length), crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4)) << type;
    if (type == "IHDR") {
      png.width = static_cast<int>(be32(at + 8));
      png.height = static_cast<int>(be32(at + 12));
      // Depth 8, colour type 3, then zeros for compression, filter and interlace. The 5 is needed
      // because the literal contains zero bytes.
      EXPECT_EQ(data.substr(8), std::string("\x08\x03\x00\x00\x00", 5)) << "8-bit indexed";
    }
    if (type == "PLTE") palette = data;
    if (type == "IDAT") packed += data;
    types += type + " ";
    at += 12 + length;
  }
  EXPECT_EQ(types, "IHDR PLTE IDAT IEND ");
  // 256 entries of three bytes, so any pixel byte is a valid index below.
  EXPECT_EQ(palette.size(), 768u);
  png.packedSize = packed.size();
  const std::size_t stride = 1 + static_cast<std::size_t>(png.width);
  // One byte more than the image needs: a stream that is too long then shows in size and does not
  // pass as exact.
  std::string raw(static_cast<std::size_t>(png.height) * stride + 1, '\0');
  uLongf size = raw.size();
  if (palette.size() != 768u ||
      uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != static_cast<std::size_t>(png.height) * stride) {
    ADD_FAILURE() << "the pixels do not inflate to the image's size";
    return png;
  }
  // The row above the first counts as all zero, as PNG defines it.
  std::vector<unsigned char> above(static_cast<std::size_t>(png.width), 0), row(above.size());
  for (int y = 0; y < png.height; ++y) {
    const char filter = raw[static_cast<std::size_t>(y) * stride];
    EXPECT_TRUE(filter >= 0 && filter <= 2) << "row " << y << " filter " << int(filter);
    for (int x = 0; x < png.width; ++x) {
      const auto v = static_cast<unsigned char>(raw[static_cast<std::size_t>(y) * stride + 1 + static_cast<std::size_t>(x)]);
      const unsigned char left = x > 0 ? row[static_cast<std::size_t>(x - 1)] : 0;
      // Filter 2 adds the pixel above, filter 1 the one to the left, both already decoded. The
      // sums wrap at 256, hence the cast: 255 plus 3 is 2.
      row[static_cast<std::size_t>(x)] =
          static_cast<unsigned char>(filter == 2 ? v + above[static_cast<std::size_t>(x)] : filter == 1 ? v + left : v);
      const auto* e = reinterpret_cast<const unsigned char*>(&palette[3u * row[static_cast<std::size_t>(x)]]);
      png.pixels.push_back({e[0], e[1], e[2]});
    }
    above = row;
  }
  return png;
}

// The pixels of a decoded image against the page at a whole-number scale,
// the border black.
int wrongPixels(const Png& png, const Screen& page, int scale) {
  // The border is what remains around the enlarged page: for 648 x 414 at scale 2 it is 4 pixels
  // at the sides and 7 above and below.
  const int x0 = (png.width - kGraphicsWidth * scale) / 2, y0 = (png.height - kGraphicsHeight * scale) / 2;
  int wrong = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const bool inside = x >= x0 && y >= y0 && x < x0 + kGraphicsWidth * scale && y < y0 + kGraphicsHeight * scale;
      const Rgb want = inside ? pageColour(page, (x - x0) / scale, (y - y0) / scale) : Rgb{};
      const Rgb got = png.pixels[static_cast<std::size_t>(y * png.width + x)];
      // Every wrong pixel is counted, but only the first four are reported, so a wholly wrong
      // image does not flood the log.
      if ((got.r != want.r || got.g != want.g || got.b != want.b) && ++wrong < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  return wrong;
}

TEST(TerminalPictures, KittyIsThePagePixelForPixelUnderOneImageId) {
  const Screen page = bandedPage();
  termpic::Encoder encoder(environment({"TERM=xterm-kitty"}), {Mode::Kitty, Depth::Direct, false}, true);
  // 8 x 16 cells at scale 2 fill all 25 rows and 80 columns, so the picture starts at the area's
  // own corner, row 4 and column 6 on the terminal.
  const termpic::Area area{3, 5, 25, 31, 8, 16};
  const std::string bytes = encoder.encode(page, area);
  // rfind from position 0 finds the text only at the very start. The removal must come before the
  // new image, as both go by the same id.
  EXPECT_EQ(bytes.rfind(encoder.removal(), 0), 0u) << "the last frame goes first";
  EXPECT_EQ(cursorMoves(bytes)[0], std::make_pair(4, 6));
  ASSERT_NE(bytes.find("\x1b_Ga=T,i=4437,q=2,C=1,z=-1,f=100,c=80,r=25,m=1\x1b\\"), std::string::npos)
      << "one image id, no replies, the cursor kept, under the text";
  // Each chunk is encoded on its own; together they are the PNG.
  std::string file;
  static const std::regex chunk("\x1b_Gm=1;([A-Za-z0-9+/=]*)\x1b\\\\");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), chunk); it != std::sregex_iterator(); ++it) {
    // The kitty protocol allows at most 4096 bytes of base64 in a chunk.
    EXPECT_LE((*it)[1].length(), 4096);
    file += base64Decode((*it)[1].str());
  }
  // The pattern above matches only chunks with m=1, more to follow. The end is an empty chunk with
  // m=0, without which a terminal would keep waiting for data.
  EXPECT_NE(bytes.find("\x1b_Gm=0\x1b\\"), std::string::npos) << "the image is closed";
  const Png png = decodePng(file);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  // Less than 2560 bytes for 256000 pixels.
  EXPECT_LT(png.packedSize, 640u * 400u / 100) << "the page's runs and its doubled rows compress";
  EXPECT_EQ(wrongPixels(png, page, 2), 0);
}

// Neither protocol scales without smoothing, so the page is sent
// enlarged; in its own palette, a byte a pixel, it costs less than the
// same enlarged image in 24-bit RGB at the same zlib level.
TEST(TerminalPictures, AnEnlargedPictureGoesInThePagesOwnPalette) {
  const Screen lake = startUpPicture("aloku2.pcx");
  for (Mode mode : {Mode::Kitty, Mode::Iterm})
    for (int scale : {2, 4}) {
      termpic::Encoder encoder(environment({"TERM=xterm-kitty"}), {mode, Depth::Direct, false}, true);
      // Cells that grow with the scale keep the page at exactly 80 columns and 25 rows, as 320 * 2
      // / 8 = 80. The 26th window row leaves the iterm picture room below.
      const termpic::Area area{0, 0, 25, 26, 4 * scale, 8 * scale};
      ASSERT_EQ(termpic::place(mode, area).scale, scale);
      std::vector<Bytef> rgb;
      for (int y = 0; y < kGraphicsHeight * scale; ++y)
        for (int x = 0; x < kGraphicsWidth * scale; ++x) {
          const Rgb c = pageColour(lake, x / scale, y / scale);
          rgb.insert(rgb.end(), {static_cast<Bytef>(c.r), static_cast<Bytef>(c.g), static_cast<Bytef>(c.b)});
        }
      // Goes in as the space available, large enough for any outcome, and comes back as the size
      // really used.
      uLongf packed = compressBound(static_cast<uLong>(rgb.size()));
      std::vector<Bytef> out(packed);
      ASSERT_EQ(compress2(out.data(), &packed, rgb.data(), static_cast<uLong>(rgb.size()), Z_DEFAULT_COMPRESSION), Z_OK);
      // Base64 turns every 3 bytes begun into 4 characters: 100 bytes become 34 * 4 = 136. The
      // encoder's side of the comparison includes its headers as well.
      const std::size_t rgbBase64 = (packed + 2) / 3 * 4;
      EXPECT_LT(encoder.encode(lake, area).size(), rgbBase64) << termpic::modeName(mode) << " at " << scale;
    }
}

TEST(TerminalPictures, SymbolsInTheTerminalsColours) {
  const Screen page = bandedPage();
  struct Case {
    Depth depth;
    // The fourth value, set for Direct and 256 colours, demands colours above 15, so staying
    // within the basic sixteen is not enough there.
    int lowest, highest;  // the colour numbers the cells may use
    bool pastTheBasic;    // some of them above 15
  };
  const Case cases[] = {
      {Depth::Direct, 0, 0xFFFFFF, true},
      // The first sixteen follow the player's theme.
      {Depth::Colors256, 16, 255, true},
      {Depth::Colors16, 0, 15, false},
      {Depth::Colors8, 0, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth));
    termpic::Encoder encoder(environment({"TERM=xterm-256color"}, c.depth), {Mode::Symbols, c.depth, false}, true);
    const std::vector<termupdate::Look>& cells = encoder.symbolCells(page, 24);
    // One cell for each of the 80 columns in each row asked for.
    ASSERT_EQ(cells.size(), 80u * 24);
    std::set<int> used;
    for (const termupdate::Look& l : cells) {
      // A blank shows only its background.
      const bool inRange = l.bg >= c.lowest && l.bg <= c.highest && (l.ch == U' ' || (l.fg >= c.lowest && l.fg <= c.highest));
      EXPECT_TRUE(inRange) << l.fg << " " << l.bg;
      used.insert(l.bg);
      // The foreground of a blank is never seen, so it must not count as a colour in use.
      if (l.ch != U' ') used.insert(l.fg);
    }
    EXPECT_GE(used.size(), 4u) << "the bands in colours of their own";
    // A set is sorted, so its last element is the highest colour number used.
    EXPECT_EQ(*used.rbegin() > 15, c.pastTheBasic);
    // The bands run left to right: the first and last columns differ.
    EXPECT_NE(cells[0].bg, cells[79].bg);
  }
  // Without colours the symbols alone draw the picture.
  termpic::Encoder mono(environment({"TERM=vt100"}, Depth::Mono), {Mode::Symbols, Depth::Mono, false}, true);
  // A Look made from the character alone has the default colours, so being equal to it means that
  // no colour was set.
  for (const termupdate::Look& l : mono.symbolCells(page, 25)) EXPECT_EQ(l, (termupdate::Look{l.ch}));
}

// A flat page comes out as the terminal's nearest colour alone, blanks in
// it: the dither's steps are too small to reach the next colour with 256,
// and direct colour is the page's own.
TEST(TerminalPictures, AFlatPageIsOneColourOfTheTerminals) {
  Screen page;
  page.graphicsMode = true;
  page.graphics.palette[0] = {23, 34, 44};  // 93, 138, 178: next to cube colour 95, 135, 175
  // Entry 67 is the cube colour at steps 1, 2 and 3, that is 95, 135 and 175. Direct colour has to
  // give 93, 138 and 178 exactly, 5D 8A B2 in hex.
  const struct {
    Depth depth;
    int colour;
  } cases[] = {{Depth::Colors256, 16 + 36 * 1 + 6 * 2 + 3}, {Depth::Direct, 0x5D8AB2}};
  for (const auto& c : cases) {
    termpic::Encoder encoder(environment({"TERM=xterm-256color"}, c.depth), {Mode::Symbols, c.depth, false}, true);
    for (const termupdate::Look& l : encoder.symbolCells(page, 25)) {
      // ASSERT, not EXPECT: on a flat page one wrong cell probably means all of them, and the
      // first is enough.
      ASSERT_EQ(l.ch, U' ') << int(c.depth);
      ASSERT_EQ(l.bg, c.colour) << int(c.depth);
    }
  }
}

// The colour shift: each frame's cells drawn anew from the new palette,
// the same page again at no cost.
TEST(TerminalPictures, SymbolCellsFollowThePalette) {
  HeadlessHost host;
  Console console(host);
  drawStartUpPicture(console, "aloku2.pcx");
  termpic::Encoder encoder(environment({"TERM=xterm-256color"}), {Mode::Symbols, Depth::Colors256, false}, true);
  // A copy, so the unshifted page is still there after shiftColours() has changed the console's
  // own.
  const Screen lake = console.screen();
  // Copied as well: symbolCells() returns a reference to cells the encoder keeps, and the next
  // page would change them under the comparison.
  const std::vector<termupdate::Look> first = encoder.symbolCells(lake, 25);
  // The same address twice: the cells are handed out from the encoder and not built as a new
  // vector for each call.
  EXPECT_EQ(&encoder.symbolCells(lake, 25), &encoder.symbolCells(lake, 25));
  EXPECT_EQ(encoder.symbolCells(lake, 25), first);
  for (int k = 0; k < 5; ++k) shiftColours(console);
  const std::vector<termupdate::Look>& shifted = encoder.symbolCells(console.screen(), 25);
  // The index i steps through the first frame alongside the shifted one and so pairs each cell
  // with the one in the same place.
  const auto changed = std::count_if(shifted.begin(), shifted.end(), [&, i = 0](const termupdate::Look& l) mutable {
    return !(l == first[static_cast<std::size_t>(i++)]);
  });
  // Out of 80 * 25 = 2000 cells.
  EXPECT_GT(changed, 200) << "the picture's colours moved";
  // The page has not changed since the last call, only the number of rows. Cells kept for 25 rows
  // must not be handed out again.
  EXPECT_EQ(encoder.symbolCells(console.screen(), 24).size(), 80u * 24) << "a shorter window";
}

TEST(TerminalPictures, TextStandsOverEveryKindOfPicture) {
  Screen page = bandedPage();
  page.at(1, 1) = Cell{'L', Attr{14, 0, false}};
  page.at(1, 2) = Cell{0x84, Attr{14, 0, false}};  // ä
  page.at(3, 80) = Cell{'?', Attr{7, 0, false}};
  page.at(2, 1) = Cell{' ', Attr{15, 4, false}};  // blank: the picture shows
  page.at(25, 1) = Cell{'x', Attr{7, 0, false}};  // below a 24-row area
  // The text follows the area and not the picture's placement: cell (1, 1) lands on terminal row
  // 2, column 11, and cell (3, 80) on row 4, column 90.
  const termpic::Area area{1, 10, 24, 30, 8, 16};
  for (Mode mode : {Mode::Sixel, Mode::Kitty, Mode::Iterm}) {
    termpic::Encoder encoder(environment({"TERM=xterm-256color"}), {mode, Depth::Colors256, false}, true);
    const std::string bytes = encoder.encode(page, area);
    const std::size_t text = bytes.rfind("\x1b[2;11H");
    ASSERT_NE(text, std::string::npos) << termpic::modeName(mode);
    // Compared to the very end, so nothing may follow the text, which would be covered if the
    // picture came after it. L and ä share their colours, so the sequence is sent once; the
    // question mark, after a move, gets its own. The blank and the x in row 25 do not appear.
    EXPECT_EQ(bytes.substr(text), "\x1b[2;11H\x1b[0;38;5;227;48;5;16mL\x1b[2;12H\xc3\xa4\x1b[4;90H\x1b[0;38;5;248;48;5;16m?\x1b[0m")
        << termpic::modeName(mode);
  }
  for (Mode mode : {Mode::None, Mode::Symbols}) {
    termpic::Encoder encoder(environment({"TERM=xterm"}), {mode, Depth::Colors8, true}, true);
    EXPECT_EQ(encoder.encode(page, area), "") << "the host draws the text itself";
    EXPECT_TRUE(encoder.removal().empty());
  }
}

}  // namespace

// The same page and depth for both terminals, so any difference in the characters comes from TERM
// alone.
TEST(TerminalPictures, TheLinuxConsoleGetsOnlyTheShadesItsFontsHave) {
  const Screen lake = startUpPicture("aloku2.pcx");
  // No cell size is given: symbolCells() takes just the number of rows.
  const termpic::Area area{0, 0, 25, 25, 0, 0};
  for (const char* term : {"TERM=linux", "TERM=xterm"}) {
    const termpic::Environment env = environment({term}, Depth::Colors8);
    termpic::Encoder encoder(env, {Mode::Symbols, Depth::Colors8, false}, true);
    std::set<char32_t> used;
    for (const termupdate::Look& l : encoder.symbolCells(lake, area.rows)) used.insert(l.ch);
    const bool console = std::string(term) == "TERM=linux";
    EXPECT_EQ(termpic::symbolsFor(env) == termpic::Symbols::ConsoleShades, console) << term;
    bool quadrant = false;
    for (char32_t c : used) {
      if (console) {
        // Blank, full block, light and medium shade are the whole set allowed on the console.
        EXPECT_TRUE(c == U' ' || c == U'█' || c == U'░' || c == U'▒') << term << " prints U+" << std::hex << int(c);
      }
      // The range of the quadrant blocks, which split a cell into four. The console must print
      // none, and the other terminal has to use at least one.
      quadrant = quadrant || (c >= 0x2596 && c <= 0x259F);
    }
    EXPECT_GE(used.size(), 3u) << term << ": a picture, not a blank";
    EXPECT_EQ(quadrant, !console) << term;
  }
}

// One encoder draws them in turn, as a game does: each image is the page
// it was given, whatever came before it.
TEST(TerminalPictures, ItermIsThePagePixelForPixelInAPng) {
  Screen noBlack = bandedPage();
  // The page draws nothing in colour 0, so changing it leaves the picture as it was and only takes
  // this black away from the border.
  noBlack.graphics.palette[0] = {1, 2, 3};
  Screen shifted = noBlack;
  // Turns red, green, blue into green, blue, red. The pixels stay the same, so an image kept from
  // the page before would show the old colours.
  for (auto& entry : shifted.graphics.palette) entry = {entry[1], entry[2], entry[0]};
  Screen repainted = shifted;
  // White across row 100. The last band is white already, so 240 pixels change, and the palette
  // does not.
  for (int x = 0; x < kGraphicsWidth; ++x) repainted.graphics.pixels[100 * kGraphicsWidth + x] = 4;
  struct Case {
    const char* what;
    Screen page;
    int cellWidth, cellHeight;
    // Whole cells: at 9 x 18 the doubled page needs 72 columns and 23 rows, which makes 648 x 414
    // pixels.
    int width, height;  // of the image
  } cases[] = {
      {"the cells the page's size", bandedPage(), 8, 16, 640, 400},
      {"a black border", bandedPage(), 9, 18, 648, 414},
      {"a border where the palette has no black", noBlack, 9, 18, 648, 414},
      {"the same pixels in new colours", shifted, 9, 18, 648, 414},
      {"new pixels", repainted, 9, 18, 648, 414},
  };
  termpic::Encoder encoder(environment({"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}),
                           {Mode::Iterm, Depth::Direct, false}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A window a row taller than the screen: the picture may use all 25.
    const termpic::Area area{0, 0, 25, 26, c.cellWidth, c.cellHeight};
    const termpic::Placement p = termpic::place(Mode::Iterm, area);
    const std::string bytes = encoder.encode(c.page, area);
    // The header by a pattern; the long payload by hand, as std::regex
    // recurses once a character.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m,
                                  std::regex("\x1b\\]1337;File=inline=1;size=([0-9]+);width=" + std::to_string(p.cols) +
                                             ";height=" + std::to_string(p.rows) + ";preserveAspectRatio=0:")));
    // The payload starts right behind the colon of the header and runs to the BEL that ends the
    // sequence.
    const std::size_t from = static_cast<std::size_t>(m.position(0) + m.length(0));
    const std::size_t to = bytes.find('\a', from);
    ASSERT_NE(to, std::string::npos);
    const std::string payload = bytes.substr(from, to - from);
    // Checked apart from the decoding because glib's decoder skips characters that are not base64
    // without a word.
    ASSERT_EQ(payload.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    const std::string file = base64Decode(payload);
    // The header gives the size of the PNG itself, not of the longer base64 text.
    EXPECT_EQ(std::to_string(file.size()), m[1].str());
    const Png png = decodePng(file);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    EXPECT_EQ(wrongPixels(png, c.page, 2), 0);
  }
}
