/*
 * Tests saving and loading on a real file, from the exact bytes written to the way the whole
 * program behaves when a load or save fails. Some tests call saveGame and readSaveFileText
 * directly; the others start runProgram and reach the load entry with Down and Enter. A load that
 * fails there leads to a question whether to save the game, and host.answer() supplies the reply.
 * Since the save file's name is relative, all of this relies on the fixture having changed the
 * current directory first.
 */
#include "shell/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "screen_test.h"
#include "shell/startup.h"

namespace {

// Each test works in a directory of its own: the save file is always
// save1.tlk in the current directory.
class SaveFileTest : public ScreenTest {
 protected:
  // The process id and the test's name keep runs at the same time apart. Leftovers of an earlier
  // run are removed before the directory is made, and the old directory is noted before it is
  // left.
  SaveFileTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("valtakoura-save-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  // Goes back first, so that the directory being removed is no longer the current one.
  ~SaveFileTest() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::string fileText() {
    // Binary mode keeps the CR LF line ends as they are on disk, which the byte comparison needs.
    std::ifstream in(std::string(kSaveFileName), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void writeFile(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read at once.
    std::ofstream(std::string(kSaveFileName), std::ios::binary) << text;
  }

  std::filesystem::path dir_, old_;
};

// A new game as saved: three lines ended by CR LF, text in quotes, numbers bare. The first line
// begins with countryStatus[1] and the second with budgetShare[1]; \x84 is "ä" in CP437.
const std::string kNewGameSave =
    "14,14,14,14,14,14,14,14,14,14,14,14,14,14,14,10,50,100,750,1000,500,1250,150,250,100,500,750,175,50,300\r\n"
    "20,20,20,20,20,5200000,1,1,1,1,1,1,1000000,1,1,0,1,50,50,0,\"\",\"\",\"\",0,0,\"Kymenlaakson J\x84te Oy\","
    "\"Durivaza\",0,0,0\r\n"
    "0,0,0,4,1,0,0,0,1,0\r\n";

// The save is written under the name with .new first; after a success that file must be gone.
TEST_F(SaveFileTest, NewGameSavesByteForByte) {
  saveGame(state());
  EXPECT_EQ(fileText(), kNewGameSave);
  EXPECT_FALSE(std::filesystem::exists("save1.tlk.new"));
}

TEST_F(SaveFileTest, StoredFieldsComeBackAndTheOthersDoNot) {
  GameState& s = state();
  s.week = 30;
  s.year = 2004;
  s.autoFitnessCamp = 1;
  s.fitnessCampBooked = "on";
  s.buildingProposal = "on";
  s.buildingProposalWeeks = 2;
  s.balance = -123456.75;
  s.population = 5212345.5;
  s.countryArmy[1] = 0.5f;
  s.countryStatus[4] = 4;
  s.soldiers = 12345678901234.0;
  s.economyPct = 7;
  s.satisfactionPct = -3;
  s.trainees = 2.5f;
  s.bigCompanies = 12345678;  // beyond 7 digits: rounded in the file
  saveGame(s);

  GameState loaded;
  // Fields the file does not hold keep what is set here, which is why week comes back as 1 and not
  // 30.
  initialiseGameState(loaded);
  readSaveFileText(loaded, fileText());
  EXPECT_EQ(loaded.week, 1);
  EXPECT_EQ(loaded.year, 2003);
  EXPECT_EQ(loaded.autoFitnessCamp, 0);
  EXPECT_EQ(loaded.economyPct, 0);
  EXPECT_EQ(loaded.buildingProposalWeeks, 0);
  EXPECT_EQ(loaded.fitnessCampBooked, "on");
  EXPECT_EQ(loaded.buildingProposal, "on");
  EXPECT_EQ(loaded.balance, -123456.75);
  EXPECT_EQ(loaded.population, 5212345.5);
  EXPECT_EQ(loaded.countryArmy[1], 0.5f);
  EXPECT_EQ(loaded.countryStatus[4], 4);
  EXPECT_EQ(loaded.soldiers, 12345678901234.0);
  EXPECT_EQ(loaded.satisfactionPct, -3);
  EXPECT_EQ(loaded.trainees, 2.5f);
  // Seven digits are kept: 12345678 is written as 1.234568 times ten to the seventh, which reads
  // back as 12345680.
  EXPECT_EQ(loaded.bigCompanies, 12345680);
  EXPECT_EQ(saveFileText(loaded).substr(0, 200), saveFileText(s).substr(0, 200));
}

TEST_F(SaveFileTest, SavingTwiceKeepsOnlyTheSecondGame) {
  state().balance = 1;
  saveGame(state());
  state().balance = 2;
  saveGame(state());
  GameState loaded;
  readSaveFileText(loaded, fileText());
  EXPECT_EQ(loaded.balance, 2);
}

// Covers an empty file, one cut in half, letters in place of a number, lost quotes, a zero byte,
// an endless number, an unclosed string and a number beyond the range of a double. Each must end
// in RuntimeFailure.
TEST_F(SaveFileTest, DamagedFilesFailWithoutChangingTheFile) {
  const std::string good = kNewGameSave;
  const std::string damaged[] = {
      "",
      good.substr(0, good.size() / 2),
      "x" + good,
      good.substr(0, 3) + "abc" + good.substr(5),
      std::string(good).replace(good.find("\"Durivaza\""), 10, "Durivaza"),
      std::string(good).insert(10, std::string(1, '\0')),
      std::string(200000, '1'),
      "\"unclosed",
      std::string(good).replace(0, 2, "1E999"),
  };
  for (const std::string& text : damaged) {
    writeFile(text);
    GameState s;
    initialiseGameState(s);
    EXPECT_THROW(readSaveFileText(s, fileText()), RuntimeFailure) << text.substr(0, 60);
    EXPECT_EQ(fileText(), text);
  }
}

TEST_F(SaveFileTest, ADirectoryInPlaceOfTheSaveIsRefusedAndLeftAlone) {
  std::filesystem::create_directory("save1.tlk");
  host.press(key::Down);
  host.press(key::Enter);
  // The directory makes the load fail; "e" declines the offer to save, and the program still ends
  // with status 0.
  host.answer("e");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_TRUE(std::filesystem::is_directory("save1.tlk"));
  EXPECT_TRUE(shows(2, 1, "Kiitos kun pelasit."));
}

// No answer is queued, so the run stops at the question and leaves it on the screen to be checked.
TEST_F(SaveFileTest, LoadingWithoutASaveShowsTheTrapBelowTheMenu) {
  host.press(key::Down);
  host.press(key::Enter);  // LATAA PELI
  try {
    runProgram(game, "NOFOTO");
    FAIL() << "the trap did not wait for an answer";
  } catch (const ScriptExhausted&) {
  }
  EXPECT_TRUE(shows(18, 1, "Latasitko pelin jota ei ole?"));
  EXPECT_TRUE(shows(19, 1, "Mikäli et... se on huonompi juttu..."));
  EXPECT_TRUE(shows(20, 1, "Haluatko tallentaa pelisi? (k/e)"));
  EXPECT_TRUE(shows(21, 1, "???"));
}

TEST_F(SaveFileTest, TheTrapSavesOnlyOnSmallK) {
  for (const char* answer : {"K", "e", ""}) {
    host.press(key::Down);
    host.press(key::Enter);
    host.answer(answer);
    // A new game for each answer on the same host, so nothing carries over from the previous
    // round. Capital K and an empty answer both count as no.
    Game fresh(host);
    EXPECT_EQ(runProgram(fresh, "NOFOTO"), 0);
    EXPECT_FALSE(std::filesystem::exists("save1.tlk")) << answer;
    EXPECT_EQ(rowText(fresh.console.screen(), 2).substr(0, 19), "Kiitos kun pelasit.");
  }
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("k");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  // Nothing was loaded, so what "k" saves is the untouched new game.
  EXPECT_EQ(fileText(), kNewGameSave);
}

// The first line is whole, with its first 14 turned into 7, but the second stops after 30,40.
// Values read before the failure stay in the state, while budgetShare[3] keeps its 20 from the new
// game.
TEST_F(SaveFileTest, ADamagedSaveKeepsWhatWasReadAndTheTrapCanSaveIt) {
  writeFile(kNewGameSave.substr(0, kNewGameSave.find("\r\n")) .replace(0, 2, "7") + "\r\n30,40\r\n");
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("e");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_EQ(state().countryStatus[1], 7);
  EXPECT_EQ(state().budgetShare[1], 30);
  EXPECT_EQ(state().budgetShare[2], 40);
  EXPECT_EQ(state().budgetShare[3], 20);
}

// A failure while saving from the question is not caught by the same question again: the program
// ends with status 1 and the error text in row 22.
TEST_F(SaveFileTest, AFailingSaveInsideTheTrapEndsAtOnceAndKeepsTheOldSave) {
  std::filesystem::create_directory("save1.tlk.new");  // the new file cannot be written
  writeFile("old");
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("k");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 1);
  EXPECT_EQ(fileText(), "old");
  EXPECT_NE(row(22).find("Path/File access error"), std::string::npos) << dump();
}

TEST_F(SaveFileTest, LoadedGameGoesOnInTheGameScreen) {
  state().balance = 4242;
  saveGame(state());
  // Resets the balance, so the 4242 shown later can only have come from the file.
  initialiseGameState(state());
  host.press(key::Down);
  host.press(key::Enter);
  runUntilScriptEnds([](Game& g) { runProgram(g, "NOFOTO"); });
  EXPECT_TRUE(shows(2, 50, "Saldo  4242 euroa"));
}

}  // namespace
