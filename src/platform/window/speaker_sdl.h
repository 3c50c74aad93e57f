// Tones through SDL audio, which finds PipeWire, PulseAudio or ALSA itself.
#pragma once

#include <memory>

#include "core/host.h"

// A speaker that opens its audio device on the first tone, so a game that
// plays none never wakes the sound system. Without a device it stays
// silent, and says nothing about it.
std::unique_ptr<Speaker> makeSdlSpeaker();
