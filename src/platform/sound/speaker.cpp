#include "platform/sound/speaker.h"

#include "platform/system/modules.h"

namespace {

// No sound device: tones pass in silence. The console keeps their timing.
class SilentSpeaker : public Speaker {
 public:
  void play(double, double) override {}
  void stop() override {}
};

// The sound card, looked for at the first tone and kept; silence when
// there is none.
class SpeakerAtFirstTone : public Speaker {
 public:
  void play(double hz, double seconds) override { card().play(hz, seconds); }
  void stop() override {
    if (card_) card_->stop();
  }

 private:
  Speaker& card() {
    if (!card_) {
      using Open = Speaker* (*)();
      const auto open = moduleEntry<Open>("alsa", VALTAKOURA_ALSA_SPEAKER_SYMBOL, "the game played without sound");
      Speaker* alsa = open != nullptr ? open() : nullptr;
      card_.reset(alsa != nullptr ? alsa : new SilentSpeaker);
    }
    return *card_;
  }

  std::unique_ptr<Speaker> card_;
};

}  // namespace

std::unique_ptr<Speaker> makeSpeaker() { return std::make_unique<SpeakerAtFirstTone>(); }
