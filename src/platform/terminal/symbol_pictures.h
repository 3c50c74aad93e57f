// The pictures in block symbols that the game draws by itself, without
// chafa: what a terminal shows when the pictures module cannot be opened,
// so that a picture is never a blank screen. Each cell's shape and two
// colours come from quadrantCells, the terminal's colour numbers from a
// nearest-colour table of the game's own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/terminal/terminal_pictures.h"

namespace termpic {

// The pictures module's entry, or null when pictures.so cannot be opened:
// the game then draws its pictures itself, and says why at the end.
OpenPictureEncoder pictureModule();
// What draws the pictures without the module: block symbols of the game's
// own in the terminal's colours, or nothing where the player chose none.
std::unique_ptr<PictureEncoder> picturesWithoutModule(const Environment& env);

// The terminal colour nearest to 0xRRGGBB. 256 colours: one of 16..255,
// the 6 x 6 x 6 cube and the grey ramp (the first sixteen follow the
// player's theme). 16 and 8 colours: of those, as terminals show them
// unless their theme says otherwise. Direct colour: the value itself, but never below
// 8, where such a terminal takes it for a colour of its theme.
int nearestColour(std::uint32_t rgb, termcolor::Depth depth);

class SymbolPictures : public PictureEncoder {
 public:
  // mode is Symbols, or None where the player asked for no pictures.
  SymbolPictures(Mode mode, termcolor::Depth depth, Symbols symbols);

  Mode mode() const override { return mode_; }
  // The host draws the text and these cells itself.
  std::string encode(const Screen&, const Area&) override { return ""; }
  const std::vector<termupdate::Look>& symbolCells(const Screen& screen, int rows) override;
  std::string removal() const override { return ""; }

 private:
  Mode mode_;
  termcolor::Depth depth_;
  Symbols symbols_;
  // The last page drawn, so that the same page again costs nothing.
  bool drawn_ = false;
  int rows_ = 0;
  GraphicsPage page_;
  std::vector<termupdate::Look> cells_;
};

}  // namespace termpic
