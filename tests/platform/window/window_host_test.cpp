// The window host under SDL's offscreen video driver with the software
// renderer: what it shows is read back from the renderer, pixel by pixel.
#include "platform/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/game.h"
#include "core/keys.h"
#include "extras/picture_viewer.h"
#include "platform/headless/headless_host.h"
#include "platform/text_mode/text_mode.h"
#include "platform/text_mode/vga_font.h"
#include "title/main_menu.h"

namespace {

using namespace std::string_literals;

// The pixels the window shows, 0x00RRGGBB.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Each test both ways the image can reach the window.
class WindowHostTest : public ::testing::TestWithParam<WindowOptions::Drawing> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // A window of that size, drawn the way the test runs.
  WindowOptions options(int width = 640, int height = 400) const {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.drawing = GetParam();
    return o;
  }

  WindowHost& open(int width, int height, bool aspect = false) {
    WindowOptions o = options(width, height);
    o.aspect = aspect;
    o.phaseClock = [this] { return clock; };
    host = std::make_unique<WindowHost>(std::move(o));
    return *host;
  }

  Shot shot() {
    Shot s;
    s.pixels = host->windowPixels(s.width, s.height);
    return s;
  }

  double clock = 0;
  std::unique_ptr<WindowHost> host;
};

// The title screen as the game draws it.
Screen titleScreen() {
  HeadlessHost headless;
  Game game(headless);
  initialiseGameState(game.state);
  try {
    titleLoop(game);
  } catch (const ScriptExhausted&) {
  }
  return headless.shown();
}

// Where a text stands on a screen, as row and column.
bool find(const Screen& s, std::string_view utf8, int& row, int& col) {
  const std::string bytes = cp437::fromUtf8(utf8);
  for (row = 1; row <= kRows; ++row)
    for (col = 1; col + static_cast<int>(bytes.size()) - 1 <= kCols; ++col) {
      bool same = true;
      for (std::size_t i = 0; i < bytes.size() && same; ++i)
        same = s.at(row, col + static_cast<int>(i)).ch == static_cast<unsigned char>(bytes[i]);
      if (same) return true;
    }
  return false;
}

constexpr std::uint32_t kGreen = 0x00AA00;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;
constexpr std::uint32_t kDarkGrey = 0x555555;
constexpr std::uint32_t kBlack = 0x000000;

// Every pixel of a cell: the glyph's in the foreground, the rest background.
void expectCell(const Shot& shot, int scale, int row, int col, unsigned char ch, std::uint32_t fg, std::uint32_t bg) {
  int wrong = 0;
  for (int y = 0; y < 16 * scale; ++y)
    for (int x = 0; x < 8 * scale; ++x) {
      const std::uint32_t want = vgafont::lit(ch, x / scale, y / scale) ? fg : bg;
      const std::uint32_t got = shot.at((col - 1) * 8 * scale + x, (row - 1) * 16 * scale + y);
      if (got != want && wrong++ < 3)
        ADD_FAILURE() << "cell " << row << "," << col << " pixel " << x << "," << y << ": " << std::hex << got
                      << " instead of " << want;
    }
}

TEST_P(WindowHostTest, TitleScreenCellForCell) {
  const Screen title = titleScreen();
  int row = 0;
  int col = 0;
  ASSERT_TRUE(find(title, "UUSI PELI", row, col));
  open(640, 400).present(title);
  const Shot s = shot();
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, 400);
  // The highlighted row green, the others grey, as the menu draws them.
  expectCell(s, 1, row, col, 'U', kGreen, kBlack);
  expectCell(s, 1, row, col + 5, 'P', kGreen, kBlack);
  expectCell(s, 1, row + 1, col, 'L', kDarkGrey, kBlack);
  ASSERT_TRUE(find(title, "pidätetään", row, col));
  expectCell(s, 1, row, col + 3, 0x84, kLightGrey, kBlack);  // ä
  // And every other cell as the screen holds it.
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = title.at(r, c);
      expectCell(s, 1, r, c, cell.ch, textmode::textColour(cell.attr.fg) & 0xFFFFFF,
                 textmode::textColour(cell.attr.bg) & 0xFFFFFF);
      if (HasFailure()) return;
    }
}

TEST_P(WindowHostTest, BlinkingCellInBothPhasesAndTheCursor) {
  Screen s;
  s.at(5, 10) = {'A', {12, 1, true}};
  s.cursorVisible = true;
  s.cursorRow = 6;
  s.cursorColumn = 10;
  s.at(6, 10).attr = {14, 0, false};
  WindowHost& w = open(640, 400);
  clock = 0.05;  // shown, cursor on
  w.present(s);
  Shot on = shot();
  expectCell(on, 1, 5, 10, 'A', 0xFF5555, 0x0000AA);
  EXPECT_EQ(on.at(9 * 8, 5 * 16 + 13), 0xFFFF55u);
  EXPECT_EQ(on.at(9 * 8 + 7, 5 * 16 + 14), 0xFFFF55u);
  EXPECT_EQ(on.at(9 * 8, 5 * 16 + 12), kBlack);
  EXPECT_EQ(on.at(9 * 8, 5 * 16 + 15), kBlack);

  clock = 0.35;  // hidden, and the cursor in its dark phase
  w.readKey(0);  // a wait turns the phases
  Shot off = shot();
  expectCell(off, 1, 5, 10, ' ', 0xFF5555, 0x0000AA);
  EXPECT_EQ(off.at(9 * 8, 5 * 16 + 13), kBlack);

  clock = 0.47;
  w.readKey(0);
  expectCell(shot(), 1, 5, 10, 'A', 0xFF5555, 0x0000AA);
}

TEST_P(WindowHostTest, EveryFrameOfTheColourShiftPixelForPixel) {
  WindowHost& w = open(640, 400);
  HeadlessHost headless;
  Game game(headless);
  initialiseGameState(game.state);
  game.state.pictureFile = "aloku.pcx";
  game.state.pictureFade = 1;
  int frames = 0;
  std::array<std::uint8_t, 3> firstEntry5{};
  headless.setPresentCheck([&](const Screen& screen) {
    if (!screen.graphicsMode) return;
    w.present(screen);
    const Shot s = shot();
    if (frames == 0) firstEntry5 = screen.graphics.palette[5];
    ++frames;
    for (int y = 0; y < kGraphicsHeight; ++y)
      for (int x = 0; x < kGraphicsWidth; ++x) {
        const std::uint32_t want =
            textmode::paletteColour(screen.graphics.palette[screen.graphics.pixels[y * kGraphicsWidth + x]]) & 0xFFFFFF;
        for (int d = 0; d < 4; ++d)
          if (s.at(2 * x + d % 2, 2 * y + d / 2) != want)
            FAIL() << "frame " << frames << " pixel " << x << "," << y << ": " << std::hex << s.at(2 * x, 2 * y)
                   << " instead of " << want;
      }
  });
  headless.press("\r");
  showPicture(game);
  // The first frame and 50 rounds of the shift, each shown as computed.
  EXPECT_GE(frames, 51);
  EXPECT_NE(firstEntry5, (std::array<std::uint8_t, 3>{})) << "the picture's palette came through";
}

TEST_P(WindowHostTest, WholeMultiplesDoubleAndTripleEachPixel) {
  const Screen title = titleScreen();
  open(640, 400).present(title);
  const Shot one = shot();
  for (const int k : {2, 3}) {
    host->resize(640 * k, 400 * k);
    const Shot big = shot();
    ASSERT_EQ(big.width, 640 * k);
    ASSERT_EQ(big.height, 400 * k);
    int wrong = 0;
    for (int y = 0; y < big.height; ++y)
      for (int x = 0; x < big.width; ++x)
        if (big.at(x, y) != one.at(x / k, y / k) && wrong++ < 3) ADD_FAILURE() << k << ": " << x << "," << y;
  }
  // Room for 2 and a bit: twice, centred on black.
  host->resize(1400, 900);
  const Shot centred = shot();
  int wrong = 0;
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 1400; ++x) {
      const bool inside = x >= 60 && x < 1340 && y >= 50 && y < 850;
      const std::uint32_t want = inside ? one.at((x - 60) / 2, (y - 50) / 2) : kBlack;
      if (centred.at(x, y) != want && wrong++ < 3) ADD_FAILURE() << "centred: " << x << "," << y;
    }
}

TEST_P(WindowHostTest, AspectStretchesToFourThree) {
  Screen s;
  for (int c = 1; c <= kCols; ++c) s.at(1, c) = {0xDB, {4, 0, false}};  // a red band, rows 0..15
  open(1280, 960, true).present(s);
  const Shot shot43 = shot();
  // The band is 16 of 400 rows: 38.4 of 960, from the very top.
  EXPECT_EQ(shot43.at(0, 0), 0xAA0000u);
  EXPECT_EQ(shot43.at(1279, 30), 0xAA0000u);
  EXPECT_EQ(shot43.at(640, 37), 0xAA0000u);
  EXPECT_EQ(shot43.at(640, 40), kBlack);
  // Without it the same window has bars above and below.
  open(1280, 960).present(s);
  const Shot square = shot();
  EXPECT_EQ(square.at(0, 0), kBlack);
  EXPECT_EQ(square.at(0, 80), 0xAA0000u);
  EXPECT_EQ(square.at(0, 80 + 32), kBlack);
}

void push(SDL_Event e);
SDL_Event windowEvent(Uint8 event);

TEST_P(WindowHostTest, MinimizedIsNotDrawnUntilItComesBack) {
  Screen before;
  before.at(1, 1) = {0xDB, {4, 0, false}};
  Screen after;
  after.at(1, 1) = {0xDB, {2, 0, false}};
  WindowHost& w = open(640, 400);
  w.present(before);
  push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  w.readKey(0);
  w.present(after);
  // Read back, the window still holds what it last showed.
  EXPECT_EQ(shot().at(0, 0), 0xAA0000u);
  push(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_EQ(shot().at(0, 0), kGreen);
}

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event windowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

TEST_P(WindowHostTest, KeysInTheOrderTypedAlsoWhileBusy) {
  WindowHost& w = open(640, 400);
  w.present(Screen{});
  push(keyDown(SDLK_DOWN));
  push(text("ä"));
  push(keyDown(SDLK_RETURN, KMOD_LALT));  // full screen, no key
  push(text("kE"));
  push(keyDown(SDLK_RETURN));
  // Keys that come while the game sleeps are kept for it.
  w.sleepFor(0.02);
  EXPECT_EQ(w.readKey(0), key::Down);
  EXPECT_EQ(w.readKey(0), "\x84");
  EXPECT_EQ(w.readKey(0), "k");
  EXPECT_EQ(w.readKey(-1), "E");
  EXPECT_EQ(w.readKey(100), "\r");
  const double before = w.monotonicSeconds();
  EXPECT_EQ(w.readKey(60), "");
  EXPECT_GE(w.monotonicSeconds() - before, 0.055);
}

TEST_P(WindowHostTest, ClosingTheWindowEndsTheWaitAtOnce) {
  for (const Uint32 type : {Uint32{SDL_QUIT}, Uint32{SDL_WINDOWEVENT}}) {
    WindowHost& w = open(640, 400);
    w.present(Screen{});
    SDL_Event e{};
    e.type = type;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
    EXPECT_THROW(w.readKey(-1), WindowClosed);
    push(e);
    EXPECT_THROW(w.sleepFor(5), WindowClosed);
  }
}

TEST_P(WindowHostTest, RunInWindowKeepsTheStatusAndClosesQuietly) {
  // The farewell waits for a key; here one is already there.
  const int status = runInWindow(
      [](Host& h) {
        h.present(Screen{});
        SDL_Event e = keyDown(SDLK_ESCAPE);
        SDL_PushEvent(&e);
        return 3;
      },
      options());
  EXPECT_EQ(status, 3);
  EXPECT_EQ(runInWindow(
                [](Host& h) {
                  SDL_Event e{};
                  e.type = SDL_QUIT;
                  SDL_PushEvent(&e);
                  h.readKey(-1);
                  ADD_FAILURE() << "the wait went on after the window closed";
                  return 5;
                },
                options()),
            0);
}

TEST_P(WindowHostTest, SoftwareDrawingGoesStraightIntoTheWindow) {
  // The fixture's software renderer is what Auto turns into direct drawing.
  WindowOptions automaticOptions = options();
  automaticOptions.drawing = WindowOptions::Drawing::Auto;
  WindowHost automatic(std::move(automaticOptions));
  EXPECT_TRUE(automatic.drawsDirectly());
  EXPECT_EQ(open(640, 400).drawsDirectly(), GetParam() == WindowOptions::Drawing::Direct);
}

INSTANTIATE_TEST_SUITE_P(Drawing, WindowHostTest,
                         ::testing::Values(WindowOptions::Drawing::Renderer, WindowOptions::Drawing::Direct),
                         [](const ::testing::TestParamInfo<WindowOptions::Drawing>& info) {
                           return info.param == WindowOptions::Drawing::Direct ? "Direct" : "Renderer";
                         });

}  // namespace
