// Tones through the sound card (ALSA), where the build has it.
#pragma once

#include <memory>

#include "core/host.h"

// A speaker on the "default" PCM device, or nothing when it cannot be
// opened (no card, no server): the caller then stays silent.
std::unique_ptr<Speaker> makeAlsaSpeaker();
