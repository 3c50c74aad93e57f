#include "platform/terminal/terminal_host.h"

#include <curses.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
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
#include "platform/system/modules.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pictures.h"
#include "platform/terminal/terminal_update.h"

// curses.h defines these as macros; the colour tables rely on the ANSI order.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

namespace {

using termcolor::Depth;

// The smallest window the game fits in: row 25 is never written, so 24
// rows will do.
constexpr int kMinRows = 24;

// Where the 80 x 25 screen stands in the curses window.
struct TerminalArea {
  int top = 0;
  int left = 0;
  int rows = kRows;  // 24 or 25: how many rows of the screen fit
};

// ---------------------------------------------------------------------------
// What a fatal signal handler needs to put the terminal back. Filled before
// the handlers can run and only read by them, so they need no locks.

struct SignalRestore {
  char sequence[512];
  std::size_t length = 0;
  termios saved{};
  bool haveTermios = false;
};

SignalRestore g_restore;
volatile std::sig_atomic_t g_cursesActive = 0;
// The signal to stop with (Ctrl-Z's, or the terminal's when it was read or
// set from outside the foreground); the main thread stops at its next wait.
volatile std::sig_atomic_t g_stopRequested = 0;
// The process went on after a stop, its own or SIGSTOP's (which cannot be
// caught): the terminal is taken back and the whole screen painted again.
volatile std::sig_atomic_t g_continued = 0;
// A stop asked for or the window changed size: the handler writes a byte
// here, so a wait for keys wakes up at once even when the signal comes
// just before it starts.
int g_wakePipe[2] = {-1, -1};
constexpr char kStopByte = 'z';
constexpr char kResizeByte = 'w';

// Every signal whose default is to end the process: each of them puts the
// terminal back first. (SIGKILL cannot be caught; the stops and SIGWINCH
// are handled; SIGXFSZ is ignored, so that a write past the file size limit
// fails with EFBIG and goes the ordinary failure way.)
std::vector<int> fatalSignals() {
  std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                        SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGVTALRM,
                        SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  s.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
  return s;
}

extern "C" void onFatalSignal(int sig) {
  if (g_cursesActive) {
    g_cursesActive = 0;
    // write(2) and tcsetattr are async-signal-safe; curses is not.
    std::size_t done = 0;
    while (done < g_restore.length) {
      const ssize_t n = write(STDOUT_FILENO, g_restore.sequence + done, g_restore.length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (g_restore.haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
  }
  // Die of the same signal, so the parent sees what happened.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void wakeUp(char byte) {
  const int saved = errno;
  // Non-blocking: a full pipe already says the same.
  [[maybe_unused]] const ssize_t n = write(g_wakePipe[1], &byte, 1);
  errno = saved;
}

// Whether this process may use the terminal; when it cannot tell (no
// controlling terminal), it may.
bool inForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

// Stops the process with `sig` as if it had no handler and returns when it
// goes on. False when it did not stop: the kernel ignores stop signals in
// an orphaned process group. Async-signal-safe.
bool stopWith(int sig) {
  g_continued = 0;
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  // Inside its own handler the signal is blocked.
  sigset_t just;
  sigset_t before;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, &before);
  raise(sig);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(sig, &ours, nullptr);
  return g_continued != 0;
}

extern "C" void onStopSignal(int sig) {
  const int saved = errno;
  if (inForeground()) {
    g_stopRequested = sig;
    wakeUp(kStopByte);
  } else {
    // The terminal is the shell's now: nothing of it can be put back, and
    // touching it again would only raise this again. Stop at once.
    stopWith(sig);
  }
  errno = saved;
}

extern "C" void onContinue(int) {
  g_continued = 1;
  wakeUp(kStopByte);
}

extern "C" void onResizeSignal(int) { wakeUp(kResizeByte); }

// The stops go through the host, so the terminal is given back first:
// Ctrl-Z, and reading or setting the terminal from the background. A
// background read or write that a parent allowed (the signal ignored)
// stays allowed.
void catchStops() {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
    struct sigaction before {};
    if (sig != SIGTSTP && sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = sig == SIGCONT ? onContinue : onStopSignal;
    sigemptyset(&act.sa_mask);
    // No SA_RESTART for the stops: a blocked key read returns, so the stop
    // is not delayed. Going on interrupts nothing: the wake-up pipe tells.
    act.sa_flags = sig == SIGCONT ? SA_RESTART : 0;
    sigaction(sig, &act, nullptr);
  }
}

void appendRestore(const char* s) {
  const std::size_t n = std::strlen(s);
  if (g_restore.length + n > sizeof g_restore.sequence) return;
  std::memcpy(g_restore.sequence + g_restore.length, s, n);
  g_restore.length += n;
}

// A string capability of the current terminal's entry; nullptr where it
// has none.
const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void appendCapability(const char* name) {
  if (const char* s = capability(name)) appendRestore(s);
}

// Writes bytes past curses, which has flushed its own by then.
void writeRaw(std::string_view bytes) {
  if (!termout::writeAll(STDOUT_FILENO, bytes, -1)) throw std::runtime_error("the terminal stopped taking output");
}

// How long the terminal may take to answer what it can show. Terminals
// answer within milliseconds; the wait is whole only where nothing answers.
constexpr int kQuestionTimeoutMs = 200;

class NoTerminal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why this process cannot run full-screen, or "" when it can.
std::string terminalProblem() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal; run the game in a terminal window";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal; run the game in a terminal window";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set; cannot tell what the terminal can do";
  // With an error pointer setupterm reports instead of exiting.
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) != OK) {
    return std::string("the terminal type \"") + term + "\" is unknown to terminfo";
  }
  // A dumb terminal or a printing one: every screen would come out as a
  // stream of text.
  const bool canPlace = capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!canPlace)
    return std::string("the terminal type \"") + term + "\" cannot move the cursor; run the game in a terminal window that can";
  return "";
}

// ---------------------------------------------------------------------------
// Every change made to the terminal and the process, undone in reverse
// order when the session ends, whichever way that happens.

class TerminalSession {
 public:
  TerminalSession() {
    try {
      setUp();
    } catch (...) {
      undoAll();
      throw;
    }
  }
  ~TerminalSession() { undoAll(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  void setUp() {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string oldLocale = old ? old : "C";
    // Only the character type: numbers and messages keep the C rules.
    std::setlocale(LC_CTYPE, "");
    // Without LANG the glyphs could not be shown at all; terminals today
    // speak UTF-8, so assume it rather than show garbage.
    if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    undo_.push_back([oldLocale] { std::setlocale(LC_CTYPE, oldLocale.c_str()); });

    g_restore.haveTermios = tcgetattr(STDIN_FILENO, &g_restore.saved) == 0;

    // Our handlers go in first: curses installs its own only where the
    // default action is still in place. Its Ctrl-Z handler works inside
    // the signal and leaves the keypad off after the resume, so stops are
    // ours.
    for (int sig : fatalSignals()) {
      struct sigaction before {};
      // A signal ignored when the game started (nohup, a background job)
      // stays ignored, and one a library handles stays its own.
      if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler != SIG_DFL ||
          (before.sa_flags & SA_SIGINFO) != 0)
        continue;
      struct sigaction act {};
      act.sa_handler = onFatalSignal;
      sigemptyset(&act.sa_mask);
      if (sigaction(sig, &act, nullptr) != 0) continue;
      undo_.push_back([sig, before] { sigaction(sig, &before, nullptr); });
    }
    {
      struct sigaction act {};
      struct sigaction before {};
      act.sa_handler = SIG_IGN;
      sigemptyset(&act.sa_mask);
      sigaction(SIGXFSZ, &act, &before);
      undo_.push_back([before] { sigaction(SIGXFSZ, &before, nullptr); });
    }
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH}) {
      struct sigaction before {};
      sigaction(sig, nullptr, &before);
      undo_.push_back([sig, before] { sigaction(sig, &before, nullptr); });
    }
    g_stopRequested = 0;
    g_continued = 0;
    catchStops();
    // Window changes are ours too: the host reads the keys itself, so
    // curses' KEY_RESIZE would never be seen.
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe to wake the wait for keys");
    undo_.push_back([] {
      close(g_wakePipe[0]);
      close(g_wakePipe[1]);
      g_wakePipe[0] = g_wakePipe[1] = -1;
    });
    {
      struct sigaction act {};
      act.sa_handler = onResizeSignal;
      sigemptyset(&act.sa_mask);
      act.sa_flags = SA_RESTART;
      sigaction(SIGWINCH, &act, nullptr);
    }

    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) throw NoTerminal("the terminal could not be set up for full-screen use");
    set_term(screen);
    undo_.push_back([screen] {
      endwin();
      delscreen(screen);
    });

    g_restore.length = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(cap);
    g_cursesActive = 1;
    undo_.push_back([] { g_cursesActive = 0; });

    cbreak();  // Ctrl-C and Ctrl-Z keep their meaning
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Application cursor keys and keypad; the decoder reads both modes.
    keypad(stdscr, TRUE);
    // Keys are read by the host, never by curses: an update must not stop
    // half-way to peek at them.
    typeahead(-1);
    curs_set(0);
    if (has_colors()) start_color();
  }

  void undoAll() {
    while (!undo_.empty()) {
      auto step = std::move(undo_.back());
      undo_.pop_back();
      step();
    }
  }

  std::vector<std::function<void()>> undo_;
};

// ---------------------------------------------------------------------------

// Without the pictures module: the page stays black under its text.
class NoPictures : public termpic::PictureEncoder {
 public:
  termpic::Mode mode() const override { return termpic::Mode::None; }
  std::string encode(const Screen&, const termpic::Area&) override { return ""; }
  const std::vector<termupdate::Look>& symbolCells(const Screen&, int) override { return none_; }
  std::string removal() const override { return ""; }

 private:
  std::vector<termupdate::Look> none_;
};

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
        writeRaw(bytes);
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
  // module the text printed on the page is shown alone.
  termpic::PictureEncoder& pictures() {
    if (pictures_) return *pictures_;
    const auto open = reinterpret_cast<termpic::OpenPictureEncoder>(
        moduleSymbol(openModule("pictures"), VALTAKOURA_PICTURE_ENCODER_SYMBOL));
    if (open == nullptr) return *(pictures_ = std::make_unique<NoPictures>());
    termpic::Environment env = termpic::currentEnvironment(depth_);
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
    if (!pictures_) pictures_ = std::make_unique<NoPictures>();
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
