#include "platform/terminal/terminal_host.h"

#include <curses.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/translation.h"
#include "platform/sound/speaker.h"
#include "platform/system/clock.h"
#include "platform/terminal/symbol_pictures.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pictures.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_update.h"

// curses.h defines these as macros; the colour tables rely on the ANSI order.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

namespace {

using termcolor::Depth;
using termsession::capability;
using termsession::TerminalSession;
using termsession::terminalProblem;
using termsignal::appendRestore;
using termsignal::g_continued;
using termsignal::g_stopRequested;
using termsignal::g_stringOpen;
using termsignal::g_wakePipe;
using termsignal::inForeground;
using termsignal::kResizeByte;
using termsignal::stopWith;

// The smallest window the game fits in: row 25 is never written, so 24
// rows will do.
constexpr int kMinRows = 24;

// Where the 80 x 25 screen stands in the curses window.
struct TerminalArea {
  int top = 0;
  int left = 0;
  int rows = kRows;  // 24 or 25: how many rows of the screen fit
};

// Writes bytes past curses, which has flushed its own by then.
void writeRaw(std::string_view bytes) {
  if (!termout::writeAll(STDOUT_FILENO, bytes, -1)) throw std::runtime_error("the terminal stopped taking output");
}

// How long the terminal may take to answer what it can show. Terminals
// answer within milliseconds; the wait is whole only where nothing answers.
constexpr int kQuestionTimeoutMs = 200;

// ---------------------------------------------------------------------------

class TerminalHost : public Host {
 public:
  TerminalHost()
      : speaker_(makeSpeaker()),
        depth_(termcolor::depthOf(has_colors(), COLORS, std::getenv("COLORTERM"))),
        hasDim_((term_attrs() & A_DIM) != 0),
        writer_(capabilities(depth_)),
        title_(titleSequences()) {
    // Into full-screen mode; from here on the writer draws.
    wnoutrefresh(stdscr);
    doupdate();
  }
  ~TerminalHost() override {
    try {
      writeRaw(writer_.release() + titleRestore());
    } catch (...) {  // the terminal is gone; nothing to put back
    }
  }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void present(const Screen& screen) override {
    shown_ = screen;
    presented_ = true;
    // A resize or a stop since the last look first, as every wait takes
    // them: a colour shift's next frame goes to the window as it is now.
    takeSignals();
    paint(false);
  }

  std::string readKey(int timeoutMs) override {
    const double deadline = monotonicNow() + timeoutMs / 1000.0;
    for (;;) {
      takeSignals();
      // Keys typed while the window is too small wait in the queue until
      // the game can be seen again.
      if (!tooSmall_ && !queue_.empty()) {
        std::string key = std::move(queue_.front());
        queue_.pop_front();
        return key;
      }
      const double now = monotonicNow();
      if (decoder_.pending()) {
        std::vector<std::string> keys;
        decoder_.timePassed((now - toldAt_) * 1000.0, keys);
        toldAt_ = now;
        queue_.insert(queue_.end(), keys.begin(), keys.end());
        if (!keys.empty()) continue;
      }
      if (timeoutMs >= 0 && now >= deadline) return "";
      double wait = timeoutMs >= 0 ? deadline - now : -1;
      const double escapeLeft = decoder_.msUntilTimeOut() / 1000.0;
      if (decoder_.pending() && (wait < 0 || escapeLeft < wait)) wait = escapeLeft;
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
      // Rounded up, and never 0 for a wait still to come, which would spin.
      const int waitMs = wait < 0 ? -1 : (wait > 0 ? std::max(1, static_cast<int>(std::ceil(wait * 1000.0))) : 0);
      const int r = poll(fds, 2, waitMs);
      if (r < 0) {
        if (errno == EINTR) continue;  // a stop or a window change
        throw std::runtime_error(std::string("cannot wait for keys: ") + std::strerror(errno));
      }
      if (fds[0].revents != 0) readInput();
    }
  }

  double timeOfDay() override { return systemTimeOfDay(); }
  double monotonicSeconds() override { return monotonicNow(); }

  // On the wake-up pipe, so that a resize or a stop during the colour
  // shift is taken at once; typed keys wait in the terminal.
  void sleepFor(double seconds) override {
    const double deadline = monotonicNow() + seconds;
    for (double left = seconds; left > 0; left = deadline - monotonicNow()) {
      pollfd wake{g_wakePipe[0], POLLIN, 0};
      const timespec t{static_cast<time_t>(left), static_cast<long>((left - std::floor(left)) * 1e9)};
      ppoll(&wake, 1, &t, nullptr);
      takeSignals();
    }
  }

  Speaker& speaker() override { return *speaker_; }

  void watchSize(SizeListener listener) override {
    sizeListener_ = std::move(listener);
    if (sizeListener_) sizeListener_(COLS, LINES);
  }

  void setTitle(std::string_view title) override {
    if (title_.before.empty()) return;
    std::string bytes;
    if (title_.changed.empty()) {
      bytes = termout::kTitlePush;
      appendRestore(title_.restore.c_str());
    }
    title_.changed = title_.before + termout::titleText(inLocale(title)) + title_.after;
    writeRaw(bytes + title_.changed);
  }

  bool presented() const { return presented_; }
  const Screen& shown() const { return shown_; }
  Depth depth() const { return depth_; }
  bool hasDim() const { return hasDim_; }

 private:
  // A stop asked for: hand the terminal back as it was and stop. After any
  // stop, once in the foreground again, take it back and repaint
  // everything (the shell has drawn over it).
  void stopIfAsked() {
    bool titleGiven = false;
    if (const int sig = g_stopRequested) {
      g_stopRequested = 0;
      writeRaw(writer_.release() + titleRestore());
      endwin();
      titleGiven = true;
      stopWith(sig);
      g_continued = 1;
    }
    if (!g_continued) return;
    // Sent on in the background (bg): the terminal stays the shell's.
    while (!inForeground() && stopWith(SIGTTOU)) {
    }
    // After SIGSTOP the terminal is still in full-screen mode as far as
    // curses knows, but the shell has set its own modes: leave and enter
    // again, as after a stop of our own.
    if (!isendwin()) {
      writeRaw(writer_.release());
      endwin();
    }
    doupdate();  // back to full-screen mode
    keypad(stdscr, TRUE);  // endwin turned keypad transmit off
    g_continued = 0;
    // A stop of our own gave the terminal's title back; SIGSTOP left ours
    // on its stack.
    if (!title_.changed.empty())
      writeRaw((titleGiven ? std::string(termout::kTitlePush) : std::string()) + title_.changed);
    if (presented_) paint(true);
  }

  // Brings the terminal up to date with shown_: the writer sends only
  // what changed since the last paint. afterUpheaval: a resize or a
  // resume, after which the terminal itself may show anything.
  void paint(bool afterUpheaval) {
    if (afterUpheaval) writer_.forget();
    const TerminalArea area = layout();
    if (COLS < kCols || LINES < kMinRows) {
      tooSmall_ = true;
      writeRaw(writer_.update(noticeLooks(), LINES, COLS, false, 0, 0));
      return;
    }
    const bool moved =
        tooSmall_ || area.top != painted_.top || area.left != painted_.left || area.rows != painted_.rows;
    const bool everything = afterUpheaval || moved || !havePainted_ ||
                            shown_.graphicsMode != paintedScreen_.graphicsMode ||
                            (shown_.graphicsMode && (shown_.graphics.pixels != paintedScreen_.graphics.pixels ||
                                                     shown_.graphics.palette != paintedScreen_.graphics.palette));
    tooSmall_ = false;
    const int cursorCol = shown_.cursorColumn > kCols ? kCols : shown_.cursorColumn;
    const bool cursorOn = shown_.cursorVisible && shown_.cursorRow >= 1 && shown_.cursorRow <= area.rows;
    const int cursorY = area.top + shown_.cursorRow - 1;
    const int cursorX = area.left + cursorCol - 1;

    // Over a pixel picture a changed cell may uncover pixels: it is all
    // drawn again, on a cleared terminal, past the writer. A picture in
    // symbols is cells like any text, and goes through the writer.
    const bool symbols = shown_.graphicsMode && pictures().mode() == termpic::Mode::Symbols;
    const bool picture = shown_.graphicsMode && pictures().mode() != termpic::Mode::None && !symbols;
    const bool sameText = shown_.cells == paintedScreen_.cells && shown_.cursorVisible == paintedScreen_.cursorVisible &&
                          shown_.cursorRow == paintedScreen_.cursorRow &&
                          shown_.cursorColumn == paintedScreen_.cursorColumn;
    const bool redrawPicture = picture && (everything || !pictureShown_ || !sameText);
    // A picture whose colours alone changed (the colour shift) is drawn
    // over the one before: it covers the same cells, and a clear in
    // between would flash.
    const bool newPixelsOnly = redrawPicture && pictureShown_ && sameText && !afterUpheaval && !moved && havePainted_ &&
                               paintedScreen_.graphicsMode;
    paintedScreen_ = shown_;
    painted_ = area;
    havePainted_ = true;
    if (picture) {
      if (redrawPicture) {
        std::string bytes;
        if (!newPixelsOnly) {
          writer_.forget();
          bytes = termpic::kClearToDefault;
        }
        bytes += pictures_->encode(shown_, pictureArea(area));
        bytes += writer_.drawnPast(cursorOn, cursorY, cursorX);
        g_stringOpen = 1;
        writeRaw(bytes);
        g_stringOpen = 0;
      }
      pictureShown_ = true;
      return;
    }
    if (pictureShown_) writeRaw(pictures_->removal());
    pictureShown_ = false;

    std::vector<termupdate::Look> looks = blankWindow();
    const std::vector<termupdate::Look>* under = symbols ? &pictures().symbolCells(shown_, area.rows) : nullptr;
    for (int row = 1; row <= area.rows; ++row)
      for (int col = 1; col <= kCols; ++col) {
        const Cell& cell = shown_.at(row, col);
        looks[static_cast<std::size_t>((area.top + row - 1) * COLS + area.left + col - 1)] =
            under && !termpic::standsOverPicture(cell) ? (*under)[static_cast<std::size_t>((row - 1) * kCols + col - 1)] : lookOf(cell);
      }
    writeRaw(writer_.update(looks, LINES, COLS, cursorOn, cursorY, cursorX,
                            under ? lookOf(Cell{}).bg : termupdate::Writer::kAnyGround));
  }

  // The pictures' encoder, made when the first picture is about to be
  // shown: only then is the terminal asked what it can show, and only where
  // its answer can change something. A game without pictures never waits
  // on a terminal that does not answer. It comes from the pictures module,
  // so chafa and glib are mapped only in a game that shows one; without the
  // module the game draws them in symbols itself.
  termpic::PictureEncoder& pictures() {
    if (pictures_) return *pictures_;
    const auto open = termpic::pictureModule();
    termpic::Environment env = termpic::currentEnvironment(depth_);
    if (open == nullptr) return *(pictures_ = termpic::picturesWithoutModule(env));
    bool needsQuestion = termpic::questionNeeded(env);
    // A mode the player chose wants the answer only for the cell size,
    // which the window may tell itself.
    termpic::Mode chosen;
    int cellWidth = 0;
    int cellHeight = 0;
    if (termpic::parseModeName(termpic::variable(env, "VALTAKOURA_PICTURES"), chosen) &&
        windowCellSize(cellWidth, cellHeight))
      needsQuestion = false;
    if (needsQuestion) {
      reply_ = termpic::askTerminal(STDIN_FILENO, STDOUT_FILENO, kQuestionTimeoutMs, termpic::question(env));
      // The question set a colour, and its answer holds where terminfo
      // says fewer colours.
      depth_ = env.depth = termpic::answeredDepth(depth_, reply_);
      writer_ = termupdate::Writer(capabilities(depth_));
    }
    pictures_.reset(open(env, reply_, hasDim_));
    if (!pictures_) pictures_ = termpic::picturesWithoutModule(env);
    // A picture the terminal keeps must not outlive a fatal signal either.
    if (!pictures_->removal().empty()) appendRestore(pictures_->removal().c_str());
    // Keys typed while the terminal was being asked, in their order.
    take(reply_.otherBytes);
    return *pictures_;
  }

  // The window's own cell size in pixels, where it tells.
  static bool windowCellSize(int& width, int& height) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel == 0 || ws.ws_ypixel == 0 || ws.ws_col == 0 ||
        ws.ws_row == 0)
      return false;
    width = ws.ws_xpixel / ws.ws_col;
    height = ws.ws_ypixel / ws.ws_row;
    return true;
  }

  // The window title as this terminal takes it, and the one last set, for
  // a resume to set again.
  struct Title : termout::TitleSequences {
    std::string changed;  // empty until the game sets one
  };

  static Title titleSequences() {
    Title t;
    const char* term = std::getenv("TERM");
    const char* tsl = capability("tsl");
    static_cast<termout::TitleSequences&>(t) = termout::titleSequences(
        term != nullptr ? term : "", tsl != nullptr ? tiparm(tsl, 0) : nullptr, capability("fsl"), capability("dsl"));
    return t;
  }

  // The terminal's own title back, where the game changed it.
  std::string titleRestore() const { return title_.changed.empty() ? "" : title_.restore; }

  // A UTF-8 title in the terminal's character set; what the set lacks is
  // spelled as near as it allows.
  static std::string inLocale(std::string_view utf8) {
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8") return std::string(utf8);
    const iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string in(utf8);
    std::string out(in.size() * 4 + 8, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t fromLeft = in.size();
    std::size_t toLeft = out.size();
    iconv(cd, &from, &fromLeft, &to, &toLeft);  // on a failure, what came through
    iconv_close(cd);
    out.resize(out.size() - toLeft);
    return out;
  }

  static termupdate::Capabilities capabilities(Depth depth) {
    termupdate::Capabilities caps =
        termupdate::fromTerminfo(depth != Depth::Mono, depth == Depth::Direct && COLORS < 0x1000000);
    // Curses' nonl() has turned ONLCR off; it comes back the same after a stop.
    termios modes{};
    caps.lineFeedMovesDown =
        tcgetattr(STDOUT_FILENO, &modes) == 0 && ((modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0);
    return caps;
  }

  // Every cell of the window blank on black.
  std::vector<termupdate::Look> blankWindow() const {
    return std::vector<termupdate::Look>(static_cast<std::size_t>(LINES) * static_cast<std::size_t>(COLS),
                                         lookOf(Cell{}));
  }

  termupdate::Look lookOf(const Cell& cell) const {
    const termcolor::TermColor t = termcolor::mapColor(cell.attr.fg, cell.attr.bg, depth_, hasDim_);
    termupdate::Look l;
    l.ch = cp437::toUnicode[cell.ch];
    l.fg = t.fg;
    l.bg = t.bg;
    l.bold = t.bold;
    l.dim = t.dim;
    l.reverse = t.reverse;
    l.blink = cell.attr.blink;
    return l;
  }

  termpic::Area pictureArea(const TerminalArea& a) const {
    termpic::Area p;
    p.top = a.top;
    p.left = a.left;
    p.rows = a.rows;
    p.windowRows = LINES;
    p.cellWidth = reply_.cellWidth;
    p.cellHeight = reply_.cellHeight;
    // The window's own size in pixels, where it tells, is the latest.
    windowCellSize(p.cellWidth, p.cellHeight);
    return p;
  }

  TerminalArea layout() const {
    TerminalArea a;
    a.rows = LINES >= kRows ? kRows : kMinRows;
    a.top = LINES > a.rows ? (LINES - a.rows) / 2 : 0;
    a.left = COLS > kCols ? (COLS - kCols) / 2 : 0;
    return a;
  }

  // The window as the too-small notice shows it.
  std::vector<termupdate::Look> noticeLooks() const {
    std::vector<termupdate::Look> looks = blankWindow();
    const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
    // In code page 437, a byte to a cell.
    std::vector<std::string> words = {
        std::string(TR("Ikkuna on liian pieni: tarvitaan 80 x 24, nyt ")) + size +
        std::string(TR(". Suurenna ikkunaa.")),
    };
    // The Finnish notice says it in English too, for a player who has not
    // chosen a language; in a chosen one it is said once.
    if (currentCatalogue().empty()) {
      words.push_back("");
      words.push_back("The window is too small: 80 x 24 needed, now " + size + ". Please enlarge it.");
    }
    // Wrapped at blanks to the width there is.
    std::vector<std::string> wrapped;
    for (const std::string& text : words) {
      std::string line;
      std::size_t i = 0;
      if (text.empty()) wrapped.emplace_back();
      while (i < text.size()) {
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        const std::size_t width = COLS > 0 ? static_cast<std::size_t>(COLS) : 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
          wrapped.push_back(line);
          line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        i = j + 1;
      }
      if (!line.empty()) wrapped.push_back(line);
    }
    const termupdate::Look ink = lookOf(Cell{' ', Attr{15, 0, false}});
    const int top = LINES > static_cast<int>(wrapped.size()) ? (LINES - static_cast<int>(wrapped.size())) / 2 : 0;
    for (std::size_t k = 0; k < wrapped.size() && top + static_cast<int>(k) < LINES; ++k) {
      const int len = static_cast<int>(wrapped[k].size());
      const int left = COLS > len ? (COLS - len) / 2 : 0;
      for (int c = 0; c < len && left + c < COLS; ++c) {
        termupdate::Look l = ink;
        l.ch = cp437::toUnicode[static_cast<unsigned char>(wrapped[k][static_cast<std::size_t>(c)])];
        looks[static_cast<std::size_t>((top + static_cast<int>(k)) * COLS + left + c)] = l;
      }
    }
    return looks;
  }

  // Reads what the terminal has sent and decodes it into the queue.
  void readInput() {
    char bytes[4096];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an error: the terminal is gone, and waiting on it
    // again would spin.
    if (n <= 0) throw std::runtime_error("the terminal stopped answering");
    take(std::string_view(bytes, static_cast<std::size_t>(n)));
  }

  // Decodes bytes from the terminal into the queue.
  void take(std::string_view bytes) {
    std::vector<std::string> keys;
    decoder_.feed(bytes, keys);
    toldAt_ = monotonicNow();
    queue_.insert(queue_.end(), keys.begin(), keys.end());
  }

  // A stop asked for, and a change of the window's size, since the last
  // look. The pipe is emptied before the stop is looked for: a signal
  // after that leaves a byte in it, and the next wait returns at once.
  void takeSignals() {
    const bool resized = takeWakeUps();
    stopIfAsked();
    if (resized) {
      takeResize();
      paint(true);
    }
  }

  // Empties the wake-up pipe; whether the window changed size since the
  // last look.
  bool takeWakeUps() {
    char drain[64];
    bool resized = false;
    for (ssize_t n; (n = read(g_wakePipe[0], drain, sizeof drain)) > 0;)
      resized = resized || std::memchr(drain, kResizeByte, static_cast<std::size_t>(n)) != nullptr;
    return resized;
  }

  // The window changed size: curses is told the new size.
  void takeResize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    if (sizeListener_) sizeListener_(COLS, LINES);
  }

  terminput::Decoder decoder_{terminput::escapeDelayMs(std::getenv("ESCDELAY"))};
  double toldAt_ = 0;  // when the decoder last heard of bytes or of time
  std::deque<std::string> queue_;
  std::unique_ptr<Speaker> speaker_;
  SizeListener sizeListener_;
  termpic::TerminalReply reply_;
  std::unique_ptr<termpic::PictureEncoder> pictures_;  // made at the first picture
  Depth depth_ = Depth::Colors8;
  bool hasDim_ = false;
  termupdate::Writer writer_;
  Title title_;

  Screen shown_;          // what the game last presented
  bool presented_ = false;
  Screen paintedScreen_;  // what the window holds
  TerminalArea painted_;
  bool havePainted_ = false;
  bool pictureShown_ = false;
  bool tooSmall_ = false;
};

}  // namespace

int runInTerminal(const std::function<int(Host&)>& game) {
  const std::string problem = terminalProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "valtakoura: %s.\n", printable(problem).c_str());
    return 1;
  }
  int status = 1;
  Screen last;
  bool haveLast = false;
  Depth depth = Depth::Colors8;
  bool hasDim = false;
  try {
    TerminalSession session;
    TerminalHost host;
    status = game(host);
    haveLast = host.presented();
    last = host.shown();
    depth = host.depth();
    hasDim = host.hasDim();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "valtakoura: %s\n", printable(e.what()).c_str());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "valtakoura: stopped by an unknown failure\n");
    return 1;
  }
  // Full-screen mode is over: leave the last screen in the terminal, so the
  // farewell stays above the prompt.
  if (haveLast) {
    const std::string text = termout::finalScreenText(last, depth, hasDim);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return status;
}
