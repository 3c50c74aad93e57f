// Any typed text as a number: a value or an overflow failure, and every
// value read prints in both widths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/failure.h"
#include "core/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const double value = parseNumber(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!std::isfinite(value)) __builtin_trap();
    (void)numberText(value, Precision::Double);
    (void)numberText(static_cast<float>(value), Precision::Single);
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
