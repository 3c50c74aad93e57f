// Whole games driven by random keys and random typed answers: the game must
// never crash or hang, end only through its own ways out, keep row 25
// untouched and keep the save file whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/console.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/save_file.h"
#include "platform/headless/headless_host.h"
#include "random_player.h"
#include "title/startup.h"

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class RandomPlayTest : public ::testing::TestWithParam<unsigned> {
 protected:
  RandomPlayTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("valtakoura-play-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~RandomPlayTest() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_P(RandomPlayTest, GamesEndOnlyTheirOwnWaysAndKeepTheSaveWhole) {
  const unsigned seed = GetParam();
  int totalKeys = 0, ended = 0;
  for (int run = 0; run < 50 && totalKeys < 160000; ++run) {
    HeadlessHost host(3600.0 * ((seed * 7 + run) % 24) + 0.01 * run);
    RandomPlayer player(seed * 1000 + run, 4000);
    int keys = 0;
    host.setKeySource([&] {
      ++keys;
      return player.next();
    });
    bool row25Written = false;
    host.setPresentCheck([&](const Screen& screen) {
      for (int c = 1; c <= kCols; ++c)
        if (!(screen.at(25, c) == Cell{})) row25Written = true;
    });
    Game game(host);
    const std::string before = std::filesystem::exists("save1.tlk") ? readFile("save1.tlk") : "";
    int status = -1;
    try {
      status = runProgram(game, "NOFOTO");
      ++ended;
    } catch (const ScriptExhausted&) {
    }
    totalKeys += keys;
    EXPECT_FALSE(row25Written) << "run " << run;
    if (status != -1) {
      EXPECT_TRUE(status == 0 || status == 1) << "run " << run << " ended with " << status;
    }
    // The save is the old one or a complete new one.
    if (std::filesystem::exists("save1.tlk")) {
      const std::string now = readFile("save1.tlk");
      if (now != before) {
        // Whatever the game wrote loads again, to the very same state.
        GameState s;
        initialiseGameState(s);
        EXPECT_NO_THROW(readSaveFileText(s, now)) << "run " << run << ":\n" << now;
        EXPECT_EQ(saveFileText(s), now) << "run " << run;
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_EQ(entry.path().filename(), "save1.tlk") << "run " << run << " left a temporary file";
    // Wherever the game stood when it ended, a save of it loads again to
    // the very same state: no value the game reaches is refused.
    const std::string saved = saveFileText(game.state);
    GameState reloaded;
    initialiseGameState(reloaded);
    EXPECT_NO_THROW(readSaveFileText(reloaded, saved)) << "run " << run << ":\n" << saved;
    EXPECT_EQ(saveFileText(reloaded), saved) << "run " << run;
  }
  RecordProperty("keys", totalKeys);
  RecordProperty("ended", ended);
}

// VALTAKOURA_PLAY_SEEDS=N plays N seeds instead of six, for a longer soak.
unsigned playSeeds() {
  const char* text = std::getenv("VALTAKOURA_PLAY_SEEDS");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? static_cast<unsigned>(n) : 6u;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlayTest, ::testing::Range(1u, 1u + playSeeds()));

}  // namespace
