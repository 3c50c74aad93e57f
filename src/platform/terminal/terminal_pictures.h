// The 320 x 200 graphics page on a text terminal: which way the terminal
// can show a picture (chafa's terminal database and the terminal's own
// answer), and the bytes that show it (chafa's symbols; sixel, kitty and
// iTerm2 images of the page's own pixels). The host only writes those
// bytes; everything here works without a terminal, so tests can hold the
// bytes and the choices against tables.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_update.h"

namespace termpic {

// How pictures reach the terminal. The pixel protocols show the page pixel
// for pixel; Symbols draws it in character cells with colours; None leaves
// the page black and shows only the text printed on it.
enum class Mode { None, Symbols, Sixel, Kitty, Iterm };

const char* modeName(Mode mode);
// VALTAKOURA_PICTURES: "sixel", "kitty", "iterm", "symbols" or "none".
// False for anything else (unset, empty, a typo), which leaves the choice
// to the detection.
bool parseModeName(std::string_view name, Mode& mode);

// What the terminal answered to the start-up questions.
struct TerminalReply {
  bool answered = false;  // the device attributes came back in time
  bool sixel = false;     // they list sixel graphics (attribute 4)
  int cellWidth = 0;      // pixels of one cell, 0 when not told
  int cellHeight = 0;
  // It took the 24-bit colour the question set: its report of the pen
  // gave the colour back, or one past the sixteen of the theme that it
  // keeps nearest to it (mlterm).
  bool directColour = false;
  std::string otherBytes;  // typed keys that came in between, in order
};

// Picks the device attributes (CSI ? ... c), the cell size report
// (CSI 6 ; height ; width t) and the report of the pen (DCS 1 $ r ... m ST)
// out of what the terminal sent; other bytes stay in otherBytes. complete
// says whether the attributes were seen (the terminal answers in order, so
// what was asked before them is in by then).
TerminalReply parseReplies(std::string_view bytes, bool& complete);

// The question written to the terminal: the cell size, then the primary
// device attributes, which every terminal answers.
inline constexpr std::string_view kQuestion = "\x1b[16t\x1b[c";
// Asked between them where the terminal may show more colours than its
// terminfo entry says: a 24-bit dark grey set, the pen reported back
// (DECRQSS), the pen reset.
inline constexpr std::string_view kColourQuestion = "\x1b[0;38;2;85;85;85m\x1bP$qm\x1b\\\x1b[0m";

// Asks the terminal on out and reads its answer from in, waiting at most
// timeoutMs in all (poll, no spinning).
TerminalReply askTerminal(int in, int out, int timeoutMs, std::string_view question = kQuestion);

// What is known about the terminal before asking it anything.
struct Environment {
  std::vector<std::string> variables;  // NAME=value, as environ holds them
  termcolor::Depth depth = termcolor::Depth::Colors256;  // text colours the host uses
};

Environment currentEnvironment(termcolor::Depth depth);
// The value of one variable, "" when unset.
std::string variable(const Environment& env, std::string_view name);
// Inside tmux or screen, which answer for themselves.
bool insideMultiplexer(const Environment& env);

// The question for this terminal: kQuestion, with kColourQuestion in it
// where terminfo gives colours but not 24-bit ones. Not inside tmux or
// screen (screen hands the report's question on to the terminal outside,
// whose colours it may not pass), nor on the Linux console, which reads
// no DCS and would print it.
std::string question(const Environment& env);
// The text colours for a terminal whose terminfo entry says `terminfo`:
// direct colour where it answered that it takes it. A monochrome entry
// stays as it is: whoever chose it chose no colours.
termcolor::Depth answeredDepth(termcolor::Depth terminfo, const TerminalReply& reply);

struct Choice {
  Mode mode = Mode::Symbols;
  termcolor::Depth depth = termcolor::Depth::Colors256;  // of the symbols
  bool forced = false;  // VALTAKOURA_PICTURES said so
};

// The choice from the environment alone: a forced mode, or what chafa's
// terminal database knows of TERM, TERM_PROGRAM and the like, with the
// colour depth from COLORTERM and terminfo. needsQuestion says whether
// asking the terminal could still find sixel graphics.
Choice chooseFromEnvironment(const Environment& env, bool& needsQuestion);
// The same with the terminal's answer taken in: sixel graphics, and the
// colours of answeredDepth.
Choice choose(const Environment& env, const TerminalReply& reply);
// Whether the terminal is asked at start-up, which needsQuestion above
// tells too; without chafa, so that a game showing no picture never maps it.
bool questionNeeded(const Environment& env);

// The characters symbol pictures are drawn with. Terminal emulators'
// fonts have the block elements: halves and quadrants. The Linux console's
// fonts other than the VGA one have none of them, only the full block and
// the light and medium shades.
enum class Symbols { Blocks, ConsoleShades };
Symbols symbolsFor(const Environment& env);

// Where the picture goes: the 80 x rows cells of the game's screen at
// top, left of the terminal window, which has windowRows rows.
struct Area {
  int top = 0;
  int left = 0;
  int rows = kRows;
  int windowRows = kRows;
  int cellWidth = 0;  // pixels of one cell, 0 when unknown
  int cellHeight = 0;
};

// A pixel picture's place: a rectangle of cells (from the area's top left)
// and the whole-number scale of the page inside it.
struct Placement {
  int row = 0;
  int col = 0;
  int rows = 0;
  int cols = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  int scale = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The page scaled by the largest whole number that fits the area, aspect
// kept, centred. Sixel and iTerm2 pictures move the cursor below them and
// would scroll the window if they touched its last row, so they stay above
// it; kitty pictures are placed without moving the cursor.
Placement place(Mode mode, const Area& area);
// The pixel height of the image drawn over a placement: its cells, for
// sixel cut down to whole bands of six pixel rows.
int imageHeight(Mode mode, const Placement& p);

// The terminal cleared to its own background before a pixel picture is
// drawn: kitty 0.26 shows cells of a background set beside its images in
// a colour that drifts frame by frame (black reddening round the picture).
inline constexpr std::string_view kClearToDefault = "\x1b[0m\x1b[H\x1b[2J";

// The text cells drawn over a picture: those that are not blank, as on a
// graphics screen where text printed is drawn over the pixels.
struct TextCell {
  int row = 0;  // 1-based, on the game's screen
  int col = 0;
  Cell cell;
};
std::vector<TextCell> textOverPicture(const Screen& screen, int rows);
inline bool standsOverPicture(const Cell& cell) { return cell.ch != ' ' && cell.ch != 0; }

// What the host draws pictures with: the Encoder below, made by the
// pictures module, which alone links chafa (with glib) and zlib.
class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;
  virtual Mode mode() const = 0;
  virtual std::string encode(const Screen& screen, const Area& area) = 0;
  virtual const std::vector<termupdate::Look>& symbolCells(const Screen& screen, int rows) = 0;
  virtual std::string removal() const = 0;
};

// The pictures module's entry, by this name: an encoder for the terminal
// of this environment and answer; the caller owns it.
#define VALTAKOURA_PICTURE_ENCODER_SYMBOL "valtakoura_picture_encoder"
using OpenPictureEncoder = PictureEncoder* (*)(const Environment& env, const TerminalReply& reply, bool hasDim);

// Encodes screens for one terminal. Keeps chafa's terminal description and
// symbols between frames, so a colour shift costs only the encoding.
class Encoder : public PictureEncoder {
 public:
  Encoder(const Environment& env, Choice choice, bool hasDim);
  ~Encoder() override;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  Mode mode() const override { return choice_.mode; }
  termcolor::Depth depth() const { return choice_.depth; }

  // The bytes that draw the screen's graphics page with its text cells on
  // top over the area, on a terminal cleared to black: cursor moves,
  // picture, text, attributes reset at the end. The cursor is left
  // anywhere; the caller puts it back. Empty for Mode::None and
  // Mode::Symbols (the caller draws the text cells itself, and the symbols'
  // cells with them).
  std::string encode(const Screen& screen, const Area& area) override;

  // The picture in character cells (Mode::Symbols): kCols x rows cells,
  // row by row, in the terminal's own colour numbers, for the update
  // writer, which then sends only the cells that changed. The text over
  // the picture is the caller's. The same page again costs nothing.
  const std::vector<termupdate::Look>& symbolCells(const Screen& screen, int rows) override;

  // What removes a shown picture beyond clearing the text screen: kitty
  // keeps its images until deleted.
  std::string removal() const override;

 private:
  std::string textOver(const Screen& screen, const Area& area) const;
  void drawInQuadrants(const Screen& screen, int rows);
  void drawWithChafa(const Screen& screen, int rows);

  struct Chafa;
  Choice choice_;
  termcolor::Depth textDepth_;  // of the text printed over the picture
  bool hasDim_;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace termpic
