// The recording's text format, the recorder and the player of a recording.
#include "platform/replay/recording.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/console.h"
#include "core/failure.h"
#include "core/save_file.h"
#include "platform/headless/headless_host.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay_host.h"

namespace {

using recording::Event;

// Each pair is checked both ways, so keyWord and keyFromWord must stay inverses over this table.
// Named keys become words, printable characters stand for themselves in UTF-8, and the rest become
// hex, two digits a byte: 0x01 for one byte, 0x0047 for an extended key, whose first byte is zero.
TEST(RecordingFormatTest, KeysAsWordsAndBack) {
  struct Case {
    std::string key;
    std::string word;
  };
  const Case cases[] = {
      {std::string(key::Up), "up"},      {std::string(key::Down), "down"},
      {std::string(key::Left), "left"},  {std::string(key::Right), "right"},
      {"\r", "enter"},                   {"\x1b", "esc"},
      {"\b", "backspace"},               {" ", "space"},
      {"\x7f", "delete"},                {"k", "k"},
      {"\"", "\""},                      {"#", "#"},
      {"0", "0"},                        {"\x84", "ä"},  // code page 437 a umlaut
      {"\x8e", "Ä"},                     {"\x01", "0x01"},
      {"\xff", "0xff"},                  {std::string(key::Home), "0x0047"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recording::keyWord(c.key), c.word);
    EXPECT_EQ(recording::keyFromWord(c.word), c.key) << c.word;
  }
  // Near misses that must not be taken for keys: too few or wrong hex digits, the wrong case, a
  // character code page 437 does not have, and a raw control byte, which is only accepted spelled
  // out as 0x01.
  for (std::string_view bad : {"", "kk", "0x", "0x1", "0xzz", "€", "UP", "\x01"})
    EXPECT_FALSE(recording::keyFromWord(bad)) << bad;
}

TEST(RecordingFormatTest, WrittenLinesReadBackExactly) {
  // The arguments hold a leading space, quotes, a backslash and a control byte, so the header
  // reads back only if quoting and unescaping match exactly.
  std::string text = recording::headerLine("2.0.0", "en", " nofoto \"x\"\\\x01") + recording::saveLine({});
  Event key{Event::Kind::Key, 1.25, std::string(key::Down)};
  Event timeout{Event::Kind::Timeout, 1.5};
  Event clock{Event::Kind::Clock};
  clock.clock = 43200.0 + 1.0 / 3.0;  // no short decimal form
  // A nanosecond past 1.5 would vanish in the six decimals a key time gets. The exact comparison
  // below therefore needs mono, like clock, to be written with enough digits to give the same
  // double.
  Event mono{Event::Kind::Mono, 1.5 + 1e-9};
  Event size{Event::Kind::Size, 2.0};
  size.columns = 70;
  size.rows = 20;
  for (const Event& e : {key, timeout, clock, mono, size}) text += recording::eventLine(e);
  EXPECT_EQ(recording::eventLine(key), "key 1.250000 down\n");

  // Comment lines, empty lines and lines of blanks are passed over, so the count below is still
  // five events.
  const recording::Parsed p = recording::parse(text + "# a note\n\n  \n");
  ASSERT_FALSE(p.error) << p.error->message;
  EXPECT_EQ(p.recording.gameVersion, "2.0.0");
  EXPECT_EQ(p.recording.language, "en");
  // Written before there were languages: Finnish.
  EXPECT_EQ(recording::parse("valtakoura-recording 1 2.0.0 \"NOFOTO\"\n").recording.language, "fi");
  EXPECT_EQ(p.recording.arguments, " nofoto \"x\"\\\x01");
  ASSERT_EQ(p.recording.events.size(), 5u);
  EXPECT_EQ(p.recording.events[0].key, key.key);
  EXPECT_EQ(p.recording.events[0].line, 3);
  EXPECT_EQ(p.recording.events[1].kind, Event::Kind::Timeout);
  EXPECT_EQ(p.recording.events[2].clock, clock.clock);
  EXPECT_EQ(p.recording.events[3].time, mono.time);
  EXPECT_EQ(p.recording.events[4].columns, 70);
  EXPECT_EQ(p.recording.events[4].rows, 20);

  // A time far past any game's length still writes out in full.
  const Event far{Event::Kind::Timeout, 4.34e89};
  // In fixed form this time has 90 digits before the point and six after, 97 characters with the
  // point, so the writer may not assume a short number. A double this large is whole, so the six
  // decimals lose nothing and the comparison can be exact.
  const recording::Parsed back =
      recording::parse(recording::headerLine("2.0.0", "fi", "") + recording::saveLine({}) + recording::eventLine(far));
  ASSERT_FALSE(back.error) << back.error->message;
  EXPECT_EQ(back.recording.events[0].time, far.time);
}

TEST(RecordingFormatTest, TheSaveTheGameFoundReadsBackExactly) {
  using recording::StartSave;
  // An empty save text is not the same as no save: the second case must come back as None and the
  // third as Text, though both carry an empty string. The last keeps the error message in place of
  // the contents.
  const StartSave saves[] = {
      {StartSave::Kind::None, ""},
      {StartSave::Kind::Text, "14,\"Kymenlaakson J\x84te Oy\",0\r\n0,1\r\n"},
      {StartSave::Kind::Text, ""},
      {StartSave::Kind::Unreadable, "Path/File access error (Permission denied)"},
  };
  for (const StartSave& save : saves) {
    const std::string line = recording::saveLine(save);
    // The carriage return and the raw code page 437 byte must have been escaped or converted. The
    // newline is not looked for, since the line itself ends in one.
    EXPECT_EQ(line.find_first_of("\r\x84"), std::string::npos) << line;  // one plain line
    const recording::Parsed p = recording::parse(recording::headerLine("2.0.0", "fi", "") + line + "key 1.0 up\n");
    ASSERT_FALSE(p.error) << line << p.error->message;
    // The field is set even when the game found no save. Unset is kept for format 1 recordings,
    // which have no save line, as the check after the loop shows.
    ASSERT_TRUE(p.recording.save) << line;
    EXPECT_EQ(p.recording.save->kind, save.kind) << line;
    EXPECT_EQ(p.recording.save->text, save.text) << line;
    EXPECT_EQ(p.recording.events.size(), 1u);
  }
  // A recording from before recordings carried the save says nothing of it.
  EXPECT_FALSE(recording::parse("valtakoura-recording 1 2.0.0 \"\"\nkey 1.0 up\n").recording.save);
}

// Repeats a piece of several characters, which the fill constructor of std::string cannot do; the
// escaped save texts below are built from the four characters of \x0d.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(RecordingFormatTest, DamageIsFoundWithItsLine) {
  const std::string head = "valtakoura-recording 1 2.0.0 \"NOFOTO\"\n";
  struct Case {
    std::string text;
    int line;
    std::string says;
  };
  const Case cases[] = {
      {"", 1, "empty recording"},
      {"hello\n", 1, "not a recording"},
      {"valtakoura-recording 3 2.0.0 \"\"\n", 1, "format 3"},
      {"valtakoura-recording 2 2.0.0 \"\"\n", 2, "no save line"},
      {"valtakoura-recording 2 2.0.0 \"\"\nkey 1.0 up\n", 2, "no save line"},
      {"valtakoura-recording 2 2.0.0 \"\"\nsave \"x\n", 2, "bad save text"},
      {"valtakoura-recording 2 2.0.0 \"\"\nsave maybe\n", 2, "bad save text"},
      {"valtakoura-recording 2 2.0.0 \"\"\nsave none\nsave none\n", 3, "only right after the header"},
      {head + "save none\n", 2, "only right after the header"},
      {"valtakoura-recording x 2.0.0 \"\"\n", 1, "bad format"},
      {"valtakoura-recording 1 2.0.0 NOFOTO\n", 1, "bad argument"},
      {"valtakoura-recording 1 2.0.0 \"a\\q\"\n", 1, "bad argument"},
      {"valtakoura-recording 1 2.0.0 e/n \"\"\n", 1, "bad language \"e/n\""},
      {"valtakoura-recording 1 2.0.0 en fi \"\"\n", 1, "bad language \"en fi\""},
      {"valtakoura-recording 1 2.0.0 en\n", 1, "bad argument"},
      {"valtakoura-recording 1 2\"x y\"\n", 1, "bad version"},
      {head + "key 1.0 up\nfly 2.0\n", 3, "unknown event \"fly\""},
      {head + "key 1.0 up\nkey 1.5\n", 3, "truncated"},
      {head + "key 1.0 up\nkey 1.5 down", 3, "truncated"},
      {head + "clock\n", 2, "truncated"},
      {head + "key 1.0 up up\n", 2, "extra words"},
      {head + "key 1.o up\n", 2, "bad time \"1.o\""},
      {head + "key -1 up\n", 2, "bad time"},
      {head + "timeout nan\n", 2, "bad time"},
      {head + "clock 4e999\n", 2, "bad number"},
      {head + "clock 12x\n", 2, "bad number"},
      {head + "key 1.0 upp\n", 2, "unknown key \"upp\""},
      {head + "\n# fine\nkey 5.0 up\nkey 4.0 up\n", 5, "goes back"},
      {head + "size 1.0 80\n", 2, "truncated"},
      {head + "size 1.0 80 -3\n", 2, "bad size"},
      // A save line is capped as a save file is, written plainly or escaped.
      {"valtakoura-recording 2 2.0.0 \"\"\nsave \"" + std::string(kLargestSave + 1, 'a') + "\"\n", 2,
       "longer than any save file (64 KiB)"},
      {"valtakoura-recording 2 2.0.0 \"\"\nsave unreadable \"" + std::string(kLargestSave + 1, 'a') + "\"\n", 2,
       "longer than any save file"},
      {"valtakoura-recording 2 2.0.0 \"\"\nsave \"" + repeated("\\x0d", kLargestSave + 1) + "\"\n", 2,
       "longer than any save file"},
  };
  for (const Case& c : cases) {
    const recording::Parsed p = recording::parse(c.text);
    // The texts are cut to 200 characters in messages because the oversized saves run to tens of
    // thousands.
    ASSERT_TRUE(p.error) << c.text.substr(0, 200);
    EXPECT_EQ(p.error->line, c.line) << c.text.substr(0, 200);
    EXPECT_NE(p.error->message.find(c.says), std::string::npos) << c.text.substr(0, 200) << " -> " << p.error->message;
  }
  // The longest save file there may be still reads, escaped too.
  const recording::Parsed longest =
      recording::parse("valtakoura-recording 2 2.0.0 \"\"\nsave \"" + repeated("\\x0d", kLargestSave) + "\"\n");
  // The cap counts the text after unescaping: here the quoted form is four times kLargestSave long
  // and still reads, while one more escaped character, in the last case above, is refused.
  ASSERT_FALSE(longest.error) << longest.error->message;
  EXPECT_EQ(longest.recording.save->text, std::string(kLargestSave, '\r'));
}

// A shown host for the player: it counts the real time its waits take.
struct Watcher {
  HeadlessHost host{50000.0};
};

recording::Recording parsed(const std::string& events) {
  const recording::Parsed p = recording::parse("valtakoura-recording 1 2.0.0 \"\"\n" + events);
  EXPECT_FALSE(p.error) << p.error->message;
  return p.recording;
}

TEST(RecorderTest, WritesWhatPassesThroughAndGivesTheSameValues) {
  HeadlessHost inner(43200.5);
  inner.press(key::Up);
  inner.type("ä");
  std::ostringstream out;
  Recorder rec(inner, out, "fi", "NOFOTO", {});
  inner.sleepFor(1.0);  // the recorder's own clock starts at 0
  // No wait is needed, as the key is already queued, so both keys are stamped 1.000000: the second
  // slept since the recorder was made.
  EXPECT_EQ(rec.readKey(-1), key::Up);
  EXPECT_EQ(rec.readKey(250), "\x84");
  // The queue is empty now, so the 250 ms run out and the recorder writes a timeout at 1.0 + 0.25
  // = 1.25, the value the steady clock then gives.
  EXPECT_EQ(rec.readKey(250), "");
  EXPECT_EQ(rec.timeOfDay(), 43200.5);
  EXPECT_EQ(rec.monotonicSeconds(), 1.25);
  EXPECT_EQ(out.str(),
            "valtakoura-recording 2 " VALTAKOURA_VERSION " fi \"NOFOTO\"\n"
            "save none\n"
            "key 1.000000 up\n"
            "key 1.000000 ä\n"
            "timeout 1.250000\n"
            "clock 43200.5\n"
            "mono 1.25\n");
}

TEST(ReplayHostTest, GivesTheRecordingThenHandsOver) {
  Watcher w;
  w.host.type("z");
  // Speed 0 gives the events without waiting. With watchKeys off, the queued "z" is not taken as a
  // pause and is still there after the hand-over. The size event is passed over on the way to the
  // clock, as no call here asks for it.
  ReplayHost replay(w.host, parsed("key 0.5 k\ntimeout 0.6\nsize 0.7 70 20\nclock 100.25\nmono 0.75\n"),
                    {.speed = 0, .watchKeys = false});
  EXPECT_EQ(replay.readKey(-1), "k");
  EXPECT_EQ(replay.readKey(100), "");
  EXPECT_EQ(replay.timeOfDay(), 100.25);
  EXPECT_EQ(replay.monotonicSeconds(), 0.75);
  // Using up the last event does not end the replay; the next request, which finds nothing left,
  // does.
  EXPECT_TRUE(replay.replaying());
  // The recording is over: the watcher's own keys and clocks, the steady
  // clock going on from where the recording left it.
  EXPECT_EQ(replay.readKey(-1), "z");
  EXPECT_FALSE(replay.replaying());
  EXPECT_EQ(replay.timeOfDay(), 50000.0);
  // At the hand-over the steady clock stands at the last recorded 0.75, and from there adds the
  // time that passes on the watcher's host: after the sleep of 2 it gives 2.75. The game never
  // sees it jump back.
  EXPECT_EQ(replay.monotonicSeconds(), 0.75);
  w.host.sleepFor(2);
  EXPECT_EQ(replay.monotonicSeconds(), 2.75);
  EXPECT_EQ(replay.outOfStepLine(), 0);
}

TEST(ReplayHostTest, WithoutAPlayerTheEndStopsTheGame) {
  Watcher w;
  // With handOver off there is nobody to go on, so a request past the last event throws
  // ReplayEnded instead of turning to the watcher's host.
  ReplayHost replay(w.host, parsed("key 0.5 k\n"), {.speed = 0, .watchKeys = false, .handOver = false});
  EXPECT_EQ(replay.readKey(-1), "k");
  EXPECT_THROW(replay.timeOfDay(), ReplayEnded);
}

TEST(ReplayHostTest, AGameThatGoesAnotherWayIsCaught) {
  Watcher w;
  ReplayHost replay(w.host, parsed("key 0.5 k\nclock 1.5\n"), {.speed = 0, .watchKeys = false, .handOver = false});
  EXPECT_EQ(replay.readKey(-1), "k");
  EXPECT_THROW(replay.readKey(-1), ReplayEnded);
  // The game asked for a key where the recording has a clock reading. The line given is that of
  // the unmatched event: header 1, key 2, clock 3.
  EXPECT_EQ(replay.outOfStepLine(), 3);
  EXPECT_NE(replay.outOfStepReason().find("waited for a key"), std::string::npos);
}

TEST(ReplayHostTest, WaitsAtTheRecordedPaceScaledBySpeed) {
  for (double speed : {1.0, 4.0}) {
    Watcher w;
    ReplayHost replay(w.host, parsed("key 2.0 a\ntimeout 3.0\nkey 7.0 b\n"), {.speed = speed});
    EXPECT_EQ(replay.readKey(-1), "a");
    EXPECT_NEAR(w.host.monotonicSeconds(), 2.0 / speed, 0.002);
    EXPECT_EQ(replay.readKey(1000), "");
    EXPECT_NEAR(w.host.monotonicSeconds(), 3.0 / speed, 0.002);
    // A sleep of the game is paced too, and counts towards the next wait.
    replay.sleepFor(1.0);
    // One recorded second passes as 1 / speed on the watcher's clock, so at speed 4 this sleep
    // takes 0.25 seconds and ends at 1.0.
    EXPECT_NEAR(w.host.monotonicSeconds(), 4.0 / speed, 0.002);
    EXPECT_EQ(replay.readKey(-1), "b");
    // Only the three recorded seconds from 4.0 to 7.0 are left to wait. Had the sleep not counted,
    // "b" would come at 8.0 / speed.
    EXPECT_NEAR(w.host.monotonicSeconds(), 7.0 / speed, 0.002);
  }
}

TEST(ReplayHostTest, AKeyFarAheadIsWaitedForInSteps) {
  Watcher w;
  // More milliseconds than one wait can hold.
  ReplayHost replay(w.host, parsed("key 10000000.0 a\n"), {.speed = 1});
  // 10,000,000 seconds are 10,000,000,000 milliseconds, past the 2,147,483,647 a 32-bit int holds,
  // so the wait is split and the pieces must still add up to the recorded time.
  EXPECT_EQ(replay.readKey(-1), "a");
  EXPECT_NEAR(w.host.monotonicSeconds(), 1e7, 0.01);
}

TEST(ReplayHostTest, AKeyPausesAndASecondGoesOn) {
  Watcher w;
  // The watcher presses x at once and y 30 seconds later.
  int asked = 0;
  // The host calls this whenever it looks for a key. The first call gives the key that pauses; the
  // second lets 30 seconds pass on the watcher's clock before giving the key that goes on; after
  // that an empty string means no key.
  w.host.setKeySource([&]() -> std::string {
    ++asked;
    if (asked == 1) return "x";
    if (asked == 2) {
      w.host.sleepFor(30);
      return "y";
    }
    return "";
  });
  ReplayHost replay(w.host, parsed("key 2.0 a\nkey 3.0 b\n"), {.speed = 1});
  // Paused at once: "a" comes two seconds after the second key.
  EXPECT_EQ(replay.readKey(-1), "a");
  // 30 seconds of pause plus the 2 recorded ones: time spent paused is not set against the wait
  // for "a".
  EXPECT_NEAR(w.host.monotonicSeconds(), 32.0, 0.6);
  EXPECT_TRUE(replay.replaying());
}

TEST(ReplayHostTest, EscHandsTheGameToThePlayer) {
  // At once, and from a pause.
  for (std::vector<std::string> watcherKeys : {std::vector<std::string>{"\x1b", "q"},
                                               std::vector<std::string>{"x", "\x1b", "q"}}) {
    Watcher w;
    for (const std::string& k : watcherKeys) w.host.press(k);
    ReplayHost replay(w.host, parsed("key 2.0 a\nkey 3.0 b\n"), {.speed = 1});
    // Neither Esc nor the pausing "x" reaches the game. The first key it gets is the watcher's
    // "q", and the recorded "a" is dropped, so no event counts as used.
    EXPECT_EQ(replay.readKey(-1), "q");
    EXPECT_FALSE(replay.replaying());
    EXPECT_EQ(replay.eventsUsed(), 0u);
  }
}

// Read in binary so that line ends stay as written. A file that cannot be opened gives an empty
// string too, so tests that care whether a file exists ask the file system.
std::string fileText(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A write that fails ends the recording at its last whole line and says so;
// nothing written before the limit is lost, nothing after it half written.
TEST(RecordingFileTest, AFailedWriteStopsAtTheLastWholeLineAndSaysWhere) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("valtakoura-recording-" + std::to_string(::getpid()))).string();
  const struct Case {
    rlim_t limit;
    std::string kept;
    std::string problem;
  } cases[] = {
      {0, "", "the recording " + path + " is empty: writing it failed: File too large"},
      {40, "header\nline 2\n",
       "the recording " + path + " is incomplete: it stops after line 2, where writing failed: File too large"},
      {1000, "header\nline 2\nline 3 which is long enough to pass forty bytes\nline 4\n", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<RecordingFile> file = RecordingFile::create(path, error);
    ASSERT_TRUE(file) << error;
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    // Only the soft limit is lowered, so that the process may raise it again. At the limit the
    // system also sends SIGXFSZ, which ends a process that neither ignores nor catches it; the
    // error text is seen only if one of these holds.
    limited.rlim_cur = c.limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The limit binds the whole process, test output to a file included, so it is lifted before
    // the first check that could print.
    for (const char* lines : {"header\nline 2\n", "line 3 which is long enough to pass forty bytes\n", "line 4\n"})
      file->write(lines);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The file object is still alive here, so the lines must have reached the file by the time
    // write returns, not wait in a buffer for the close.
    EXPECT_EQ(fileText(path.c_str()), c.kept) << c.limit;
    EXPECT_EQ(file->problem(), c.problem);
  }
  std::filesystem::remove(path);
}

TEST(RecordingFileTest, AnythingButARegularFileIsRefusedAtOnce) {
  const std::string fifo = (std::filesystem::temp_directory_path() /
                            ("valtakoura-recording-fifo-" + std::to_string(::getpid()))).string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing with no reader normally blocks, so a create that did so would hang
  // here. /dev/full opens without complaint and fails only when written to, yet is turned down
  // before any write.
  for (const auto& [path, why] : {std::pair<std::string, std::string>{fifo, "not a regular file"},
                                  {"/dev/full", "not a regular file"},
                                  {"/", "a directory"},
                                  {"/no/such/directory/game.rec", "No such file or directory"}}) {
    std::string error;
    EXPECT_FALSE(RecordingFile::create(path, error)) << path;
    EXPECT_EQ(error, why) << path;
  }
  std::filesystem::remove(fifo);
}

// A fresh working directory for the test's life, holding the player's save.
struct PlayersDirectory {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("valtakoura-replay-saves-" + std::to_string(::getpid()));
  // Taken while the members are initialised, before the constructor's body changes directory, so
  // the destructor can go back. The working directory belongs to the whole process, so nothing
  // else in it may rely on relative paths meanwhile.
  std::filesystem::path old = std::filesystem::current_path();
  PlayersDirectory() {
    // A directory left under the same process number by an earlier run would bring its old saves
    // along.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // The unnamed stream closes at the end of the statement, so the save is on disk before a test
    // reads it.
    std::ofstream("save1.tlk", std::ios::binary) << "the player's save";
  }
  ~PlayersDirectory() {
    // Leave the directory before deleting it, so that the process does not stand in one that is
    // gone.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

TEST(ReplaySavesTest, WhileReplayingTheGameHasACopyAndThePlayersFileIsUntouched) {
  namespace fs = std::filesystem;
  // Declared outside the block so that the directory outlives the ReplaySaves, and the slot can be
  // looked at once that is gone.
  const PlayersDirectory here;
  {
    Watcher w;
    w.host.type("z");
    ReplayHost replay(w.host, parsed("key 0.5 k\n"), {.speed = 0, .watchKeys = false});
    ReplaySaves saves(replay, {recording::StartSave::Kind::Text, "the recorded game's save"});
    EXPECT_TRUE(saveSlot().occupied());
    EXPECT_EQ(saveSlot().read(), "the recorded game's save");
    // Even a request for a backup only touches the copy in memory: the checks below find the file
    // as it was and no .bak beside it.
    saveSlot().write("a save of the replay", OldSave::KeptAsBackup);
    EXPECT_EQ(saveSlot().read(), "a save of the replay");
    EXPECT_EQ(fileText("save1.tlk"), "the player's save");
    EXPECT_FALSE(fs::exists("save1.tlk.bak"));
    // Once the player has the game, it is theirs to save.
    EXPECT_EQ(replay.readKey(-1), "k");
    // Asking past the last event hands the game over, and that alone moves the slot to the
    // player's own file; the test tells ReplaySaves nothing.
    EXPECT_EQ(replay.readKey(-1), "z");
    EXPECT_EQ(saveSlot().read(), "the player's save");
  }
  // Compared by address: when ReplaySaves ends, the slot must be the ordinary save file itself
  // again, not something that acts like it.
  EXPECT_EQ(&saveSlot(), &playerSaveFile());
}

// The handed-over game is not the one in the player's save: its first save
// keeps that as save1.tlk.bak, whatever the caller asked; later ones, or
// any after the player has loaded their own, replace as usual.
TEST(ReplaySavesTest, TheFirstSaveOfAHandedOverGameKeepsThePlayersSave) {
  namespace fs = std::filesystem;
  for (const bool loadedFirst : {false, true}) {
    const PlayersDirectory here;
    Watcher w;
    w.host.type("z");
    ReplayHost replay(w.host, parsed("key 0.5 k\n"), {.speed = 0, .watchKeys = false});
    ReplaySaves saves(replay, {});
    EXPECT_FALSE(saveSlot().holdsAnotherGame()) << "while it replays the game has a copy of its own";
    EXPECT_EQ(replay.readKey(-1), "k");
    EXPECT_EQ(replay.readKey(-1), "z");
    if (loadedFirst) {
      // Reading the player's save makes it the game being played, so the slot stops counting it as
      // another's, and the write below replaces it with no backup.
      EXPECT_EQ(saveSlot().read(), "the player's save");
      EXPECT_FALSE(saveSlot().holdsAnotherGame()) << "the player loaded their own game";
      saveSlot().write("first", OldSave::Replaced);
      EXPECT_FALSE(fs::exists("save1.tlk.bak"));
      continue;
    }
    EXPECT_TRUE(saveSlot().holdsAnotherGame());
    saveSlot().write("first", OldSave::Replaced);
    EXPECT_EQ(fileText("save1.tlk"), "first");
    EXPECT_EQ(fileText("save1.tlk.bak"), "the player's save");
    EXPECT_FALSE(saveSlot().holdsAnotherGame());
    // The second save must not make a backup again: that would put "first" over save1.tlk.bak and
    // lose the player's save.
    saveSlot().write("second", OldSave::Replaced);
    EXPECT_EQ(fileText("save1.tlk"), "second");
    EXPECT_EQ(fileText("save1.tlk.bak"), "the player's save");
  }
}

TEST(ReplaySavesTest, NoSaveOrAnUnreadableOneFailsToLoadAsTheFileDid) {
  using recording::StartSave;
  SaveInMemory none = recording::slotHolding({StartSave::Kind::None, ""});
  EXPECT_FALSE(none.occupied());
  // Caught by hand rather than with EXPECT_THROW so that the error code can be checked: no save
  // must fail just as a missing file does.
  try {
    none.read();
    ADD_FAILURE() << "no save was read";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.systemError(), ENOENT);
  }
  SaveInMemory unreadable = recording::slotHolding({StartSave::Kind::Unreadable, "Path/File access error"});
  // A save that could not be read was still there, so the slot counts as occupied although reading
  // it throws.
  EXPECT_TRUE(unreadable.occupied());
  EXPECT_THROW(unreadable.read(), RuntimeFailure);
  // A save replaces it.
  unreadable.write("saved", OldSave::KeptAsBackup);
  EXPECT_EQ(unreadable.read(), "saved");
}

// A watcher whose display has a title: each one set, in order.
struct TitledHost : HeadlessHost {
  TitledHost() : HeadlessHost(50000.0) {}
  // The view is copied into a string, as the text it points to need not outlive the call.
  void setTitle(std::string_view title) override { titles.emplace_back(title); }
  std::vector<std::string> titles;
};

TEST(ReplayHostTest, TheTitleSaysReplayingPausedAndWhoseGame) {
  // The game's own language: no catalogue is loaded here.
  const std::string replaying = "Valtakoura II — toistetaan";
  const std::string paused = "Valtakoura II — tauolla";
  const std::string own = "Valtakoura II";
  struct Case {
    const char* what;
    std::string events;
    std::vector<std::string> watcherKeys;  // at once
    std::vector<std::string> gameKeys;
    std::vector<std::string> titles;
  };
  // Two keys such as "x" and "y" pause and go on; Esc ends the replay from either state. In the
  // last case the game asks for a key where a clock reading was recorded, and with handOver left
  // on it goes to the player instead of throwing.
  const Case cases[] = {
      {"to its end", "key 2.0 a\n", {}, {"a", "q"}, {replaying, own}},
      {"paused and on", "key 2.0 a\n", {"x", "y"}, {"a", "q"}, {replaying, paused, replaying, own}},
      {"Esc in the pause", "key 2.0 a\n", {"x", "\x1b"}, {"q"}, {replaying, paused, own}},
      {"Esc at once", "key 2.0 a\n", {"\x1b"}, {"q"}, {replaying, own}},
      {"out of step", "clock 1.0\n", {}, {"q"}, {replaying, own}},
  };
  for (const Case& c : cases) {
    TitledHost w;
    for (const std::string& k : c.watcherKeys) w.press(k);
    ReplayHost replay(w, parsed(c.events), {.speed = 1});
    std::vector<std::string> got;
    for (std::size_t i = 0; i < c.gameKeys.size(); ++i) {
      // Pressed only before the last read: any earlier, the replay would take "q" as the key that
      // pauses.
      if (i + 1 == c.gameKeys.size()) w.press("q");  // the player's own, last
      got.push_back(replay.readKey(-1));
    }
    EXPECT_EQ(got, c.gameKeys) << c.what;
    EXPECT_FALSE(replay.replaying()) << c.what;
    EXPECT_EQ(w.titles, c.titles) << c.what;
  }
}

// A watcher whose display shows the replay's controls: each state told.
struct ControlledHost : HeadlessHost {
  ControlledHost() : HeadlessHost(50000.0) {}
  void showReplayState(ReplayState state, double speed) override { states.emplace_back(state, speed); }
  std::vector<std::pair<ReplayState, double>> states;
};

TEST(ReplayHostTest, PlusDoublesThePaceFromWhereTheReplayIs) {
  using State = Host::ReplayState;
  ControlledHost w;
  // "+" at once, and again once "a" has come.
  w.press(ReplayHost::kFasterKey);
  int asked = 0;
  ReplayHost replay(w, parsed("key 2.0 a\nkey 10.0 b\n"), {.speed = 1});
  EXPECT_EQ(replay.readKey(-1), "a");
  // The "+" is heard at the start, so the two recorded seconds pass at double pace, in one.
  EXPECT_NEAR(w.monotonicSeconds(), 1.0, 0.002);
  w.setKeySource([&]() -> std::string { return asked++ == 0 ? std::string(ReplayHost::kFasterKey) : ""; });
  EXPECT_EQ(replay.readKey(-1), "b");
  // The eight recorded seconds left at four times the pace.
  EXPECT_NEAR(w.monotonicSeconds(), 3.0, 0.002);
  EXPECT_TRUE(replay.replaying());
  const std::vector<std::pair<State, double>> told = {{State::Playing, 1}, {State::Playing, 2}, {State::Playing, 4}};
  EXPECT_EQ(w.states, told);

  // No faster than the fastest; without waits it stays so; a pause and
  // the hand-over are told too.
  ControlledHost fast;
  for (int i = 0; i < 8; ++i) fast.press(ReplayHost::kFasterKey);
  fast.press("x");
  fast.press("\x1b");
  ReplayHost fastest(fast, parsed("key 100.0 a\n"), {.speed = 1});
  fast.press("q");
  EXPECT_EQ(fastest.readKey(-1), "q");
  // Seven playing states, then the pause and the hand-over. The first is the starting speed and
  // six presses reach kFastest, so the last two of the eight change nothing and are not told.
  ASSERT_EQ(fast.states.size(), 9u);
  EXPECT_EQ(fast.states[6], std::make_pair(State::Playing, ReplayHost::kFastest));
  EXPECT_EQ(fast.states[7].first, State::Paused);
  EXPECT_EQ(fast.states[8].first, State::Over);
  ControlledHost still;
  still.press(ReplayHost::kFasterKey);
  ReplayHost atOnce(still, parsed("key 100.0 a\n"), {.speed = 0});
  EXPECT_EQ(atOnce.readKey(-1), "a");
  // At speed 0 there is no pace to double, so the "+" leaves the single state told at the start.
  EXPECT_EQ(still.states, (std::vector<std::pair<State, double>>{{State::Playing, 0}}));
}

}  // namespace
