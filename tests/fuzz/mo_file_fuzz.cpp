// Any bytes as a compiled catalogue: read or refused with a reason, never
// read outside the file; a refused file leaves the catalogue as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Catalogue catalogue;
  catalogue.add("kept", "as it was");
  std::string error;
  if (parseMoFile(bytes, catalogue, error)) {
    (void)catalogue.lookup("answer", "k");
  } else if (error.empty() || catalogue.lookup("kept") != "as it was") {
    __builtin_trap();
  }
  return 0;
}
