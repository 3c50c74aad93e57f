// A speaker that keeps every tone's samples at its start time, to be
// written out as a WAV file. Lets tests hear the tunes without a sound device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host.h"

// The square wave every speaker plays: sample i after the tone began.
std::int16_t squareSample(double hz, std::size_t i, int sampleRate);

class WavSpeaker : public Speaker {
 public:
  // clock: the host's monotonic seconds, which tell when a tone starts.
  explicit WavSpeaker(std::function<double()> clock, int sampleRate = 44100);

  void play(double hz, double seconds) override;
  void stop() override;

  // Mono 16-bit samples from clock 0 on; silence between tones.
  const std::vector<std::int16_t>& samples() const { return samples_; }
  int sampleRate() const { return rate_; }
  // Writes the samples as a PCM WAV file; false when it cannot.
  bool save(const std::string& path) const;

 private:
  std::size_t sampleAt(double seconds) const;
  std::function<double()> clock_;
  int rate_;
  std::vector<std::int16_t> samples_;
};
