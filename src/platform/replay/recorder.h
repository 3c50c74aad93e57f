// The recorder: a host that wraps any other and writes down what the game
// takes from it (keys with their times, waits that ran out, readings of
// both clocks, size changes), one line an event, flushed as it goes so that
// a crash or a kill keeps everything up to the last key.
#pragma once

#include <ostream>
#include <string_view>

#include "core/host.h"
#include "platform/replay/recording.h"

class Recorder : public Host {
 public:
  // Writes the header and the save the game starts with at once; times
  // count from now.
  Recorder(Host& inner, std::ostream& out, std::string_view language, std::string_view arguments,
           const recording::StartSave& save);

  void present(const Screen& screen) override { inner_.present(screen); }
  std::string readKey(int timeoutMs) override;
  double timeOfDay() override;
  // Counted from the start, so that the recording holds exactly the value
  // the game was given.
  double monotonicSeconds() override;
  void sleepFor(double seconds) override { inner_.sleepFor(seconds); }
  Speaker& speaker() override { return inner_.speaker(); }
  void watchSize(SizeListener listener) override { listener_ = std::move(listener); }
  void setTitle(std::string_view title) override { inner_.setTitle(title); }
  void markCurrent(CellSpan cells) override { inner_.markCurrent(cells); }
  void showReplayState(ReplayState state, double speed) override { inner_.showReplayState(state, speed); }

 private:
  double sinceStart() { return inner_.monotonicSeconds() - start_; }
  void write(const std::string& line);

  Host& inner_;
  std::ostream& out_;
  double start_;
  SizeListener listener_;
};
