// Any bytes as a picture file: drawn within the graphics page, or refused
// as too short.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "extras/picture_viewer.h"
#include "platform/headless/headless_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessHost host;
  Console console(host);
  console.enterGraphicsMode();
  const std::vector<std::uint8_t> file(data, data + size);
  try {
    drawPcx(console, file);
    shiftColours(console);
    for (const auto& entry : console.graphics().palette)
      for (std::uint8_t component : entry)
        if (component > 63) __builtin_trap();
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
