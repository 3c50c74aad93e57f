/*
 * Renders tones into one growing sample buffer instead of a device, and writes it out as a WAV
 * file. The clock decides where in the buffer each tone starts or is cut off, so the buffer is a
 * timeline counted from clock 0.
 */
#include "platform/sound/speaker_wav.h"

#include <cmath>
#include <fstream>

namespace {

constexpr std::int16_t kAmplitude = 8000;

// Low byte first, as WAV wants, whatever the machine's own byte order.
void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::int16_t squareSample(double hz, std::size_t i, int sampleRate) {
  // The fraction of the current period: 441 Hz at 44100 gives periods of 100 samples, the first 50
  // high and the next 50 low.
  const double phase = std::fmod(static_cast<double>(i) * hz / sampleRate, 1.0);
  return phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
}

WavSpeaker::WavSpeaker(std::function<double()> clock, int sampleRate) : clock_(std::move(clock)), rate_(sampleRate) {}

std::size_t WavSpeaker::sampleAt(double seconds) const {
  return seconds > 0 ? static_cast<std::size_t>(std::llround(seconds * rate_)) : 0;
}

void WavSpeaker::play(double hz, double seconds) {
  const std::size_t start = sampleAt(clock_());
  // A tone still sounding is cut off where the new one begins.
  samples_.resize(start, 0);
  const std::size_t count = sampleAt(seconds);
  samples_.reserve(start + count);
  for (std::size_t i = 0; i < count; ++i) samples_.push_back(squareSample(hz, i, rate_));
}

void WavSpeaker::stop() {
  const std::size_t now = sampleAt(clock_());
  // Only ever shortens: after a tone has run out, the silence is filled in by the next play().
  if (samples_.size() > now) samples_.resize(now);
}

bool WavSpeaker::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  out.write("RIFF", 4);
  // The size of all that follows this field: 36 bytes of header, then the samples.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, static_cast<std::uint32_t>(rate_));
  put32(out, static_cast<std::uint32_t>(rate_ * 2));
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (std::int16_t s : samples_) put16(out, static_cast<std::uint16_t>(s));
  return static_cast<bool>(out);
}
