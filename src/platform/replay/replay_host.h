// The player of a recording: a host that gives the game what the recording
// holds (keys, waits that ran out, clock readings) in order and shows the
// screens on another host. When the recording ends, or the watcher takes
// over, that host's own keys and clocks are passed on instead.
#pragma once

#include <exception>
#include <string>

#include "core/host.h"
#include "core/save_file.h"
#include "platform/replay/recording.h"

struct ReplayOptions {
  // Recorded waits are divided by this; 0 does not wait at all.
  double speed = 1;
  // The shown host's keys pause the replay (a second key goes on), "+"
  // doubles its pace and Esc hands the game to the player. Off where
  // nobody is watching.
  bool watchKeys = true;
  // At the end the player takes over; otherwise ReplayEnded is thrown.
  bool handOver = true;
};

// The recording ran out (or left the game's path) where nobody takes over.
class ReplayEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "the recording ended"; }
};

class ReplayHost : public Host {
 public:
  ReplayHost(Host& shown, recording::Recording recording, ReplayOptions options);

  void present(const Screen& screen) override { shown_.present(screen); }
  std::string readKey(int timeoutMs) override;
  double timeOfDay() override;
  double monotonicSeconds() override;
  void sleepFor(double seconds) override;
  Speaker& speaker() override { return shown_.speaker(); }
  void watchSize(SizeListener listener) override { shown_.watchSize(std::move(listener)); }
  void offerKeys(const KeyOffer& offer) override { shown_.offerKeys(offer); }
  void markCurrent(CellSpan cells) override { shown_.markCurrent(cells); }

  // The watcher's key that doubles the pace, up to kFastest times the
  // recorded one.
  static constexpr std::string_view kFasterKey = "+";
  static constexpr double kFastest = 64;

  bool replaying() const { return !handedOver_; }
  // Events given to the game so far.
  std::size_t eventsUsed() const { return next_; }
  // Where the game asked for something other than what the recording holds
  // next: the line and what was asked; 0 while the two agree.
  int outOfStepLine() const { return outOfStepLine_; }
  // The game has ended: events still left in the recording put it out of
  // step there (the game took another way, most often a different save).
  void gameEnded();
  const std::string& outOfStepReason() const { return outOfStepReason_; }

 private:
  // The next event of one of these kinds, or nullptr when the replay is
  // over (the recording ended, went out of step or was taken over).
  const recording::Event* take(recording::Event::Kind kind, std::string_view asked);
  void handOver();
  // Steps over size changes; false when no event is left.
  bool skipSizes();
  // Waits until the recorded time t is due at the chosen speed, watching
  // the shown host's keys.
  void pace(double t);
  // Tells the title and the shown host how the replay stands.
  void show(ReplayState state);

  Host& shown_;
  recording::Recording recording_;
  ReplayOptions options_;
  std::size_t next_ = 0;
  bool handedOver_ = false;
  double now_ = 0;         // the recorded time reached
  double lastMono_ = 0;    // the steady clock last given to the game
  double realStart_ = 0;   // the shown host's steady clock at time 0
  double monoOffset_ = 0;  // after the hand-over: shown clock - given clock
  int outOfStepLine_ = 0;
  std::string outOfStepReason_;
};

// The save a replay works on: a copy of the one the recorded game found,
// so that while the recording plays the player's file is never read or
// written. Once the player takes over the game is theirs, and it saves
// where any game does; but the save there is of another game, so the
// first save keeps it as the backup, unless the player has loaded it since.
// It is the slot of every save while it lives.
class ReplaySaves : public SaveSlot {
 public:
  ReplaySaves(const ReplayHost& replay, const recording::StartSave& found)
      : replay_(replay), kept_(recording::slotHolding(found)) {
    useSaveSlot(this);
  }
  ~ReplaySaves() override { useSaveSlot(nullptr); }
  ReplaySaves(const ReplaySaves&) = delete;
  ReplaySaves& operator=(const ReplaySaves&) = delete;

  bool occupied() override { return slot().occupied(); }
  std::string read() override;
  void write(const std::string& text, OldSave old) override;
  bool holdsAnotherGame() override { return !replay_.replaying() && !playersOwn_ && playerSaveFile().occupied(); }

 private:
  SaveSlot& slot() { return replay_.replaying() ? static_cast<SaveSlot&>(kept_) : playerSaveFile(); }

  const ReplayHost& replay_;
  SaveInMemory kept_;
  // The player's save has been loaded or kept since the hand-over.
  bool playersOwn_ = false;
};
