// Random games recorded on the headless host and played back from their
// recordings: every screen the replay presents is the one the game showed,
// in the same order, and the game ends in the same state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "core/failure.h"
#include "core/game.h"
#include "core/save_file.h"
#include "platform/headless/headless_host.h"
#include "platform/replay/recorder.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_host.h"
#include "random_player.h"
#include "title/startup.h"

namespace {

// What a presented screen looks like, closely enough to tell any two apart:
// its text for the failure message, and a hash of every cell and the cursor.
struct Shown {
  std::string text;
  std::size_t hash;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend void PrintTo(const Shown& s, std::ostream* os) { *os << "screen #" << s.hash; }
};

Shown shownOf(const Screen& s) {
  std::string bytes(reinterpret_cast<const char*>(&s.cells), sizeof s.cells);
  bytes += std::to_string(s.cursorRow) + "," + std::to_string(s.cursorColumn) + "," +
           std::to_string(s.cursorVisible) + "," + std::to_string(s.graphicsMode);
  return {screenText(s), std::hash<std::string>{}(bytes)};
}

// Every game starts in an empty directory: the save file is part of what
// a replay must find as it was.
class FreshDirectory {
 public:
  explicit FreshDirectory(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() / ("valtakoura-replay-" + std::to_string(::getpid()) + "-" + name);
    reset();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~FreshDirectory() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  void reset() {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

 private:
  std::filesystem::path dir_, old_;
};

struct Outcome {
  std::vector<Shown> screens;
  int status = -1;  // -1: the keys or the recording ran out first
  std::string save;
};

// Runs the game to its end or until the host runs out, noting every screen.
Outcome play(Host& host, HeadlessHost& display) {
  Outcome out;
  display.setPresentCheck([&](const Screen& s) { out.screens.push_back(shownOf(s)); });
  Game game(host);
  try {
    out.status = runProgram(game, "NOFOTO");
  } catch (const ScriptExhausted&) {
  } catch (const ReplayEnded&) {
  }
  out.save = saveFileText(game.state);
  return out;
}

TEST(ReplayTest, RandomGamesReplayScreenForScreen) {
  FreshDirectory dir("random");
  int ended = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    dir.reset();
    std::ostringstream file;
    Outcome recorded;
    {
      HeadlessHost display(3600.0 * seed);
      RandomPlayer player(seed * 7919, 3000);
      // The time of day moves on with every key, so the dice differ
      // from week to week as they do for a player.
      double clock = 3600.0 * seed;
      display.setKeySource([&] {
        clock += 0.37;
        display.setTimeOfDay(clock);
        return player.next();
      });
      Recorder recorder(display, file, "fi", "NOFOTO", {});
      recorded = play(recorder, display);
    }
    if (recorded.status >= 0) ++ended;

    dir.reset();
    const recording::Parsed parsed = recording::parse(file.str());
    ASSERT_FALSE(parsed.error) << "line " << parsed.error->line << ": " << parsed.error->message;
    EXPECT_EQ(parsed.recording.arguments, "NOFOTO");
    // Nothing of the first game is left for the replay to read.
    HeadlessHost display(0.0);
    ReplayHost replay(display, parsed.recording, {.speed = 0, .watchKeys = false, .handOver = false});
    const Outcome replayed = play(replay, display);

    EXPECT_EQ(replay.outOfStepLine(), 0) << replay.outOfStepReason();
    EXPECT_EQ(replayed.status, recorded.status);
    EXPECT_EQ(replayed.save, recorded.save);
    ASSERT_EQ(replayed.screens.size(), recorded.screens.size());
    for (std::size_t i = 0; i < recorded.screens.size(); ++i)
      ASSERT_EQ(replayed.screens[i], recorded.screens[i]) << "screen " << i << " of " << recorded.screens.size()
                                                         << "\nrecorded:\n"
                                                         << recorded.screens[i].text << "replayed:\n"
                                                         << replayed.screens[i].text;
  }
  // Some games must reach one of the game's own ends, not only run out.
  EXPECT_GT(ended, 0);
}

}  // namespace
