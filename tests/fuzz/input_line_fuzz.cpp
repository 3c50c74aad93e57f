// Any key sequence typed at a prompt: the console returns an answer of at
// most 255 characters or asks again, and never writes outside the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/console.h"
#include "platform/headless/headless_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessHost host;
  Console console(host);
  // Byte 0xE0 starts an extended key (arrow and such), as a PC keyboard does.
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xE0 && i + 1 < size) {
      host.press(std::string{'\0', static_cast<char>(data[++i])});
    } else {
      host.press(std::string(1, static_cast<char>(data[i])));
    }
  }
  host.press("\r");
  try {
    for (;;) {
      const std::string answer = console.inputLine("???");
      if (answer.size() > 255) __builtin_trap();
      if (console.row() < 1 || console.row() > 24 || console.column() < 1 || console.column() > 81)
        __builtin_trap();
    }
  } catch (const ScriptExhausted&) {
  }
  return 0;
}
