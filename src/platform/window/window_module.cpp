// The window as the game opens it: window.so, whose entry points are all
// it exports.
#include <utility>

#include "platform/system/modules.h"
#include "platform/window/window_host.h"

VALTAKOURA_EXPORT_MODULE_VERSION

extern "C" __attribute__((visibility("default"))) int valtakoura_run_in_window(
    const std::function<int(Host&)>& game, WindowOptions& options) {
  return runInWindow(game, std::move(options));
}

// The game calls it through this type.
[[maybe_unused]] constexpr RunInWindowEntry kEntry = &valtakoura_run_in_window;
