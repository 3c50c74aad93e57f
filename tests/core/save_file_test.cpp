/*
 * Tests saving and loading in real directories, partly by calling saveGame and readSaveFileText,
 * partly by running the whole program on scripted keys and answers and looking at the screens it
 * shows. The fixture moves into a scratch directory, because the save's name is relative.
 * kNewGameSave holds the expected bytes of a new game and is also the base that damaged and
 * out-of-range saves are made from. Tests that may hang, or that take rights away from the
 * process, run in a forked child and report by exit code.
 */
#include "core/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "core/translation.h"
#include "screen_test.h"
#include "title/startup.h"
#include "week/game_screen.h"
#include "week_from_state.h"

namespace {

// Each test works in a directory of its own: the save file is always
// save1.tlk in the current directory.
class SaveFileTest : public ScreenTest {
 protected:
  // Clears what an earlier run with the same process id may have left, and notes the old directory
  // before moving, since the destructor has to go back there.
  SaveFileTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("valtakoura-save-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~SaveFileTest() override {
    // Leaves before removing: a process whose current directory is gone gets an error from the
    // next current_path().
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Gives an empty string both for an empty file and for a missing one, so a test that must tell
  // them apart asks exists().
  static std::string fileText() {
    std::ifstream in(std::string(kSaveFileName), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before the next line reads it.
  static void writeFile(const std::string& text) {
    std::ofstream(std::string(kSaveFileName), std::ios::binary) << text;
  }
  // A new game saved at once: said is set once the failed-save notice
  // shows with these lines from row 2 on.
  void saveANewGame(std::vector<std::string> lines, bool& said) {
    host.press(key::Enter);  // UUSI PELI
    host.press(key::Up);
    host.press(key::Up);     // Tallenna peli
    host.press(key::Enter);
    // The check holds a reference to said, which must therefore outlive the run, but a copy of
    // lines. The flag stays set once true, because later screens cover the notice.
    host.setPresentCheck([&said, lines](const Screen& s) {
      bool all = textAt(s, 1, 1, 25) == "Peliä ei voitu tallentaa!";
      for (std::size_t i = 0; i < lines.size(); ++i) all = all && rowText(s, 2 + static_cast<int>(i)).find(lines[i]) == 0;
      said = said || all;
    });
  }

  // From now on, asked is set once the error trap's question shows.
  void noteTheTrap(bool& asked) {
    host.setPresentCheck([&asked](const Screen& s) {
      asked = asked || screenText(s).find("Haluatko tallentaa pelisi? (k/e)") != std::string::npos;
    });
  }

  std::filesystem::path dir_, old_;
};

// Three lines ended by CR LF. The first has 15 country statuses and then 15 armies; the second
// starts with five budget shares and the population. \x84 is ä in code page 437, the encoding of
// the file's texts. The place of each item matters, as withItem() finds items by counting.
const std::string kNewGameSave =
    "14,14,14,14,14,14,14,14,14,14,14,14,14,14,14,10,50,100,750,1000,500,1250,150,250,100,500,750,175,50,300\r\n"
    "20,20,20,20,20,5200000,1,1,1,1,1,1,1000000,1,1,0,1,50,50,0,\"\",\"\",\"\",0,0,\"Kymenlaakson J\x84te Oy\","
    "\"Durivaza\",0,0,0\r\n"
    "0,0,0,4,1,0,0,0,1,0\r\n";

TEST_F(SaveFileTest, NewGameSavesByteForByte) {
  saveGame(state());
  EXPECT_EQ(fileText(), kNewGameSave);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename(), "save1.tlk") << "a temporary file was left";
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
  // Fields that the file lacks keep what the struct already held, so it must be initialised first
  // for week 1 and year 2003 to come out.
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
  EXPECT_EQ(loaded.bigCompanies, 12345680);
  // Writing the loaded game again gives the same start; 200 characters take in the whole country
  // line and part of the second.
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

TEST_F(SaveFileTest, DamagedFilesFailWithoutChangingTheFile) {
  const std::string good = kNewGameSave;
  // Each text breaks the reader in its own way: no text, a cut, a letter before the first number,
  // letters in a number's place (14,abc,14), a string without quotes, a NUL byte, a number of
  // 200000 digits, an unclosed quote and an exponent past the range of a double.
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
  // POSIX lets a directory be opened for reading and fails only at the read, so this is another
  // case than a missing file.
  std::filesystem::create_directory("save1.tlk");
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("e");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_TRUE(std::filesystem::is_directory("save1.tlk"));
  EXPECT_TRUE(shows(2, 1, "Kiitos kun pelasit."));
}

TEST_F(SaveFileTest, LoadingWithoutASaveShowsTheTrapBelowTheMenu) {
  host.press(key::Down);
  host.press(key::Enter);  // LATAA PELI
  // The script holds no answer, so the trap's prompt ends the run with ScriptExhausted while its
  // text still stands on the screen for the checks below.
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
  // The capital letter and the empty answer count as no. A new Game each time keeps one run's
  // state and screen from the next, while the script in host is shared.
  for (const char* answer : {"K", "e", ""}) {
    host.press(key::Down);
    host.press(key::Enter);
    host.answer(answer);
    Game fresh(host);
    EXPECT_EQ(runProgram(fresh, "NOFOTO"), 0);
    EXPECT_FALSE(std::filesystem::exists("save1.tlk")) << answer;
    EXPECT_EQ(rowText(fresh.console.screen(), 2).substr(0, 19), "Kiitos kun pelasit.");
  }
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("k");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_EQ(fileText(), kNewGameSave);
}

TEST_F(SaveFileTest, ADamagedSaveKeepsWhatWasReadAndTheTrapCanSaveIt) {
  // The first status 14 becomes 7 and the second line ends after two of its items, so reading
  // fails there and the third share keeps its 20.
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

// Files may be written only up to `bytes` while it lives; the limit a
// full disk or a quota sets, and one that binds root too.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft one
  // again without privileges. Writing past the limit also sends SIGXFSZ, which ends the process
  // unless it is ignored or handled; only then does write return EFBIG.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

TEST_F(SaveFileTest, AFailingSaveInsideTheTrapEndsAtOnceAndKeepsTheOldSave) {
  writeFile("old");
  host.press(key::Down);
  host.press(key::Enter);
  host.answer("k");
  int status = 0;
  {
    // The inner block lifts the limit as soon as the program returns, before the test writes
    // anything of its own, such as output sent to a file.
    const FileSizeLimit full(0);
    status = runProgram(game, "NOFOTO");
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fileText(), "old");
  // Said once, with the system's reason, below the note on the old save.
  EXPECT_EQ(row(23).substr(0, 28), "Disk full (File too large)  ") << dump();
  // The first and the last find agree, so the message stands on the screen once; the check above
  // has shown that it is there at all.
  EXPECT_EQ(dump().find("Disk full"), dump().rfind("Disk full")) << dump();
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename(), "save1.tlk") << "a temporary file was left";
}

TEST_F(SaveFileTest, LoadedGameGoesOnInTheGameScreen) {
  state().balance = 4242;
  saveGame(state());
  initialiseGameState(state());
  host.press(key::Down);
  host.press(key::Enter);
  runUntilScriptEnds([](Game& g) { runProgram(g, "NOFOTO"); });
  EXPECT_TRUE(shows(2, 50, "Saldo  4242 euroa"));
}

// Runs f in a child process killed after `seconds`, so that a hang fails
// the test instead of stopping it. The child's exit status, or 128 + the
// signal that ended it.
int inChildWithin(unsigned seconds, const std::function<int()>& f) {
  // The child works on copies of the game, the host and its script: keys pressed there do not
  // reach the parent, and a failed EXPECT there does not count. Only the exit code and the files
  // on disk come back.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    // 99 is left when f throws, apart from the 0 and 1 that the callers' functions return. _exit
    // runs no destructors, so the child does not remove the scratch directory that the parent
    // still uses.
    int code = 99;
    try {
      code = f();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child stopped by the alarm gives 128 + SIGALRM, 142 on Linux.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The kinds of file a player can put where a plain file is read.
enum class Special { Fifo, Socket, DevZero };

void makeSpecial(const std::string& name, Special kind) {
  switch (kind) {
    // Opening a FIFO to read normally waits until someone opens it to write, which nobody does
    // here.
    case Special::Fifo:
      ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
      break;
    // bind() makes the socket file, which stays when the descriptor is closed. Such a file cannot
    // be opened with open().
    case Special::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", name.c_str());
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ::close(fd);
      break;
    }
    // /dev/zero opens at once but has no end, so reading it to the end would never finish.
    case Special::DevZero:
      std::filesystem::create_symlink("/dev/zero", name);
      break;
  }
}

bool stillSpecial(const std::string& name, Special kind) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return false;
  switch (kind) {
    case Special::Fifo: return S_ISFIFO(st.st_mode);
    case Special::Socket: return S_ISSOCK(st.st_mode);
    case Special::DevZero: return std::filesystem::read_symlink(name) == "/dev/zero";
  }
  return false;
}

TEST_F(SaveFileTest, AFifoASocketOrADeviceAsTheSaveGoesToTheTrapAtOnce) {
  for (const Special kind : {Special::Fifo, Special::Socket, Special::DevZero}) {
    makeSpecial("save1.tlk", kind);
    const int code = inChildWithin(2, [&] {
      host.press(key::Down);
      host.press(key::Enter);  // LATAA PELI
      host.answer("e");
      bool trap = false;
      noteTheTrap(trap);
      const int status = runProgram(game, "NOFOTO");
      // The program must end normally, have shown the trap, have used up the script and show the
      // farewell; the parent sees this only as 0 or 1.
      return status == 0 && trap && host.keysLeft() == 0 && shows(2, 1, "Kiitos kun pelasit.") ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "kind " << static_cast<int>(kind) << (code == 128 + SIGALRM ? ": it hung" : "");
    EXPECT_TRUE(stillSpecial("save1.tlk", kind));
    std::filesystem::remove("save1.tlk");
  }
}

TEST_F(SaveFileTest, AFifoASocketOrADeviceAsAPictureGoesToTheTrapAtOnce) {
  // No installed picture to fall back on: the name in the current
  // directory is the one opened.
  std::filesystem::create_directory("no-pictures");
  for (const Special kind : {Special::Fifo, Special::Socket, Special::DevZero}) {
    makeSpecial("aloku2.pcx", kind);
    // The variable is set inside the child and ends with it, so the parent's environment stays as
    // it was.
    const int code = inChildWithin(2, [&] {
      ::setenv("VALTAKOURA_DATA_DIR", "no-pictures", 1);
      host.answer("e");
      bool trap = false;
      noteTheTrap(trap);
      // Without NOFOTO the program opens its pictures first, so the trap comes before the menu and
      // the script needs an answer but no keys.
      const int status = runProgram(game, "");
      return status == 0 && trap && host.keysLeft() == 0 && shows(2, 1, "Kiitos kun pelasit.") ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "kind " << static_cast<int>(kind) << (code == 128 + SIGALRM ? ": it hung" : "");
    EXPECT_TRUE(stillSpecial("aloku2.pcx", kind));
    std::filesystem::remove("aloku2.pcx");
  }
}

TEST_F(SaveFileTest, APlantedLinkIsNeverWrittenThrough) {
  std::ofstream("victim.txt") << "the player's own file";
  // Under the old fixed name and under a name of the temporary pattern.
  std::filesystem::create_symlink("victim.txt", "save1.tlk.new");
  std::filesystem::create_symlink("victim.txt", "save1.tlk.AAAAAA");
  saveGame(state());
  std::ifstream victim("victim.txt");
  // The extra parentheses keep this from being read as the declaration of a function named text.
  std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the player's own file");
  EXPECT_FALSE(std::filesystem::is_symlink("save1.tlk"));
  EXPECT_TRUE(std::filesystem::is_regular_file("save1.tlk"));
  EXPECT_EQ(fileText(), kNewGameSave);
  // Its name fits the pattern of the leftovers, yet the clean-up that goes with a save must not
  // remove a link.
  EXPECT_TRUE(std::filesystem::is_symlink("save1.tlk.AAAAAA"));
}

TEST_F(SaveFileTest, ALeftoverOfAKilledSaveIsRemovedByTheNext) {
  // Six letters or digits after the last dot mark a temporary file; keep has four and is somebody
  // else's.
  std::ofstream("save1.tlk.x1Y2z3") << "half a save";
  std::ofstream("save1.tlk.keep") << "not ours to remove";
  saveGame(state());
  EXPECT_FALSE(std::filesystem::exists("save1.tlk.x1Y2z3"));
  EXPECT_TRUE(std::filesystem::exists("save1.tlk.keep"));
  EXPECT_EQ(fileText(), kNewGameSave);
  struct stat st {};
  ASSERT_EQ(::stat("save1.tlk", &st), 0);
  // umask() tells the old mask only by setting a new one, so it is set to 0 for a moment and put
  // back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With the usual mask 022 this is 0644, what a plainly created file gets, so the save must not
  // be left with the narrower rights of a temporary file.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(SaveFileTest, ATemporaryFileAnotherGameIsWritingIsLeftAlone) {
  // Another game in the middle of its save: its file exists and is locked.
  std::ofstream("save1.tlk.a1B2c3") << "another game's save";
  // flock belongs to the open file description, so this descriptor and one that saveGame opens
  // conflict even within one process, and the test needs no second process.
  const int other = ::open("save1.tlk.a1B2c3", O_RDONLY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // An empty one just made by a game that has yet to lock it.
  std::ofstream("save1.tlk.d4E5f6");
  saveGame(state());
  EXPECT_TRUE(std::filesystem::exists("save1.tlk.a1B2c3"));
  EXPECT_TRUE(std::filesystem::exists("save1.tlk.d4E5f6"));
  EXPECT_EQ(fileText(), kNewGameSave);
  // Once its writer is gone it is a leftover like any other.
  ::close(other);
  saveGame(state());
  EXPECT_FALSE(std::filesystem::exists("save1.tlk.a1B2c3"));
}

std::string contentOf(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SaveFileTest, TheTrapKeepsTheSaveItReplacesAsTheBackup) {
  std::ofstream("save1.tlk.bak") << "an older backup";
  writeFile("a save the game cannot read");
  host.press(key::Down);
  host.press(key::Enter);  // LATAA PELI
  // The note is the trap's last line, between its question and the prompt.
  bool noted = false;
  // Question, note and prompt must be on the same screen in this order, so the three rows are
  // tested together on each screen shown.
  host.setPresentCheck([&](const Screen& s) {
    noted = noted || (rowText(s, 20).find("Haluatko tallentaa pelisi? (k/e)") == 0 &&
                      rowText(s, 21).find("Jos tallennat, vanha tallennus säilyy tiedostossa save1.tlk.bak.") == 0 &&
                      rowText(s, 22).find("???") == 0);
  });
  host.answer("k");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_TRUE(noted);
  EXPECT_EQ(fileText(), kNewGameSave);
  // One backup is kept: the save just replaced takes the place of the older one.
  EXPECT_EQ(contentOf("save1.tlk.bak"), "a save the game cannot read");
}

TEST_F(SaveFileTest, TheTrapWithNoSaveThereMakesNoBackupAndSaysNothingOfIt) {
  host.press(key::Down);
  host.press(key::Enter);
  host.setPresentCheck([&](const Screen& s) {
    for (int row = 1; row <= kRows; ++row) EXPECT_EQ(rowText(s, row).find("save1.tlk.bak"), std::string::npos) << row;
  });
  host.answer("k");
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  EXPECT_EQ(fileText(), kNewGameSave);
  EXPECT_FALSE(std::filesystem::exists("save1.tlk.bak"));
}

TEST(SaveDirectory, InstalledInThePlayersDataElseHereUnlessNamed) {
  // A named directory wins whether or not the game is installed. An empty variable counts as
  // unset, and a relative XDG path is passed over. Without installation, or with no home to build
  // on, the current directory is left.
  const struct {
    const char* saveDir;
    const char* xdg;
    const char* home;
    bool installed;
    const char* expected;
  } cases[] = {
      {nullptr, "/x/data", "/home/p", false, "."},
      {nullptr, nullptr, "/home/p", true, "/home/p/.local/share/valtakoura"},
      {nullptr, "/x/data", "/home/p", true, "/x/data/valtakoura"},
      {nullptr, "", "/home/p", true, "/home/p/.local/share/valtakoura"},
      {nullptr, "relative", "/home/p", true, "/home/p/.local/share/valtakoura"},
      {nullptr, nullptr, nullptr, true, "."},
      {"/mine", "/x/data", "/home/p", true, "/mine"},
      {"/mine", nullptr, nullptr, false, "/mine"},
      {"", "/x/data", "/home/p", true, "/x/data/valtakoura"},
      {"", nullptr, nullptr, false, "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saveDirectoryFrom(c.saveDir, c.xdg, c.home, c.installed), c.expected)
        << (c.saveDir ? c.saveDir : "-") << " " << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " "
        << c.installed;
  }
}

// Every reason a save's mkdir, open, flock, fchmod, write, fsync, link,
// rename or unlink can meet, by their manual pages, in the game's language:
// never the system's English in a Finnish game, and a whole sentence in an
// English one.
TEST(FailureReason, EveryReasonASaveMeetsIsInTheGamesLanguage) {
  const struct {
    int error;
    const char* finnish;
    const char* english;
  } cases[] = {
      {ENOENT, "Tiedostoa tai hakemistoa ei ole", "The file or folder is not there."},
      {EACCES, "Ei käyttöoikeutta", "You have no permission to save there."},
      {EPERM, "Ei käyttöoikeutta", "You have no permission to save there."},
      {ENOSPC, "Levy on täynnä", "The disk is full."},
      {EFBIG, "Tiedosto on liian suuri", "The file is too large."},
      {EOVERFLOW, "Tiedosto on liian suuri", "The file is too large."},
      {EROFS, "Levy on kirjoitussuojattu", "The disk is read-only."},
      {ENOTDIR, "Polun osa ei ole hakemisto", "A part of the path is not a folder."},
      {EISDIR, "Tallennuksen paikalla on hakemisto", "A folder stands where the save goes."},
      {ENOTEMPTY, "Tallennuksen paikalla on hakemisto", "A folder stands where the save goes."},
      {EDQUOT, "Levytilan kiintiö on täynnä", "Your disk quota is full."},
      {ENAMETOOLONG, "Tiedoston tai hakemiston nimi on liian pitkä", "A file or folder name is too long."},
      {ELOOP, "Polussa on liikaa symbolisia linkkejä", "The path goes through too many symbolic links."},
      {EEXIST, "Samanniminen tiedosto on jo olemassa", "A file of the same name is already there."},
      {EMLINK, "Tiedostolla tai hakemistolla on liikaa linkkejä", "The file or folder has too many links."},
      {EXDEV, "Tiedostot ovat eri tiedostojärjestelmissä", "The files are on different file systems."},
      {EBUSY, "Tiedosto tai hakemisto on varattu", "The file or folder is in use."},
      {ETXTBSY, "Tiedosto tai hakemisto on varattu", "The file or folder is in use."},
      {EAGAIN, "Tiedosto tai hakemisto on varattu", "The file or folder is in use."},
      {ENOLCK, "Tiedostoa ei voitu lukita", "The file could not be locked."},
      {EINTR, "Tallennus keskeytyi", "The save was interrupted."},
      {EMFILE, "Liian monta tiedostoa on auki", "Too many files are open."},
      {ENFILE, "Liian monta tiedostoa on auki", "Too many files are open."},
      {ENOMEM, "Muisti ei riitä", "There is not enough memory."},
      {EINVAL, "Tiedostojärjestelmä ei tue tätä", "The file system does not support this."},
      {EOPNOTSUPP, "Tiedostojärjestelmä ei tue tätä", "The file system does not support this."},
      {EIO, "Levyä ei voitu lukea tai kirjoittaa", "The disk could not be read or written."},
      {ENXIO, "Levyä tai laitetta ei ole", "The disk or device is not there."},
      {ENODEV, "Levyä tai laitetta ei ole", "The disk or device is not there."},
      {ESTALE, "Verkkolevy ei vastaa", "The network drive does not answer."},
      {ETIMEDOUT, "Verkkolevy ei vastaa", "The network drive does not answer."},
      // A descriptor or an address the game got wrong: by its number.
      {EBADF, "Järjestelmä ilmoitti virheen 9.", "The system reported error 9."},
  };
  // Without a catalogue the game speaks Finnish, so each case is asked once plain and once with
  // the English one in use.
  Catalogue english;
  std::string error;
  ASSERT_TRUE(loadLanguage("en", english, error)) << error;
  for (const auto& c : cases) {
    // The failure carries strerror's text as well as the number; the sentence must come from the
    // number, not from that text.
    const RuntimeFailure failure("Disk full", std::strerror(c.error), c.error);
    // The Finnish text is in code page 437 and is converted for comparing; the English one is
    // plain ASCII.
    EXPECT_EQ(cp437::toUtf8(failureReason(failure)), c.finnish) << std::strerror(c.error);
    useCatalogue(english);
    EXPECT_EQ(failureReason(failure), c.english) << std::strerror(c.error);
    // An empty catalogue brings the Finnish back, for the next case and for the tests after this
    // one.
    useCatalogue(Catalogue{});
  }
  // A failure without a system error by its reason, else by its name.
  EXPECT_EQ(failureReason(RuntimeFailure("Disk full", "the browser's storage refused it")),
            "the browser's storage refused it");
  EXPECT_EQ(failureReason(RuntimeFailure("Bad file format")), "Bad file format");
}

// The new game's save with one item of a line replaced (line and item
// counted from 1).
std::string withItem(int line, int item, const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(kNewGameSave);
  // getline stops at the LF, and the shorter substr drops the CR; the loop that fills out puts
  // both back.
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));
  std::vector<std::string> items;
  std::stringstream li(lines[line - 1]);
  for (std::string it; std::getline(li, it, ',');) items.push_back(it);
  items[item - 1] = text;
  std::string joined;
  for (std::size_t k = 0; k < items.size(); ++k) joined += (k ? "," : "") + items[k];
  lines[line - 1] = joined;
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The member what names the case in failure messages; text goes into the file as it is, so strings
// must bring their own quotes.
struct ItemCase {
  const char* what;
  int line, item;
  const char* text;
};

// Each of these loaded once and failed later, in play.
const ItemCase kOutOfRange[] = {
    {"status 99", 1, 1, "99"},
    {"status -1", 1, 5, "-1"},
    {"status 1E+30", 1, 15, "1E+30"},
    {"status between the known ones", 1, 2, "5"},
    {"army 1E+30", 1, 16, "1E+30"},
    {"budget share -1", 2, 1, "-1"},
    {"budget share 101", 2, 5, "101"},
    {"population 1D+300", 2, 6, "1D+300"},
    {"a population whose births overflow", 2, 6, "2.2D+10"},
    {"building level 1E+30", 2, 7, "1E+30"},
    {"building level 0", 2, 7, "0"},
    {"support level 1E+30", 2, 8, "1E+30"},
    {"support level 31", 2, 12, "31"},
    {"balance 1D+308", 2, 13, "1D+308"},
    {"a balance the panel cannot show", 2, 13, "-2.2D+13"},
    {"weapons account 1D+308", 2, 14, "1D+308"},
    {"tax rate 1E+30", 2, 16, "1E+30"},
    {"tax rate half a percent", 2, 16, "2.5"},
    {"customs fee -1", 2, 17, "-1"},
    {"attack readiness 101", 2, 18, "101"},
    {"member count 1E+30", 2, 20, "1E+30"},
    {"building proposal", 2, 22, "\"maybe\""},
    {"fitness camp", 2, 23, "\"yes\""},
    {"soldiers 1D+308", 2, 25, "1D+308"},
    {"company name too long", 2, 26, "\"12345678901234567890123456789012345678901\""},
    {"soldier fitness 1E+30", 2, 28, "1E+30"},
    {"propaganda money -1D+308", 2, 29, "-1D+308"},
    {"training week 6", 3, 1, "6"},
    {"satisfaction 1E+30", 3, 3, "1E+30"},
    {"news item 0", 3, 5, "0"},
    {"news item 86", 3, 5, "86"},
    {"war count 16", 3, 8, "16"},
    {"child allowance 1E+30", 3, 9, "1E+30"},
};

TEST_F(SaveFileTest, ASaveOutOfRangeIsRefusedAtLoadAndLeftAlone) {
  for (const ItemCase& c : kOutOfRange) {
    const std::string text = withItem(c.line, c.item, c.text);
    writeFile(text);
    host.press(key::Down);
    host.press(key::Enter);  // LATAA PELI
    host.answer("e");
    bool trap = false;
    noteTheTrap(trap);
    // A game of its own for each case, so values read before one refusal cannot reach the next.
    Game fresh(host);
    initialiseGameState(fresh.state);
    EXPECT_EQ(runProgram(fresh, "NOFOTO"), 0) << c.what;
    // The trap, not the game screen, and the file as it was.
    EXPECT_TRUE(trap && host.keysLeft() == 0) << c.what;
    EXPECT_EQ(fileText(), text) << c.what;
  }
}

// What the game reaches in play, or could: these load and play a week.
const ItemCase kInRange[] = {
    {"a negative balance", 2, 13, "-123456789"},
    {"a huge population", 2, 6, "2000000000"},
    {"the largest population", 2, 6, "21474836470"},
    {"the largest balance", 2, 13, "2.147483D+13"},
    {"the lowest balance", 2, 13, "-2.147483D+13"},
    {"many soldiers", 2, 25, "1D+15"},
    {"a low satisfaction", 3, 3, "-49"},
    {"the highest satisfaction", 3, 3, "1E+09"},
    {"a conquered country", 1, 3, "7"},
    {"a war", 1, 4, "4"},
    {"a negative army", 1, 16, "-.5"},
    {"the largest building", 2, 7, "21"},
    {"every member", 2, 20, "210"},
    {"the highest tax", 2, 16, "100"},
    {"the highest child allowance", 3, 9, "100"},
    {"the last news item", 3, 5, "85"},
    {"a half fit army", 2, 28, "50.5"},
};

TEST_F(SaveFileTest, ASaveWithinRangeLoadsAndPlaysAWeek) {
  // Some accepted values lie close to refused ones in kOutOfRange: a population of 21474836470
  // loads and 2.2D+10 does not, news item 85 loads and 86 does not.
  for (const ItemCase& c : kInRange) {
    GameState s;
    initialiseGameState(s);
    // A refused case ends the test here, while a failure in play is only noted and the next case
    // still runs.
    ASSERT_NO_THROW(readSaveFileText(s, withItem(c.line, c.item, c.text))) << c.what;
    if (const auto failure = failureInAWeek(s, 200)) ADD_FAILURE() << c.what << ": " << *failure;
  }
}

// How a save can fail to be written: the file size limit that a full disk
// or a quota sets, and a directory the player may not write in.
enum class Unwritable { FileTooLarge, ReadOnlyDirectory, ThroughAFile };

// Makes it so in this process; root is bound by neither permission bits nor
// anything else here, so it gives up root first.
void makeUnwritable(Unwritable how) {
  if (how == Unwritable::ThroughAFile) {
    ::setenv("VALTAKOURA_SAVE_DIR", "save1.tlk/saves", 1);  // the old save is a plain file
  } else if (how == Unwritable::FileTooLarge) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  } else if (::geteuid() == 0) {
    // The group goes first, because without root's user id the process may no longer change it.
    // The directory still belongs to root with mode 0755, so the new user cannot write there. 98
    // marks a failure to change, apart from 0 and 1.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(98);
  } else {
    ::chmod(".", 0555);
  }
}

TEST_F(SaveFileTest, ASaveThatCannotBeWrittenSaysWhyAndTheGameGoesOn) {
  const struct {
    Unwritable how;
    const char* reason;
  } cases[] = {{Unwritable::FileTooLarge, "Tiedosto on liian suuri"},
               {Unwritable::ReadOnlyDirectory, "Ei käyttöoikeutta"},
               {Unwritable::ThroughAFile, "Polun osa ei ole hakemisto"}};
  for (const auto& c : cases) {
    writeFile("old");
    ::chmod(".", 0755);
    // A changed mode of the directory outlives the child, unlike its limits, user and environment,
    // so the parent sets 0755 again afterwards.
    const int code = inChildWithin(5, [&] {
      makeUnwritable(c.how);
      bool said = false;
      saveANewGame({c.reason}, said);
      host.press("x");  // after the message
      // After the notice the game waits for more keys than the script has, so ScriptExhausted is
      // the expected end and the last screen is then examined.
      try {
        runProgram(game, "NOFOTO");
      } catch (const ScriptExhausted&) {
      }
      // Back on the game screen, the same game, nothing of the trap.
      const bool backInTheGame = shows(16, 1, "Tallenna peli") && shows(1, 1, "Viikko  1") &&
                                 dump().find("Latasitko") == std::string::npos;
      return said && backInTheGame ? 0 : 1;
    });
    ::chmod(".", 0755);
    EXPECT_EQ(code, 0) << c.reason;
    EXPECT_EQ(fileText(), "old") << c.reason;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_EQ(entry.path().filename(), "save1.tlk") << c.reason << ": a temporary file was left";
  }
  // Once there is room again, the next save works.
  saveGame(state());
  EXPECT_EQ(fileText(), kNewGameSave);
}

// A directory that lasts only in memory, kept by something that may fail
// (the browser's storage): the keeper sees the new save in place, and when
// it fails the old save and backup are as they were.
TEST_F(SaveFileTest, ASaveItsKeeperCannotKeepFailsWithTheOldSaveBack) {
  // Takes the keeper away however the test ends; left in place it would be called by the saves of
  // later tests too.
  struct Removed {
    ~Removed() { keepSavesWith(nullptr); }
  } keeperRemoved;
  // nullopt means that the file is not there, and it must then be missing after the failed save
  // too. With KeptAsBackup the old save would replace the older backup, so a failure there has two
  // files to bring back.
  const struct {
    OldSave old;
    std::optional<std::string> save, backup;
  } cases[] = {{OldSave::Replaced, "old", "older"},
               {OldSave::Replaced, std::nullopt, std::nullopt},
               {OldSave::KeptAsBackup, "old", "older"},
               {OldSave::KeptAsBackup, "old", std::nullopt},
               {OldSave::KeptAsBackup, std::nullopt, "older"}};
  for (const auto& c : cases) {
    std::filesystem::remove("save1.tlk");
    std::filesystem::remove("save1.tlk.bak");
    if (c.save) writeFile(*c.save);
    if (c.backup) std::ofstream("save1.tlk.bak") << *c.backup;
    std::string seen;
    keepSavesWith([&] {
      seen = fileText();
      throw RuntimeFailure("Disk full", "QuotaExceededError", EDQUOT);
    });
    try {
      saveGame(state(), c.old);
      ADD_FAILURE() << "the save did not fail";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(cp437::toUtf8(failureReason(failure)), "Levytilan kiintiö on täynnä");
    }
    const std::string what = c.save.value_or("no save") + ", " + c.backup.value_or("no backup");
    EXPECT_EQ(seen, kNewGameSave) << what;
    EXPECT_EQ(std::filesystem::exists("save1.tlk"), c.save.has_value()) << what;
    if (c.save) {
      EXPECT_EQ(fileText(), *c.save) << what;
    }
    EXPECT_EQ(std::filesystem::exists("save1.tlk.bak"), c.backup.has_value()) << what;
    if (c.backup) {
      EXPECT_EQ(contentOf("save1.tlk.bak"), *c.backup) << what;
    }
  }

  // Kept, the save stands as any other.
  writeFile("old");
  int kept = 0;
  keepSavesWith([&] { ++kept; });
  saveGame(state(), OldSave::KeptAsBackup);
  // Called once for one save, and returning without an exception means that the save is kept.
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(fileText(), kNewGameSave);
  EXPECT_EQ(contentOf("save1.tlk.bak"), "old");
}

// The game screen says so as of a full disk, and the game goes on.
TEST_F(SaveFileTest, AKeeperThatFailsHasTheGameSayWhyAndGoOn) {
  struct Removed {
    ~Removed() { keepSavesWith(nullptr); }
  } keeperRemoved;
  writeFile("old");
  // No error number here, so the reason text itself is what the notice shows.
  keepSavesWith([] { throw RuntimeFailure("Path/File access error", "Selain ei suostunut (UnknownError)"); });
  bool said = false;
  saveANewGame({"Selain ei suostunut (UnknownError)", "Vanha tallennus on ennallaan."}, said);
  host.press("x");
  try {
    runProgram(game, "NOFOTO");
  } catch (const ScriptExhausted&) {
  }
  EXPECT_TRUE(said);
  EXPECT_TRUE(shows(16, 1, "Tallenna peli") && shows(1, 1, "Viikko  1"));
  EXPECT_EQ(fileText(), "old");
}

TEST_F(SaveFileTest, TheSaveDirectoryFromTheEnvironmentIsMadeOnTheFirstSave) {
  ::setenv("VALTAKOURA_SAVE_DIR", "saves/valtakoura", 1);
  state().balance = 4242;
  saveGame(state());
  EXPECT_FALSE(std::filesystem::exists("save1.tlk"));
  std::ifstream in("saves/valtakoura/save1.tlk", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GameState loaded;
  initialiseGameState(loaded);
  readSaveFileText(loaded, text);
  EXPECT_EQ(loaded.balance, 4242);
  EXPECT_EQ(saveFilePath(), "saves/valtakoura/save1.tlk");
  ::unsetenv("VALTAKOURA_SAVE_DIR");
  // The path follows the variable at each call and is not kept from the first one.
  EXPECT_EQ(saveFilePath(), "save1.tlk");
}

}  // namespace
