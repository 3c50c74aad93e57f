/*
 * Checks where a 640x400 image lands in windows of various sizes, comparing each computed
 * rectangle with a table entry, both in whole multiples and stretched to 4:3.
 */
#include "platform/window/window_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFit, ImageFitsTheWindowByWholeMultiples) {
  struct Case {
    int w, h;
    bool aspect;
    // Left, top, width and height, in window pixels.
    windowfit::Rect fit;
  };
  // Fractions are dropped: 1280x800 at 4:3 gives width 800 * 4 / 3 = 1066 and left edge (1280 -
  // 1066) / 2 = 107.
  const Case cases[] = {
      {640, 400, false, {0, 0, 640, 400}},
      {1280, 800, false, {0, 0, 1280, 800}},
      {1920, 1200, false, {0, 0, 1920, 1200}},
      {1919, 1200, false, {319, 200, 1280, 800}},  // not quite 3: 2, centred
      {1920, 1080, false, {320, 140, 1280, 800}},
      {3840, 2160, false, {320, 80, 3200, 2000}},  // a HiDPI output counts pixels
      {700, 1000, false, {30, 300, 640, 400}},
      {320, 400, false, {0, 100, 320, 200}},     // smaller: the same shape shrunk
      {640, 480, true, {0, 0, 640, 480}},
      {1920, 1080, true, {240, 0, 1440, 1080}},
      {1920, 1440, true, {0, 0, 1920, 1440}},
      {1280, 800, true, {107, 0, 1066, 800}},
      {0, 0, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windowfit::fitImage(c.w, c.h, c.aspect), c.fit) << c.w << "x" << c.h << (c.aspect ? " 4:3" : "");
}

}  // namespace
