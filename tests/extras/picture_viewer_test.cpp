#include "extras/picture_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "extras/leaving.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay_host.h"
#include "platform/terminal/terminal_pictures.h"
#include "screen_test.h"
#include "title/startup.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Run-length encodes one line the usual way: runs up to 63, and a single
// byte of 192 or more as a run of one.
Bytes encodeLine(const Bytes& line) {
  Bytes out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 192) out.push_back(static_cast<std::uint8_t>(192 + run));
    out.push_back(line[i]);
    i += run;
  }
  return out;
}

// A PCX file: the two checked header bytes, Xmax, the data as given, the
// marker byte and the palette.
Bytes pcxFile(int xmax, const Bytes& data, const Bytes& palette, std::uint8_t maker = 10, std::uint8_t version = 5) {
  Bytes file(128, 0);
  file[0] = maker;
  file[1] = version;
  file[8] = static_cast<std::uint8_t>(xmax & 0xFF);
  file[9] = static_cast<std::uint8_t>((xmax >> 8) & 0xFF);
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(12);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

Bytes testPalette() {
  Bytes p(768);
  for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
  return p;
}

// The lines of a width x height picture, each run-length encoded, each
// padded with `fill` bytes to bytesPerLine.
Bytes encodedPicture(int width, int height, int bytesPerLine, const std::function<std::uint8_t(int, int)>& pixel,
                     std::uint8_t fill = 0) {
  Bytes data;
  for (int y = 0; y < height; ++y) {
    Bytes line;
    for (int x = 0; x < width; ++x) line.push_back(pixel(x, y));
    line.resize(static_cast<std::size_t>(bytesPerLine), fill);
    const Bytes encoded = encodeLine(line);
    data.insert(data.end(), encoded.begin(), encoded.end());
  }
  return data;
}

using PictureTest = ScreenTest;

std::uint8_t pixelAt(const GraphicsPage& page, int x, int y) { return page.pixels[y * kGraphicsWidth + x]; }

TEST_F(PictureTest, WholePictureAndCroppedWidePicture) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"320 x 200", 320, 200}, {"640 x 210 cropped", 640, 210}, {"100 x 50", 100, 50}};
  const auto pixel = [](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 7) % 256); };
  const Bytes palette = testPalette();
  for (const Case& c : cases) {
    console().enterGraphicsMode();
    drawPcx(console(), pcxFile(c.width - 1, encodedPicture(c.width, c.height, c.width, pixel), palette));
    const GraphicsPage& page = console().graphics();
    int wrong = 0;
    for (int y = 0; y < kGraphicsHeight; ++y)
      for (int x = 0; x < kGraphicsWidth; ++x) {
        const int expected = x < c.width && y < c.height ? pixel(x, y) : 0;
        if (pixelAt(page, x, y) != expected && ++wrong < 5)
          ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " is " << int(pixelAt(page, x, y));
      }
    EXPECT_EQ(wrong, 0) << c.name;
    for (int k = 0; k < 256; ++k)
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(page.palette[k][ch], palette[3 * k + ch] / 4) << c.name << " entry " << k;
    EXPECT_EQ(row(1), std::string(80, ' ')) << "a good header prints nothing";
  }
}

TEST_F(PictureTest, FillBytesOfNarrowerRowsShiftTheRows) {
  // Rows 319 pixels wide, stored 320 bytes to a line: each line's fill
  // byte is drawn, so every row starts one byte later in the data.
  const auto pixel = [](int x, int y) { return static_cast<std::uint8_t>((x + 7 * y) % 190); };
  const std::uint8_t fill = 191;
  console().enterGraphicsMode();
  drawPcx(console(), pcxFile(318, encodedPicture(319, 200, 320, pixel, fill), testPalette()));
  Bytes stream;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 319; ++x) stream.push_back(pixel(x, y));
    stream.push_back(fill);
  }
  const GraphicsPage& page = console().graphics();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 319; ++x) ASSERT_EQ(pixelAt(page, x, y), stream[y * 319 + x]) << x << "," << y;
    ASSERT_EQ(pixelAt(page, 319, y), 0) << "column 319 lies beyond the rows";
  }
  EXPECT_EQ(pixelAt(page, 0, 1), fill);
  EXPECT_EQ(pixelAt(page, 1, 2), fill);
}

TEST_F(PictureTest, OddAndDamagedFiles) {
  struct Case {
    const char* name;
    int xmax;
    Bytes data;
    std::vector<std::tuple<int, int, int>> pixels;  // x, y, colour
  };
  const Case cases[] = {
      // A run is drawn to its end before the row test.
      {"run past the row end", 3, {192 + 6, 9, 5}, {{0, 0, 9}, {5, 0, 9}, {6, 0, 0}, {0, 1, 5}, {1, 1, 0}}},
      {"run of zero length", 3, {192, 9, 5}, {{0, 0, 5}, {1, 0, 0}}},
      {"negative Xmax: a row per byte", 0xFFFF, {4, 5, 6}, {{0, 0, 4}, {0, 1, 5}, {0, 2, 6}, {1, 0, 0}}},
      {"huge Xmax: one long row", 0x7FFF, Bytes(400, 3), {{319, 0, 3}, {0, 1, 0}}},
      // The last data byte starts a run: its colour is the marker byte.
      {"run at the end of the data", 10, {1, 192 + 2}, {{0, 0, 1}, {1, 0, 12}, {2, 0, 12}, {3, 0, 0}}},
  };
  for (const Case& c : cases) {
    console().enterGraphicsMode();
    drawPcx(console(), pcxFile(c.xmax, c.data, testPalette()));
    for (auto [x, y, colour] : c.pixels) EXPECT_EQ(pixelAt(console().graphics(), x, y), colour) << c.name << " at " << x << "," << y;
  }
}

TEST_F(PictureTest, RowsBelowTheScreenAreNotDrawn) {
  // 250 rows of 63-pixel runs at Xmax 62: nothing lands outside the page.
  Bytes data;
  for (int y = 0; y < 250; ++y) data.insert(data.end(), {192 + 63, static_cast<std::uint8_t>(y % 190)});
  console().enterGraphicsMode();
  drawPcx(console(), pcxFile(62, data, testPalette()));
  EXPECT_EQ(pixelAt(console().graphics(), 62, 199), 199 % 190);
  EXPECT_EQ(pixelAt(console().graphics(), 63, 199), 0);
}

TEST_F(PictureTest, FileOfOnlyAPaletteAndWrongHeader) {
  Bytes file(768);
  for (int i = 0; i < 768; ++i) file[i] = static_cast<std::uint8_t>(i * 7 % 256);
  console().enterGraphicsMode();
  drawPcx(console(), file);
  const GraphicsPage& page = console().graphics();
  for (int i = 0; i < 768; ++i) ASSERT_EQ(page.palette[i / 3][i % 3], file[i] / 4) << i;
  for (std::uint8_t p : page.pixels) ASSERT_EQ(p, 0);
  // Bytes 0 and 1 are 0 and 7: both messages.
  EXPECT_TRUE(shows(1, 1, "Tämä ei ole PCX."));
  EXPECT_TRUE(shows(2, 1, "Väärän tyyppinen PCX"));
}

TEST_F(PictureTest, PixelsCoverTheHeaderMessagesAndLaterTextStays) {
  // Wrong header bytes, then a picture over the top left corner only.
  console().enterGraphicsMode();
  drawPcx(console(), pcxFile(39, encodedPicture(40, 8, 40, [](int, int) { return 100; }), testPalette(), 0, 0));
  EXPECT_EQ(textAt(console().screen(), 1, 1, 16), std::string(10, ' ') + "e PCX.");
  EXPECT_TRUE(shows(2, 1, "Väärän tyyppinen PCX")) << "row 2 lies below the pixels";
  console().locate(1, 1);
  console().printText("Latasitko");
  // What stands over the picture on row 1: the new word, a gap where the
  // pixels covered the message, then the message's uncovered end.
  std::vector<int> columns;
  std::string letters;
  for (const termpic::TextCell& t : termpic::textOverPicture(console().screen(), 25))
    if (t.row == 1) {
      columns.push_back(t.col);
      letters += static_cast<char>(t.cell.ch);
    }
  EXPECT_EQ(letters, "LatasitkoePCX.");
  EXPECT_EQ(columns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16}));
}

TEST_F(PictureTest, FilesShorterThanAPaletteFail) {
  for (std::size_t length : {0, 1, 10, 767}) {
    console().enterGraphicsMode();
    EXPECT_THROW(drawPcx(console(), Bytes(length, 10)), RuntimeFailure) << length;
  }
}

// A picture file in the current directory for the whole viewer.
class PictureFile {
 public:
  PictureFile(std::string name, const Bytes& bytes) : name_(std::move(name)) {
    std::ofstream(name_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~PictureFile() { std::remove(name_.c_str()); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

TEST_F(PictureTest, ColourShiftRunsOnlyWithFade) {
  const Bytes palette = testPalette();
  const PictureFile file("viewer_test_shift.pcx",
                         pcxFile(319, encodedPicture(320, 200, 320, [](int x, int) { return x % 256; }), palette));
  for (int fade : {0, 1}) {
    HeadlessHost h;
    Game g(h);
    g.state.pictureFile = file.name();
    g.state.pictureFade = static_cast<float>(fade);
    h.press("x");
    showPicture(g);
    EXPECT_EQ(h.keysLeft(), 0u) << "the key is consumed";
    EXPECT_FALSE(g.console.screen().graphicsMode);
    const auto& shifted = g.console.graphics().palette;
    for (int e = 0; e < 256; ++e) {
      int r = palette[3 * e] / 4, gr = palette[3 * e + 1] / 4, b = palette[3 * e + 2] / 4;
      if (fade == 1 && e >= 1 && e <= 189) {
        for (int round = 0; round < 50; ++round) r = std::abs(r - 2);
        gr = (gr + 50) % 64;
        b = (b + 50) % 64;
      }
      if (fade == 1 && e == 0) r = gr = b = 0;
      ASSERT_EQ(shifted[e][0], r) << "fade " << fade << " entry " << e;
      ASSERT_EQ(shifted[e][1], gr) << "fade " << fade << " entry " << e;
      ASSERT_EQ(shifted[e][2], b) << "fade " << fade << " entry " << e;
    }
    if (fade == 1) {
      EXPECT_NEAR(h.monotonicSeconds(), 2.0, 0.5) << "the shift is shown over about two seconds";
      EXPECT_GE(h.presents(), 50);
    } else {
      EXPECT_EQ(h.monotonicSeconds(), 0.0);
    }
  }
}

TEST_F(PictureTest, ColourShiftFramesComeInOrder) {
  // Every frame shown is one round of the shift on from the frame before,
  // 40 ms later; the last one, which waits for the key, has had all fifty.
  const Bytes palette = testPalette();
  const PictureFile file("viewer_test_frames.pcx",
                         pcxFile(319, encodedPicture(320, 200, 320, [](int x, int) { return x % 256; }), palette));
  HeadlessHost h;
  Game g(h);
  g.state.pictureFile = file.name();
  g.state.pictureFade = 1;
  std::vector<std::array<std::array<std::uint8_t, 3>, 256>> frames;
  std::vector<double> times;
  h.setPresentCheck([&](const Screen& screen) {
    if (!screen.graphicsMode) return;
    frames.push_back(screen.graphics.palette);
    times.push_back(h.monotonicSeconds());
  });
  h.press("x");
  showPicture(g);
  ASSERT_EQ(frames.size(), 51u);
  std::array<std::array<int, 3>, 256> want{};
  for (int e = 0; e < 256; ++e)
    for (int c = 0; c < 3; ++c) want[e][c] = palette[3 * e + c] / 4;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    for (int e = 0; e < 256; ++e) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(frames[k][e][c], want[e][c]) << "frame " << k << " entry " << e;
      }
    }
    if (k > 0) {
      EXPECT_NEAR(times[k] - times[k - 1], 0.04, 1e-9) << "frame " << k;
    }
    // The next round, as the shift's rule has it.
    for (int e = 1; e <= 189; ++e) {
      want[e][0] = std::abs(want[e][0] - 2) & 63;
      want[e][1] = (want[e][1] + 1) & 63;
      want[e][2] = (want[e][2] + 1) & 63;
    }
    want[0] = {0, 0, 0};
  }
}

TEST_F(PictureTest, ColourShiftFramesKeepTheirDeadlinesWhateverDrawingTakes) {
  // Drawing takes time on the host's clock: 15 ms a frame, and one frame
  // 100 ms. Frame k is due at k x 40 ms from the start; a late frame is
  // followed at once by the next until the shift is back on time.
  const PictureFile file("viewer_test_deadlines.pcx",
                         pcxFile(319, encodedPicture(320, 200, 320, [](int x, int) { return x % 256; }), testPalette()));
  HeadlessHost h;
  Game g(h);
  g.state.pictureFile = file.name();
  g.state.pictureFade = 1;
  std::vector<double> times;
  const auto drawing = [](std::size_t k) { return k == 5 ? 0.1 : 0.015; };
  h.setPresentCheck([&](const Screen& screen) {
    if (!screen.graphicsMode) return;
    times.push_back(h.monotonicSeconds());
    h.sleepFor(drawing(times.size() - 1));
  });
  h.press("x");
  showPicture(g);
  ASSERT_EQ(times.size(), 51u);
  EXPECT_EQ(times[0], 0.0);
  for (std::size_t k = 1; k < times.size(); ++k)
    EXPECT_NEAR(times[k], std::max(0.04 * static_cast<double>(k), times[k - 1] + drawing(k - 1)), 1e-9) << "frame " << k;
  EXPECT_NEAR(times[6], 0.3, 1e-9) << "the frame after the slow one is not held back";
  EXPECT_NEAR(times[9], 0.36, 1e-9) << "back on its deadline";
  EXPECT_NEAR(times.back(), 2.0, 1e-9) << "the last frame is due two seconds after the first";
}

TEST_F(PictureTest, ColourShiftReplaysOnTheRecordedClock) {
  // The shift's clock readings are written down and given back on replay,
  // whatever the replaying host's drawing takes; a recording made before
  // they were read still replays in step.
  const PictureFile file("viewer_test_recorded.pcx",
                         pcxFile(319, encodedPicture(320, 200, 320, [](int x, int) { return x % 256; }), testPalette()));
  const auto show = [&](Host& host) {
    Game g(host);
    g.state.pictureFile = file.name();
    g.state.pictureFade = 1;
    showPicture(g);
  };
  const auto framesDrawnIn = [](HeadlessHost& h, double seconds, int& frames) {
    h.setPresentCheck([&h, seconds, &frames](const Screen& screen) {
      if (!screen.graphicsMode) return;
      ++frames;
      h.sleepFor(seconds);
    });
  };
  std::ostringstream written;
  {
    HeadlessHost inner;
    int frames = 0;
    framesDrawnIn(inner, 0.025, frames);
    inner.press("x");
    Recorder rec(inner, written, "fi", "", {});
    show(rec);
  }
  const recording::Parsed parsed = recording::parse(written.str());
  ASSERT_FALSE(parsed.error);
  std::vector<double> recorded;
  for (const recording::Event& e : parsed.recording.events)
    if (e.kind == recording::Event::Kind::Mono) recorded.push_back(e.time);
  ASSERT_EQ(recorded.size(), 51u) << "the start and one reading after each of the fifty frames";
  EXPECT_NEAR(recorded[1], 0.025, 1e-6) << "the reading after the first frame's drawing";

  recording::Recording before = parsed.recording;
  std::erase_if(before.events, [](const recording::Event& e) { return e.kind == recording::Event::Kind::Mono; });
  for (const recording::Recording& r : {parsed.recording, before}) {
    HeadlessHost shown;
    int frames = 0;
    framesDrawnIn(shown, 0.001, frames);
    ReplayHost replay(shown, r, ReplayOptions{0, false, false});
    show(replay);
    EXPECT_EQ(frames, 51);
    EXPECT_EQ(replay.outOfStepLine(), 0) << replay.outOfStepReason();
  }
}

TEST_F(PictureTest, MissingPictureGoesToTheTrapOnTheGraphicsScreen) {
  state().pictureFile = "no_such_picture.pcx";
  runUntilScriptEnds([](Game& g) {
    try {
      showPicture(g);
    } catch (const RuntimeFailure&) {
      errorTrap(g);
    }
  });
  const Screen& shown = host.shown();
  EXPECT_TRUE(shown.graphicsMode);
  EXPECT_EQ(textAt(shown, 1, 1, 28), "Latasitko pelin jota ei ole?");
  EXPECT_EQ(textAt(shown, 3, 1, 32), "Haluatko tallentaa pelisi? (k/e)");
  EXPECT_EQ(textAt(shown, 4, 1, 3), "???");
  // What the terminal draws: the trap's letters over the picture.
  const std::vector<termpic::TextCell> text = termpic::textOverPicture(shown, 25);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0].row, 1);
  EXPECT_EQ(text[0].col, 1);
  EXPECT_EQ(text[0].cell.ch, 'L');
  for (const termpic::TextCell& t : text) EXPECT_LE(t.row, 4) << "only the trap's lines stand over the picture";
}

TEST_F(PictureTest, StartUpShowsTheBuiltPicturesThenTheTitle) {
  // Not in the current directory: found where the build put them.
  host.press("x");
  host.press("x");
  runUntilScriptEnds([](Game& g) { runProgram(g, ""); });
  EXPECT_FALSE(host.shown().graphicsMode);
  EXPECT_TRUE(shows(4, 58, "MADE IN FINLAND"));
  EXPECT_NEAR(host.monotonicSeconds(), 2.0, 0.5) << "only the second picture fades";
}

}  // namespace
