#include "platform/replay/replay_host.h"

#include <algorithm>
#include <cmath>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/translation.h"

using recording::Event;

namespace {
// The watcher sees in the title that the game is a replay, and whether it
// stands paused; the game's name alone once it is the player's.
std::string replayTitle(std::string_view state) { return std::string(kGameTitle) + " — " + cp437::toUtf8(state); }
}  // namespace

ReplayHost::ReplayHost(Host& shown, recording::Recording recording, ReplayOptions options)
    : shown_(shown), recording_(std::move(recording)), options_(options), realStart_(shown.monotonicSeconds()) {
  show(ReplayState::Playing);
}

void ReplayHost::show(ReplayState state) {
  switch (state) {
    case ReplayState::Playing:
      // TRANSLATORS: after the game's name in the title while a recording plays.
      shown_.setTitle(replayTitle(TR("toistetaan")));
      break;
    case ReplayState::Paused:
      // TRANSLATORS: after the game's name in the title while a replay is paused.
      shown_.setTitle(replayTitle(TR("tauolla")));
      break;
    case ReplayState::Over:
      shown_.setTitle(kGameTitle);
      break;
  }
  shown_.showReplayState(state, options_.speed);
}

void ReplayHost::handOver() {
  if (handedOver_) return;
  handedOver_ = true;
  show(ReplayState::Over);
  monoOffset_ = shown_.monotonicSeconds() - lastMono_;
  if (!options_.handOver) throw ReplayEnded();
}

const Event* ReplayHost::take(Event::Kind kind, std::string_view asked) {
  if (handedOver_) return nullptr;
  if (!skipSizes()) {
    handOver();
    return nullptr;
  }
  const Event& e = recording_.events[next_];
  const bool keyWait = kind == Event::Kind::Key;
  if (keyWait ? (e.kind != Event::Kind::Key && e.kind != Event::Kind::Timeout) : e.kind != kind) {
    outOfStepLine_ = e.line;
    outOfStepReason_ = "the game " + std::string(asked) + " where the recording has something else";
    handOver();
    return nullptr;
  }
  if (e.kind != Event::Kind::Clock) {
    pace(e.time);
    if (handedOver_) return nullptr;
    now_ = std::max(now_, e.time);
  }
  ++next_;
  return &e;
}

bool ReplayHost::skipSizes() {
  // Size changes only tell what the player's window did.
  while (next_ < recording_.events.size() && recording_.events[next_].kind == Event::Kind::Size) ++next_;
  return next_ < recording_.events.size();
}

void ReplayHost::gameEnded() {
  if (handedOver_ || !skipSizes()) return;
  outOfStepLine_ = recording_.events[next_].line;
  outOfStepReason_ = "the game ended where the recording goes on";
}

std::string ReplayHost::readKey(int timeoutMs) {
  if (const Event* e = take(Event::Kind::Key, "waited for a key")) return e->kind == Event::Kind::Key ? e->key : "";
  return shown_.readKey(timeoutMs);
}

double ReplayHost::timeOfDay() {
  if (const Event* e = take(Event::Kind::Clock, "read the time of day")) return e->clock;
  return shown_.timeOfDay();
}

double ReplayHost::monotonicSeconds() {
  // Recordings made before the picture's colour shift read the clock have
  // none of its readings: the replay's own time, moved on by the recorded
  // sleeps, stands in for them.
  if (!handedOver_ && skipSizes() && recording_.events[next_].kind != Event::Kind::Mono) return now_;
  if (const Event* e = take(Event::Kind::Mono, "read the steady clock")) return lastMono_ = e->time;
  // Taken over: the shown host's clock, going on from the recorded one.
  return shown_.monotonicSeconds() - monoOffset_;
}

void ReplayHost::sleepFor(double seconds) {
  if (handedOver_) {
    shown_.sleepFor(seconds);
    return;
  }
  if (seconds > 0) now_ += seconds;
  pace(now_);
}

void ReplayHost::pace(double t) {
  if (options_.speed <= 0 && !options_.watchKeys) return;
  for (;;) {
    double left = 0;
    if (options_.speed > 0) left = realStart_ + t / options_.speed - shown_.monotonicSeconds();
    if (!options_.watchKeys) {
      shown_.sleepFor(left);
      return;
    }
    // In steps of at most an hour: a hand-edited time may lie years ahead,
    // past what a wait in milliseconds can hold.
    const std::string k = shown_.readKey(left > 0 ? static_cast<int>(std::ceil(std::min(left, 3600.0) * 1000)) : 0);
    if (k.empty()) {
      if (left <= 0.0005) return;
      continue;
    }
    if (k == key::Esc) {
      handOver();
      return;
    }
    if (k == kFasterKey) {
      // From the point reached, which stays where it is.
      if (options_.speed > 0 && options_.speed < kFastest) {
        const double now = shown_.monotonicSeconds();
        const double reached = (now - realStart_) * options_.speed;
        options_.speed = std::min(options_.speed * 2, kFastest);
        realStart_ = now - reached / options_.speed;
        shown_.showReplayState(ReplayState::Playing, options_.speed);
      }
      continue;
    }
    // Paused until the next key; the pause does not count as recorded time.
    show(ReplayState::Paused);
    const double pausedAt = shown_.monotonicSeconds();
    std::string again;
    while (again.empty()) again = shown_.readKey(-1);
    realStart_ += shown_.monotonicSeconds() - pausedAt;
    if (again == key::Esc) {
      handOver();
      return;
    }
    show(ReplayState::Playing);
  }
}

std::string ReplaySaves::read() {
  std::string text = slot().read();
  if (!replay_.replaying()) playersOwn_ = true;
  return text;
}

void ReplaySaves::write(const std::string& text, OldSave old) {
  if (holdsAnotherGame()) old = OldSave::KeptAsBackup;
  slot().write(text, old);
  if (!replay_.replaying()) playersOwn_ = true;
}
