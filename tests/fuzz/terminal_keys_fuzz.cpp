// Any bytes from a terminal: every key handed on is a key of the game's
// form, the bytes give the same keys however the reads split them, and
// once the escape delay has passed the next key is heard.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_input.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

bool wellFormed(const std::string& key) {
  return (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  terminput::Decoder whole;
  std::vector<std::string> once;
  whole.feed(bytes, once);
  whole.timePassed(whole.escapeDelay(), once);
  require(!whole.pending());
  for (const std::string& key : once) require(wellFormed(key));

  // A byte a read, as a slow line delivers them.
  terminput::Decoder slow;
  std::vector<std::string> byByte;
  for (char c : bytes) slow.feed(std::string_view(&c, 1), byByte);
  slow.timePassed(slow.escapeDelay(), byByte);
  require(byByte == once);

  // Whatever came before, Enter is Enter.
  std::vector<std::string> next;
  whole.feed("\r", next);
  require(next == std::vector<std::string>{"\r"});
  return 0;
}
