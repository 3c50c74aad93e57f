// Where the text mode's image stands in the window, and how it is enlarged
// into the window's pixels.
#pragma once

#include <cstdint>

#include "platform/text_mode/text_mode.h"

namespace windowfit {

using textmode::Image;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
// Where the image goes in an output of w x h pixels, centred: the largest
// whole multiple that fits (an output too small for one gets the largest
// rectangle of the same shape); with `aspect`, the largest 4:3 rectangle.
Rect fitImage(int outputWidth, int outputHeight, bool aspect);

// Copies image rows [firstLine, endLine) into 32-bit pixels (the
// window's own, or a buffer), each pixel k x k, the image's top left at
// (left, top) of the destination. `pitch` counts pixels, not bytes.
void scaleLines(const Image& image, int firstLine, int endLine, int k, std::uint32_t* destination, int pitch,
                int left, int top);

}  // namespace windowfit
