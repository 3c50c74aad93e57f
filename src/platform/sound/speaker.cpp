// No sound device: tones pass in silence. The console keeps their timing.
#include "platform/sound/speaker.h"

#ifdef VALTAKOURA_HAVE_ALSA
#include "platform/sound/speaker_alsa.h"
#endif

namespace {

class SilentSpeaker : public Speaker {
 public:
  void play(double, double) override {}
  void stop() override {}
};

}  // namespace

std::unique_ptr<Speaker> makeSpeaker() {
#ifdef VALTAKOURA_HAVE_ALSA
  // The sound card when there is one; silence otherwise.
  if (auto alsa = makeAlsaSpeaker()) return alsa;
#endif
  return std::make_unique<SilentSpeaker>();
}
