// A host without a display, for tests: keys come from a script, the clock
// is fixed, the screen is kept as the console last showed it, and tones
// are logged with their start times instead of played.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/host.h"

// The key script ran out while the game still waited for a key: the screen
// under test did not return where it should have.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

struct LoggedTone {
  double startsAt;
  double hz;
  double seconds;
};

class ToneLog : public Speaker {
 public:
  explicit ToneLog(const double& clock) : clock_(clock) {}
  void play(double hz, double seconds) override { tones.push_back({clock_, hz, seconds}); }
  void stop() override { ++stops; }
  std::vector<LoggedTone> tones;
  int stops = 0;

 private:
  const double& clock_;
};

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(double timeOfDay = 43200.0) : timeOfDay_(timeOfDay) {}

  // Queues keys. Plain texts are typed character by character (UTF-8 is
  // turned into code page 437); use key:: constants for arrows and such.
  void type(std::string_view utf8Text);
  void press(std::string_view key);
  // A whole typed answer followed by Enter.
  void answer(std::string_view utf8Text) {
    type(utf8Text);
    press("\r");
  }
  std::size_t keysLeft() const { return keys_.size(); }
  // Asked for a key whenever the script is empty; an empty result ends the
  // script as usual.
  void setKeySource(std::function<std::string()> source) { keySource_ = std::move(source); }
  // Called with every screen the console presents.
  void setPresentCheck(std::function<void(const Screen&)> check) { presentCheck_ = std::move(check); }

  void setTimeOfDay(double t) { timeOfDay_ = t; }

  void present(const Screen& screen) override;
  std::string readKey(int timeoutMs) override;
  double timeOfDay() override { return timeOfDay_; }
  double monotonicSeconds() override { return now_; }
  void sleepFor(double seconds) override { now_ += seconds; }
  Speaker& speaker() override { return speaker_; }
  void markCurrent(CellSpan cells) override { current_ = cells; }

  void offerKeys(const KeyOffer& offer) override { offered_ = offer; }

  const Screen& shown() const { return shown_; }
  // What the last key wait was told to offer.
  const KeyOffer& offered() const { return offered_; }
  // The highlighted menu row last named, as a screen reader hears of it.
  CellSpan current() const { return current_; }
  int presents() const { return presents_; }
  ToneLog& toneLog() { return speaker_; }

  // Polls that found no key and waited no time, in a row, before the host
  // decides that the game would wait for ever.
  static constexpr int kIdlePollLimit = 200000;

 private:
  std::deque<std::string> keys_;
  double timeOfDay_;
  double now_ = 0;
  Screen shown_;
  KeyOffer offered_;
  CellSpan current_;
  int presents_ = 0;
  int idlePolls_ = 0;
  std::function<std::string()> keySource_;
  std::function<void(const Screen&)> presentCheck_;
  ToneLog speaker_{now_};
};
