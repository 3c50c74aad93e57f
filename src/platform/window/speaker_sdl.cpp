/*
 * Plays square-wave tones through an SDL audio device that the first tone opens. Starting or
 * stopping a tone only changes the shared pitch, position and frames left, under the device lock;
 * SDL's audio thread turns them into samples and counts the frames down. A new tone replaces the
 * one sounding, and the caller never waits for its end.
 */
#include "platform/window/speaker_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/sound/speaker_wav.h"

#ifdef VALTAKOURA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

constexpr int kRate = 44100;
// About 12 ms a buffer: a new tone starts that soon after it is asked for.
constexpr Uint16 kBufferFrames = 512;

#ifdef VALTAKOURA_HAVE_ALSA
// SDL's ALSA back end would report a missing card on stderr.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

class SdlSpeaker : public Speaker {
 public:
  // Closing the device first ends the callbacks, which hold a plain pointer to this object.
  ~SdlSpeaker() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void play(double hz, double seconds) override {
    if (!open()) return;
    SDL_LockAudioDevice(device_);
    hz_ = hz;
    // Half a second gives 22050 frames; a negative length becomes 0, which is silence.
    framesLeft_ = std::max(0L, std::lround(seconds * kRate));
    position_ = 0;
    SDL_UnlockAudioDevice(device_);
    // SDL opens a device paused, so the first tone needs this to be heard.
    SDL_PauseAudioDevice(device_, 0);
  }

  void stop() override {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    framesLeft_ = 0;
    SDL_UnlockAudioDevice(device_);
  }

 private:
  bool open() {
    if (device_ != 0) return true;
    if (failed_) return false;
    // Set before the attempts, so an early return leaves it set and later tones do not try again.
    failed_ = true;
#ifdef VALTAKOURA_HAVE_ALSA
    snd_lib_error_set_handler(quietAlsa);
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &SdlSpeaker::fill;
    want.userdata = this;
    // No changes allowed: SDL converts to what the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return false;
    failed_ = false;
    return true;
  }

  // On SDL's audio thread, with the device locked.
  static void fill(void* self, Uint8* stream, int length) {
    auto& s = *static_cast<SdlSpeaker*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const long frames = length / static_cast<int>(sizeof(std::int16_t));
    // With 100 frames left and a 512-frame buffer, 100 carry the tone and 412 are zero.
    const long sounding = std::min(frames, s.framesLeft_);
    for (long i = 0; i < sounding; ++i) out[i] = squareSample(s.hz_, s.position_ + static_cast<std::size_t>(i), kRate);
    std::fill(out + sounding, out + frames, std::int16_t{0});
    s.framesLeft_ -= sounding;
    // Kept for the next buffer, so the wave continues where this one ended.
    s.position_ += static_cast<std::size_t>(sounding);
  }

  SDL_AudioDeviceID device_ = 0;
  bool audioStarted_ = false;
  bool failed_ = false;
  double hz_ = 0;
  long framesLeft_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<Speaker> makeSdlSpeaker() { return std::make_unique<SdlSpeaker>(); }
