// The speaker a real run plays tones on.
#pragma once

#include <memory>

#include "core/host.h"

// The best speaker this build has: the sound card through the ALSA
// module, opened at the first tone (a game that plays none never maps
// ALSA), or silence where there is no module or no card.
std::unique_ptr<Speaker> makeSpeaker();

// The ALSA module's entry, by this name: a new speaker on the sound card,
// or null when there is none. The caller owns it.
#define VALTAKOURA_ALSA_SPEAKER_SYMBOL "valtakoura_alsa_speaker"
