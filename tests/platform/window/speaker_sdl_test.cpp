// The victory tune through SDL audio, written by SDL's disk driver to a
// file and measured there: what a sound card would have been sent.
#include "platform/window/speaker_sdl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "core/game.h"
#include "military/victory.h"
#include "platform/headless/headless_host.h"
#include "platform/system/clock.h"
#include "victory_tune.h"

namespace {

constexpr int kRate = 44100;

// Scripted keys, but the real clock and SDL's speaker: the console times
// its tones against it, as it does in the window.
class RealTimeHost : public HeadlessHost {
 public:
  double monotonicSeconds() override { return monotonicNow(); }
  void sleepFor(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  Speaker& speaker() override { return *sdl; }
  std::unique_ptr<Speaker> sdl = makeSdlSpeaker();
};

struct Tone {
  double hz;
  double seconds;
};

// The tones of a square wave: runs of sign changes at a steady spacing.
// A spacing that moves by more than two samples, or a silence, starts the
// next tone.
std::vector<Tone> tonesIn(const std::vector<std::int16_t>& s) {
  std::vector<std::size_t> changes;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != 0 && s[i - 1] != 0 && (s[i] < 0) != (s[i - 1] < 0)) changes.push_back(i);
    else if ((s[i] == 0) != (s[i - 1] == 0)) changes.push_back(i);  // into or out of silence
  std::vector<Tone> tones;
  std::size_t first = 0;
  const auto close = [&](std::size_t last) {
    const std::size_t halves = last - first;
    if (halves >= 8) {
      const double span = static_cast<double>(changes[last] - changes[first]);
      const double half = span / static_cast<double>(halves);
      tones.push_back({kRate / (2 * half), (span + half) / kRate});
    }
  };
  for (std::size_t i = first + 1; i < changes.size(); ++i) {
    const double gap = static_cast<double>(changes[i] - changes[i - 1]);
    const bool silent = s[changes[i - 1]] == 0;
    const double usual = i - first >= 2 ? static_cast<double>(changes[i - 1] - changes[first]) / static_cast<double>(i - 1 - first) : gap;
    if (silent || std::abs(gap - usual) > 2) {
      close(i - 1);
      first = silent ? i : i - 1;
      if (silent) continue;
    }
  }
  if (!changes.empty()) close(changes.size() - 1);
  return tones;
}

TEST(SdlSpeaker, VictoryTuneAsTheDiskDriverWritesIt) {
  // Of this process alone: other checkouts run the same test meanwhile.
  const std::string file = ::testing::TempDir() + "valtakoura_tune_" + std::to_string(getpid()) + ".raw";
  std::remove(file.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "", 1);
  {
    RealTimeHost host;
    Game game(host);
    initialiseGameState(game.state);
    host.type("x");
    try {
      victoryScreen(game);
    } catch (const ProgramEnd&) {
    } catch (const ScriptExhausted&) {
    }
    // The last tone sounds on after the screen has gone.
    host.sleepFor(1.2);
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) | (bytes[2 * i + 1] << 8));

  const auto tune = victoryTune();
  const std::vector<Tone> heard = tonesIn(samples);
  ASSERT_EQ(heard.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(heard[i].hz, tune[i].hz, 0.3) << i;
    // One audio buffer early or late at either end.
    EXPECT_NEAR(heard[i].seconds, tune[i].seconds, 0.03) << i;
  }
  std::remove(file.c_str());
}

TEST(SdlSpeaker, NoDeviceIsSilentAndQuiet) {
  // A driver that is not there, and whatever SDL finds on this machine
  // (in CI: no sound card at all). Neither may fail or say anything.
  for (const char* driver : {"no_such_driver", ""}) {
    if (*driver) setenv("SDL_AUDIODRIVER", driver, 1);
    else unsetenv("SDL_AUDIODRIVER");
    ::testing::internal::CaptureStderr();
    {
      auto speaker = makeSdlSpeaker();
      speaker->play(440, 0.002);
      speaker->stop();
      speaker->play(880, 0.002);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "SDL_AUDIODRIVER=" << driver;
  }
}

}  // namespace
