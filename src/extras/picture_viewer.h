#pragma once

#include <cstdint>
#include <vector>

class Console;
struct Game;

// Shows the picture named by pictureFile (looked for like any data file)
// full screen, fades it when pictureFade is 1, waits for a key and returns
// in text mode.
void showPicture(Game& game);

// Draws a PCX file already read into memory onto the graphics page (the
// console must be in graphics mode): the palette first, then the pixels.
// A file shorter than its palette is a failure.
void drawPcx(Console& console, const std::vector<std::uint8_t>& file);

// One round of the colour shift on palette entries 1..189, then entry 0
// black.
void shiftColours(Console& console);
