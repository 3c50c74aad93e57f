#include "extras/picture_viewer.h"

#include <cstdlib>

#include "core/cp437.h"
#include "core/data_dir.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/regular_file.h"
#include "core/translation.h"

namespace {

constexpr int kPaletteBytes = 768;
constexpr int kFirstPixelByte = 128;
constexpr int kShiftRounds = 50;
// The whole shift takes two seconds.
constexpr double kShiftRoundSeconds = 2.0 / kShiftRounds;

// Far beyond any 320 x 200 picture, and small enough to read at once.
constexpr std::size_t kLargestPicture = 16 * 1024 * 1024;

std::vector<std::uint8_t> readPictureFile(const std::string& path) {
  const std::string text = readRegularFile(path, kLargestPicture);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

void drawPcx(Console& console, const std::vector<std::uint8_t>& file) {
  const long long length = static_cast<long long>(file.size());
  if (file.empty() || file[0] != 10) console.printText(TR("Tämä ei ole PCX."));
  if (file.size() < 2 || file[1] != 5) console.printText(TR("Väärän tyyppinen PCX"));
  // The palette is read before any pixel, so a file too short for one
  // fails here.
  if (length < kPaletteBytes) fail("Input past end of file");
  const auto byteAt = [&](long long p) -> std::uint8_t {
    if (p < 0 || p >= length) fail("Input past end of file");
    return file[static_cast<std::size_t>(p)];
  };
  // Rows are Xmax + 1 pixels wide, Xmax a signed 16-bit number.
  const long long width = static_cast<std::int16_t>(byteAt(8) | (byteAt(9) << 8));

  auto& palette = console.graphics().palette;
  for (int k = 0; k < 256; ++k)
    for (int c = 0; c < 3; ++c) palette[k][c] = byteAt(length - kPaletteBytes + 3 * k + c) / 4;

  long long x = 0;
  long long y = 0;
  for (long long p = kFirstPixelByte; p <= length - 770; ++p) {
    const std::uint8_t b = byteAt(p);
    if (b >= 192) {
      ++p;
      const std::uint8_t colour = byteAt(p);
      for (int n = b - 192; n > 0; --n) console.plot(x++, y, colour);
    } else {
      console.plot(x++, y, b);
    }
    // Only after a whole run, so a run goes on past the end of its row.
    if (x > width) {
      x = 0;
      ++y;
    }
  }
}

void shiftColours(Console& console) {
  auto& palette = console.graphics().palette;
  for (int e = 1; e <= 189; ++e) {
    auto& [r, g, b] = palette[e];
    r = static_cast<std::uint8_t>(std::abs(r - 2) & 63);
    g = static_cast<std::uint8_t>((g + 1) & 63);
    b = static_cast<std::uint8_t>((b + 1) & 63);
  }
  palette[0] = {0, 0, 0};
}

void showPicture(Game& game) {
  Console& con = game.console;
  con.enterGraphicsMode();
  {
    const std::vector<std::uint8_t> file = readPictureFile(findDataFile(game.state.pictureFile));
    drawPcx(con, file);
  }
  if (game.state.pictureFade == 1) {
    // Each frame has its own deadline from the start, so the time a frame
    // takes to draw is not added to the wait after it. The readings go
    // through the host, so a recording replays the same frames.
    const double start = con.monotonicSeconds();
    for (int round = 0; round < kShiftRounds; ++round) {
      con.present();
      const double left = start + (round + 1) * kShiftRoundSeconds - con.monotonicSeconds();
      if (left > 0) con.sleepFor(left);
      shiftColours(con);
    }
  }
  con.waitKey();
  con.resetScreen();
}
