/*
 * Plays square-wave tones on an ALSA device from a thread of its own. play() and stop() only
 * change shared fields under the mutex and wake that thread, so the caller never waits for the
 * card. The thread writes one slice at a time with the mutex released, and counts it as played
 * only if no newer call came meanwhile.
 */
#include "platform/sound/speaker_alsa.h"

#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/speaker.h"
#include "platform/sound/speaker_wav.h"
#include "platform/system/modules.h"

namespace {

constexpr int kRate = 44100;
// Written in slices this long, so a new tone or a stop cuts in quickly.
constexpr int kSliceFrames = kRate / 100;
// The buffer asked of ALSA: 50 ms is 2205 frames, five slices of 441.
constexpr unsigned kLatencyMicroseconds = 50000;

// ALSA reports its troubles on stderr, which is the player's screen.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker : public Speaker {
 public:
  explicit AlsaSpeaker(snd_pcm_t* pcm) : pcm_(pcm), thread_([this] { run(); }) {}

  ~AlsaSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    // The thread may still be inside a write, so the device is closed only after it has ended.
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  void play(double hz, double seconds) override {
    {
      std::lock_guard lock(mutex_);
      hz_ = hz;
      framesLeft_ = static_cast<long>(seconds * kRate);
      position_ = 0;
      // Tells run() that the slice it is writing belongs to an earlier request, even when the new
      // tone has the same pitch and length.
      ++generation_;
    }
    wake_.notify_all();
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      framesLeft_ = 0;
      ++generation_;
      dropPending_ = true;
    }
    wake_.notify_all();
  }

 private:
  void run() {
    std::vector<std::int16_t> slice(kSliceFrames);
    std::unique_lock lock(mutex_);
    for (;;) {
      // dropPending_ must wake the thread too: stop() leaves framesLeft_ at 0.
      wake_.wait(lock, [this] { return quit_ || framesLeft_ > 0 || dropPending_; });
      if (quit_) return;
      if (dropPending_) {
        dropPending_ = false;
        lock.unlock();
        snd_pcm_drop(pcm_);
        // A dropped PCM takes no more frames until it is prepared again.
        snd_pcm_prepare(pcm_);
        lock.lock();
        // Back to the wait, since quit_ or a new tone may have been set while the mutex was free.
        continue;
      }
      const long frames = std::min<long>(framesLeft_, kSliceFrames);
      // Counting from the tone's start keeps the wave unbroken from one slice to the next.
      for (long i = 0; i < frames; ++i) slice[static_cast<std::size_t>(i)] = squareSample(hz_, position_ + i, kRate);
      const unsigned long generation = generation_;
      lock.unlock();
      write(slice.data(), frames);
      lock.lock();
      // play() or stop() in the meantime started over.
      if (generation == generation_) {
        framesLeft_ -= frames;
        position_ += static_cast<std::size_t>(frames);
      }
    }
  }

  void write(const std::int16_t* data, long frames) {
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
      // A successful recovery, as after an underrun, gives 0, so the loop tries the same frames
      // again.
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) return;  // the device is gone: this slice stays silent
      data += n;
      frames -= n;
    }
  }

  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool dropPending_ = false;
  double hz_ = 0;
  long framesLeft_ = 0;
  std::size_t position_ = 0;
  unsigned long generation_ = 0;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace

std::unique_ptr<Speaker> makeAlsaSpeaker() {
  snd_lib_error_set_handler(quietAlsa);
  snd_pcm_t* pcm = nullptr;
  // Mode 0 opens the device blocking: writes wait for room in the buffer, which paces the thread.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyMicroseconds) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(pcm);
}

// The module's entry points.
VALTAKOURA_EXPORT_MODULE_VERSION

extern "C" __attribute__((visibility("default"))) Speaker* valtakoura_alsa_speaker() {
  return makeAlsaSpeaker().release();
}
