// What the browser tests hold the page against, from the native game:
//   web_reference screen KEY...   the screen after these DOM keys (from the
//                                 start with NOFOTO at noon) as the window
//                                 draws it offscreen: 640 x 400 RGB bytes
//   web_reference picture KEY...  the same from the start with the pictures
//   web_reference tune            the victory tune as JSON
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/headless/headless_host.h"
#include "platform/web/web_input.h"
#include "platform/window/window_host.h"
#include "title/startup.h"
#include "victory_tune.h"

namespace {

int screen(int argc, char** argv, const char* arguments) {
  HeadlessHost headless;
  for (int i = 2; i < argc; ++i) headless.press(webinput::keyForDomKey(argv[i], false, false));
  Game game(headless);
  try {
    runProgram(game, arguments);
  } catch (const ScriptExhausted&) {
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  WindowOptions options;
  options.width = 640;
  options.height = 400;
  // Blinking text and the cursor shown, as the page shows them with ?still.
  options.phaseClock = [] { return 0.0; };
  WindowHost window(std::move(options));
  window.present(headless.shown());
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = window.windowPixels(width, height);
  std::string out;
  out.reserve(pixels.size() * 3);
  for (const std::uint32_t p : pixels) {
    out += static_cast<char>(p >> 16);
    out += static_cast<char>(p >> 8);
    out += static_cast<char>(p);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return width == 640 && height == 400 ? 0 : 1;
}

int tune() {
  std::string out = "[";
  for (const ExpectedTone& t : victoryTune()) {
    char item[80];
    std::snprintf(item, sizeof item, "%s{\"hz\":%.17g,\"seconds\":%.17g}", out.size() > 1 ? "," : "", t.hz, t.seconds);
    out += item;
  }
  std::puts((out + "]").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "screen") return screen(argc, argv, "NOFOTO");
  if (what == "picture") return screen(argc, argv, "");
  if (what == "tune") return tune();
  std::fputs("usage: web_reference screen KEY... | picture KEY... | tune\n", stderr);
  return 2;
}
