/*
 * Plays tones into a speaker that turns them into 16-bit samples and checks the result by
 * measuring it: the pitch from the sign changes of the wave, the timing from the sample count. The
 * speaker is handed a clock as a function. The tests move that clock by hand, or let the headless
 * host's waits move it when the whole victory tune is played. The saved file is read back byte by
 * byte.
 */
#include "platform/sound/speaker_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "military/victory.h"
#include "screen_test.h"
#include "victory_tune.h"

namespace {

constexpr int kRate = 44100;

// The frequency of a square wave between two samples, from the first and
// last of its sign changes (two to a period).
double measuredHz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  std::vector<std::size_t> changes;
  for (std::size_t i = from + 1; i < to && i < s.size(); ++i)
    if ((s[i] < 0) != (s[i - 1] < 0)) changes.push_back(i);
  // Fewer than three changes make no whole period, and a single one would divide by zero seconds.
  // Five changes over 441 samples, 0.01 s, give 4 / 2 / 0.01 = 200 Hz.
  if (changes.size() < 3) return 0;
  const double seconds = static_cast<double>(changes.back() - changes.front()) / kRate;
  return (changes.size() - 1) / 2.0 / seconds;
}

TEST(WavSpeaker, TonesAtTheirStartTimesWithSilenceBetween) {
  double now = 0;
  WavSpeaker wav([&] { return now; }, kRate);
  struct Tone {
    double at, hz, seconds;
  };
  const Tone tones[] = {{0.0, 440, 0.5}, {0.75, 1000, 0.25}, {1.0, 262, 1.0}};
  for (const Tone& t : tones) {
    now = t.at;
    wav.play(t.hz, t.seconds);
  }
  const auto& s = wav.samples();
  // The clock stands at 1.0, but the last tone counts in full, to 2.0 s.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(2.0 * kRate));
  for (const Tone& t : tones) {
    const auto from = static_cast<std::size_t>(t.at * kRate);
    const auto to = static_cast<std::size_t>((t.at + t.seconds) * kRate);
    EXPECT_NEAR(measuredHz(s, from, to), t.hz, 0.5) << t.hz;
  }
  for (std::size_t i = static_cast<std::size_t>(0.5 * kRate); i < static_cast<std::size_t>(0.75 * kRate); ++i)
    ASSERT_EQ(s[i], 0) << "silence at sample " << i;
}

TEST(WavSpeaker, NewToneOrStopCutsTheOneSounding) {
  double now = 0;
  WavSpeaker wav([&] { return now; }, kRate);
  wav.play(500, 1.0);
  now = 0.25;
  wav.play(2000, 1.0);
  now = 0.5;
  wav.stop();
  const auto& s = wav.samples();
  // Each tone asked for a whole second; the cuts at 0.25 and 0.5 leave only half a second of
  // sound.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(0.5 * kRate));
  EXPECT_NEAR(measuredHz(s, 0, kRate / 4), 500, 1);
  EXPECT_NEAR(measuredHz(s, kRate / 4, kRate / 2), 2000, 1);
}

TEST(WavSpeaker, SavesAPlayableWavFile) {
  double now = 0;
  WavSpeaker wav([&] { return now; }, kRate);
  wav.play(440, 0.1);
  const std::string path = "speaker_wav_test.wav";
  ASSERT_TRUE(wav.save(path));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // Puts the low byte first, whatever the machine; the unsigned char keeps a byte above 127 from
  // turning negative.
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::size_t n = wav.samples().size();
  ASSERT_EQ(bytes.size(), 44 + 2 * n);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF length leaves out the first 8 bytes of the file: 44 - 8 = 36, then two bytes a
  // sample.
  EXPECT_EQ(u32(4), 36 + 2 * n);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);   // PCM
  EXPECT_EQ(u16(22), 1u);   // mono
  EXPECT_EQ(u32(24), static_cast<unsigned>(kRate));
  EXPECT_EQ(u16(34), 16u);  // bits
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 2 * n);
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), wav.samples()[i]) << i;
}

// The game's headless host with the recording speaker in place of the
// list of tones.
class WavHost : public HeadlessHost {
 public:
  Speaker& speaker() override { return wav; }
  // The clock is the host's own, so the waits of the game place the tones.
  WavSpeaker wav{[this] { return monotonicSeconds(); }, kRate};
};

TEST(WavSpeaker, VictoryTuneThroughTheConsole) {
  WavHost host;
  Game game(host);
  initialiseGameState(game.state);
  host.press("x");
  try {
    // May end by throwing ProgramEnd; the samples are in the host and outlive it.
    victoryScreen(game);
  } catch (const ProgramEnd&) {
  }
  const auto tune = victoryTune();
  const auto& s = host.wav.samples();
  double start = 0;
  double measured6 = 0, measured11 = 0;
  for (std::size_t i = 0; i < tune.size(); ++i) {
    const double seconds = tune[i].seconds;
    const auto from = static_cast<std::size_t>(std::llround(start * kRate));
    const auto to = static_cast<std::size_t>(std::llround((start + seconds) * kRate));
    // Two samples off each end keep a neighbouring tone's edge out of the measure when the
    // rounding differs by one.
    const double m = measuredHz(s, from + 2, to - 2);
    EXPECT_NEAR(m, tune[i].hz, 0.2) << "tone " << i + 1;
    if (i == 5) measured6 = m;
    if (i == 10) measured11 = m;
    start += seconds;
  }
  EXPECT_NEAR(static_cast<double>(s.size()) / kRate, start, 0.001) << "the tones follow one another";
  EXPECT_GT(measured6 - measured11, 0.5) << "1047 Hz and 1046 Hz are told apart";
}

}  // namespace
