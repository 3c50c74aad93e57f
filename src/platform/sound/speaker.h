// The speaker a real run plays tones on.
#pragma once

#include <memory>

#include "core/host.h"

// The best speaker this build has.
std::unique_ptr<Speaker> makeSpeaker();
