// A start-up picture drawn as the game draws it, for the picture tests.
#pragma once

#include <fstream>
#include <iterator>
#include <vector>

#include "core/console.h"
#include "core/data_dir.h"
#include "extras/picture_viewer.h"
#include "platform/headless/headless_host.h"

inline void drawStartUpPicture(Console& console, const char* name) {
  console.enterGraphicsMode();
  std::ifstream in(findDataFile(name), std::ios::binary);
  drawPcx(console, std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

inline Screen startUpPicture(const char* name) {
  HeadlessHost host;
  Console console(host);
  drawStartUpPicture(console, name);
  return console.screen();
}
