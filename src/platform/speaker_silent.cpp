// No sound device: tones pass in silence. The console keeps their timing.
#include "platform/speaker.h"

namespace {

class SilentSpeaker : public Speaker {
 public:
  void play(double, double) override {}
  void stop() override {}
};

}  // namespace

std::unique_ptr<Speaker> makeSpeaker() { return std::make_unique<SilentSpeaker>(); }
