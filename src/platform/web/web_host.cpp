#include "platform/web/web_host.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/save_file.h"
#include "core/screen.h"
#include "platform/text_mode/text_mode.h"
#include "platform/text_mode/vga_font.h"
#include "platform/web/web_input.h"

// The waits give the browser its thread back (Asyncify), so that it can
// deliver the events they wait for.
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.page.wait(ms); });
// Puts the save directory into IndexedDB and waits until it is kept.
// Returns 0 when it is, else 1, or 2 for a full quota, with the reason in
// the game's language written to `reason`.
EM_ASYNC_JS(int, page_store_save, (char* reason, int size), {
  const refusal = await Module.page.storeSave();
  if (!refusal) return 0;
  stringToUTF8(refusal.reason, reason, size);
  return refusal.quota ? 2 : 1;
});
// One key event: its flags (1 Ctrl, 2 Alt) in the first byte, then the
// DOM key value in UTF-8. Returns the length, or -1 when none is waiting.
EM_JS(int, page_take_key, (char* out, int size), {
  const key = Module.page.takeKey();
  if (!key) return -1;
  HEAPU8[out] = key.flags;
  return 1 + stringToUTF8(key.key, out + 1, size - 1);
});
// The pixels [left, right) of lines [firstLine, endLine) of the 640 x 400
// image, whose lines are 4 bytes a pixel.
EM_JS(void, page_show_rows, (const unsigned char* rgba, int firstLine, int endLine, int left, int right), {
  Module.page.showRows(HEAPU8, rgba, firstLine, endLine, left, right);
});
EM_JS(void, page_ended, (const char* save), { Module.page.ended(UTF8ToString(save)); });
EM_JS(void, page_tone, (double hz, double seconds), { Module.page.tone(hz, seconds); });
EM_JS(void, page_stop_tone, (), { Module.page.stopTone(); });
EM_JS(void, page_title, (const char* title, int size), { document.title = UTF8ToString(title, size); });
EM_JS(double, page_time_of_day, (), { return Module.page.timeOfDay(); });
// At each wait for a key, what the page's own displays hear of it: what
// it takes, for the touch keys (the letters in UTF-8, whether a number is
// asked, each menu as seven numbers in MenuOffer's order, whether any key
// goes on); and for the
// screen reader's layer the screen's 25 lines, with the cells of the
// highlighted menu row (width 0: none), or no text where it has nothing
// new to read.
EM_JS(void, page_key_wait,
      (const char* letters, int number, const int* menus, int menuCount, int anyKey, const char* text, int row,
       int column, int width),
      {
        const offered = [];
        for (let i = 0; i < menuCount; i++) {
          const m = HEAP32.subarray((menus >> 2) + 7 * i, (menus >> 2) + 7 * i + 7);
          offered.push({
            firstRow: m[0], count: m[1], column: m[2], width: m[3], chosen: m[4], sideways: !!m[5], enter: !!m[6],
          });
        }
        Module.page.keyWait({ letters: UTF8ToString(letters), number: !!number, menus: offered, anyKey: !!anyKey },
                            text ? { text: UTF8ToString(text), row, column, width } : null);
      });
EM_JS(void, page_game_language, (const char* code), { Module.page.gameLanguage(UTF8ToString(code)); });
// 0 playing, 1 paused, 2 over; speed 0 is without waiting.
EM_JS(void, page_replay_state, (int state, double speed), { Module.page.replayState(state, speed); });
EM_JS(double, page_phase_now, (), { return Module.page.phaseNow(); });

namespace {

using textmode::kImageHeight;
using textmode::kImageWidth;

double monotonic() { return emscripten_get_now() / 1000.0; }

class WebSpeaker : public Speaker {
 public:
  void play(double hz, double seconds) override { page_tone(hz, seconds); }
  void stop() override { page_stop_tone(); }
};

// The save lives in the page's memory until IndexedDB has it: a save is
// done only then, and one the browser refuses fails as on a full disk.
void keepSaveInBrowser() {
  char reason[256] = "";
  switch (page_store_save(reason, sizeof reason)) {
    case 0: return;
    case 2: throw RuntimeFailure("Disk full", reason, EDQUOT);
    default: throw RuntimeFailure("Path/File access error", reason);
  }
}

// The screen on show, for the page's tests and its text readers; it stays
// on the canvas, and here, after the game has ended.
Screen lastShown;

class WebHost : public Host {
 public:
  WebHost() = default;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void present(const Screen& screen) override {
    shown_ = screen;
    screenChanged_ = true;
    presentedSinceWait_ = true;
    update();
  }

  std::string readKey(int timeoutMs) override {
    tellPage(timeoutMs < 0 || timeoutMs >= kStandingWaitMs);
    const double deadline = timeoutMs < 0 ? -1 : monotonic() + timeoutMs / 1000.0;
    for (;;) {
      std::string key = takeKey();
      if (!key.empty()) return key;
      if (deadline >= 0 && monotonic() >= deadline) return "";
      waitUntil(deadline);
    }
  }

  double timeOfDay() override { return page_time_of_day(); }
  double monotonicSeconds() override { return monotonic(); }

  void sleepFor(double seconds) override {
    const double deadline = monotonic() + std::max(seconds, 0.0);
    while (monotonic() < deadline) waitUntil(deadline);
  }

  Speaker& speaker() override { return speaker_; }

  // A replay names itself in the tab's title.
  void setTitle(std::string_view title) override { page_title(title.data(), static_cast<int>(title.size())); }
  // Both are told the page at the wait for a key that follows, in one.
  void offerKeys(const KeyOffer& offer) override { offer_ = offer; }
  void markCurrent(CellSpan cells) override { current_ = cells; }
  void showReplayState(ReplayState state, double speed) override { page_replay_state(static_cast<int>(state), speed); }

  // Tells the page of a wait for a key: what it takes, and the screen for
  // its reader where that stands still (`standing`: a wait as long as a
  // player sees). A game that has ended stands still.
  static constexpr int kStandingWaitMs = 200;
  void tellPage(bool standing) {
    std::vector<int> menus;
    for (const MenuOffer& m : offer_.menus)
      menus.insert(menus.end(), {m.firstRow, m.count, m.column, m.width, m.chosen, m.sideways, m.enter});
    const bool news = readerNews(standing);
    page_key_wait(cp437::toUtf8(offer_.letters).c_str(), offer_.number, menus.data(),
                  static_cast<int>(offer_.menus.size()), offer_.anyKey, news ? toldText_.c_str() : nullptr,
                  toldCurrent_.row, toldCurrent_.column, toldCurrent_.width);
  }

 private:
  // Whether the reader is to hear of the screen (then toldText_ and
  // toldCurrent_): where it stands still and has changed since it last
  // heard, at a standing wait or at a second wait in a row on the same
  // text, so that it is not told every letter of a story typed a letter
  // at a time, nor every screen of a replay without waits (a replay's
  // waits at its pace are standing ones).
  bool readerNews(bool standing) {
    bool stood = true;
    if (presentedSinceWait_) {
      presentedSinceWait_ = false;
      std::string text = screenText(shown_);
      if (text != waitText_ || current_ != waitCurrent_) {
        stood = false;
        waitText_ = std::move(text);
        waitCurrent_ = current_;
      }
    }
    if (!standing && !stood) return false;
    if (told_ && waitText_ == toldText_ && waitCurrent_ == toldCurrent_) return false;
    told_ = true;
    toldText_ = waitText_;
    toldCurrent_ = waitCurrent_;
    return true;
  }

  // Draws the rows whose pixels changed since the last time, in the
  // phases of the blink and the cursor now, and hands the canvas the
  // rectangle of pixels that changed in them: a cursor's turn is its two
  // lines of one cell, which is all the browser then composes anew. A wake
  // for a blink costs little: the screen is compared and copied only when
  // one has been presented since.
  void update() {
    const textmode::Phases phases = textmode::visiblePhases(shown_, textmode::phasesAt(page_phase_now()));
    if (painted_ && !screenChanged_ && phases == paintedPhases_) return;
    const bool first = !painted_;  // the canvas holds nothing of ours yet
    textmode::RowSpan rows{1, kRows};
    if (painted_) rows = textmode::changedRows(*painted_, paintedPhases_, shown_, phases);
    if (screenChanged_) painted_ = std::make_unique<Screen>(shown_);
    screenChanged_ = false;
    paintedPhases_ = phases;
    if (rows.first > rows.last) return;
    textmode::render(shown_, phases, *image_, rows);
    // 0xAARRGGBB to the canvas's bytes, red first (in memory, which is
    // little-endian: 0xAABBGGRR), noting the rectangle where they change.
    // Plain pointers and comparisons: the loop runs for every pixel of a
    // new screen, and the build for size would call a function for each
    // subscript.
    const textmode::Pixel* image = image_->data();
    std::uint32_t* shown = rgba_.get();
    int top = kImageHeight, bottom = -1, left = kImageWidth, right = -1;
    for (int y = (rows.first - 1) * vgafont::kGlyphHeight; y < rows.last * vgafont::kGlyphHeight; ++y) {
      for (int x = 0; x < kImageWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * kImageWidth + x;
        const textmode::Pixel p = image[i];
        const std::uint32_t canvas = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        if (!first && shown[i] == canvas) continue;
        shown[i] = canvas;
        if (y < top) top = y;
        bottom = y;
        if (x < left) left = x;
        if (x > right) right = x;
      }
    }
    if (bottom >= 0) {
      page_show_rows(reinterpret_cast<const unsigned char*>(rgba_.get()), top, bottom + 1, left, right + 1);
    }
  }

  std::string takeKey() {
    char buf[64];
    for (int n; (n = page_take_key(buf, sizeof buf)) >= 0;) {
      if (n < 1) continue;
      std::string key = webinput::keyForDomKey(std::string_view(buf + 1, static_cast<std::size_t>(n - 1)),
                                               (buf[0] & 1) != 0, (buf[0] & 2) != 0);
      if (!key.empty()) return key;
    }
    return "";
  }

  // Waits for an event until a moment on the monotonic clock (< 0: as
  // long as it takes), but no longer than the next blink or cursor turn.
  void waitUntil(double deadline) {
    const double now = monotonic();
    page_wait(textmode::waitMilliseconds(shown_, deadline, now, page_phase_now(), true));
    update();
  }

  Screen& shown_ = lastShown;
  bool screenChanged_ = false;  // presented since the last paint
  KeyOffer offer_;              // what the next wait for a key takes
  CellSpan current_;            // the highlighted menu row on the screen
  // The reader's view: the text at the last wait for a key, and the one
  // the page was last told.
  bool presentedSinceWait_ = false;
  std::string waitText_;
  CellSpan waitCurrent_;
  bool told_ = false;
  std::string toldText_;
  CellSpan toldCurrent_;
  std::unique_ptr<Screen> painted_;
  textmode::Phases paintedPhases_;
  // Left as they come (a megabyte each to clear for nothing): the first
  // paint draws the whole image and sends all of it.
  std::unique_ptr<textmode::Image> image_{new textmode::Image};
  // What the canvas shows, as its bytes.
  std::unique_ptr<std::uint32_t[]> rgba_{new std::uint32_t[static_cast<std::size_t>(kImageWidth) * kImageHeight]};
  WebSpeaker speaker_;
};

}  // namespace

extern "C" {

// For the page: the screen on show as 25 lines of UTF-8 text.
EMSCRIPTEN_KEEPALIVE const char* valtakoura_screen_text() {
  static std::string text;
  text = screenText(lastShown);
  return text.c_str();
}

// For the page: whether a file the player gives can be the save: 0 when
// it can, -1 when it is no save of this game, else its damaged line.
EMSCRIPTEN_KEEPALIVE int valtakoura_save_problem(const char* bytes, int size) {
  const webinput::SaveFileProblem problem =
      webinput::saveFileProblem(std::string_view(bytes, static_cast<std::size_t>(size)));
  return problem.foreign ? -1 : problem.damagedLine;
}

}  // extern "C"

void gameEnded(const Game& game) { page_ended(saveFileLines(game.state).c_str()); }

int runInBrowser(std::string_view language, const std::function<int(Host&)>& game) {
  // Emscripten starts with a umask of 0777, so a save would be made
  // unreadable even to the game; there is no user here to inherit one from.
  ::umask(022);
  // A lambda rather than the function's address: a plain void() pointer
  // could be any such call's (the new and terminate handlers are), and
  // everything that allocates would have to be ready to wait
  // (tools/wait_paths.py).
  keepSavesWith([] { keepSaveInBrowser(); });
  page_game_language(std::string(language).c_str());
  try {
    WebHost host;
    const int status = game(host);
    host.tellPage(true);
    return status;
  } catch (const std::exception& e) {
    std::fputs(("valtakoura: " + std::string(e.what()) + "\n").c_str(), stderr);
    return 1;
  }
}
