/*
 * Finds the centred rectangle an image fills in an output, and separately enlarges image lines by
 * a whole factor into a pixel buffer, with no state kept between calls.
 */
#include "platform/window/window_fit.h"

#include <algorithm>
#include <cstddef>

namespace windowfit {

Rect fitImage(int outputWidth, int outputHeight, bool aspect) {
  const int w = textmode::kImageWidth;
  const int h = aspect ? textmode::kImageWidth * 3 / 4 : textmode::kImageHeight;
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  // Stretched rows are uneven at any size, so the stretched image takes all
  // the room there is; otherwise whole multiples keep every pixel square.
  const int k = aspect ? 0 : std::min(outputWidth / w, outputHeight / h);
  Rect r;
  // Without `aspect`, 1920 x 1080 gives k = min(3, 2) = 2: 1280 x 800 at (320, 140).
  if (k >= 1) {
    r.w = w * k;
    r.h = h * k;
  } else if (static_cast<long long>(outputWidth) * h <= static_cast<long long>(outputHeight) * w) {
    r.w = outputWidth;
    r.h = static_cast<int>(static_cast<long long>(outputWidth) * h / w);
  } else {
    // The output is wider than the image's shape, so height limits it: with `aspect`, 1920 x 1080
    // gives 1440 x 1080 at x = 240.
    r.h = outputHeight;
    r.w = static_cast<int>(static_cast<long long>(outputHeight) * w / h);
  }
  r.x = (outputWidth - r.w) / 2;
  r.y = (outputHeight - r.h) / 2;
  return r;
}

// Nothing is clipped: the destination must have room for every enlarged line.
void scaleLines(const Image& image, int firstLine, int endLine, int k, std::uint32_t* destination, int pitch,
                int left, int top) {
  for (int y = firstLine; y < endLine; ++y) {
    const textmode::Pixel* src = &image[static_cast<std::size_t>(y) * textmode::kImageWidth];
    // `y` counts from the image's top, not from `firstLine`, so a partial band lands in its usual
    // place.
    std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(top + y * k) * pitch + left;
    for (int x = 0; x < textmode::kImageWidth; ++x)
      for (int i = 0; i < k; ++i) *out++ = src[x];
    const std::uint32_t* first = destination + static_cast<std::ptrdiff_t>(top + y * k) * pitch + left;
    for (int j = 1; j < k; ++j)
      std::copy(first, first + textmode::kImageWidth * k,
                destination + static_cast<std::ptrdiff_t>(top + y * k + j) * pitch + left);
  }
}

}  // namespace windowfit
