// The terminal's pictures as the host opens them at the first picture:
// pictures.so, whose entry points are all it exports.
#include "platform/system/modules.h"
#include "platform/terminal/terminal_pictures.h"

// The module's entry points.
VALTAKOURA_EXPORT_MODULE_VERSION

extern "C" __attribute__((visibility("default"))) termpic::PictureEncoder* valtakoura_picture_encoder(
    const termpic::Environment& env, const termpic::TerminalReply& reply, bool hasDim) {
  return new termpic::Encoder(env, termpic::choose(env, reply), hasDim);
}

// The host calls it through this type.
[[maybe_unused]] constexpr termpic::OpenPictureEncoder kEntry = &valtakoura_picture_encoder;
