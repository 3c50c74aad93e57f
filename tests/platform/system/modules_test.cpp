/*
 * Checks the loading of the game's modules from the bottom up: first whether a file is fit to be
 * opened, then what opening an entry point reports, which folder is looked in, and which notes are
 * left at the end. The file tests work in a scratch folder that the fixture makes and removes,
 * filled either with images built byte by byte or with copies of the build's own modules. Problems
 * are compared as text, so a change of wording in the loader has to be made here too. The notes
 * test needs no files but depends on state that outlasts a single call.
 */
#include "platform/system/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/sound/speaker.h"
#include "platform/terminal/terminal_pictures.h"

namespace fs = std::filesystem;

namespace {

#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
#endif

// A scratch folder of module files.
class ModuleFiles : public ::testing::Test {
 protected:
  ModuleFiles() {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders. Process ids come round again, so a folder left by a run that was killed is cleared
    // before use.
    dir_ = fs::temp_directory_path() / ("valtakoura-modules-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Runs after a failed ASSERT as well, since that only returns from the test's body.
  ~ModuleFiles() override { fs::remove_all(dir_); }

  std::string put(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the path is handed back. An existing file is emptied and rewritten in place, not
    // replaced by a new one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path.string();
  }
  // A copy of one of the build's own modules.
  std::string copyOf(const char* module, const std::string& name) {
    const fs::path path = dir_ / name;
    // The tests shorten their modules and change permissions and owner, which must not reach the
    // build's own file.
    fs::copy_file(fs::path(BUILT_MODULES) / module, path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  fs::path dir_;
};

// The smallest shared object the check takes: a header and one loadable
// segment of the whole 8 KiB file, as edit leaves them.
std::string elfImage(const std::function<void(Ehdr&, Phdr&, std::size_t&)>& edit = {}) {
  Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  // Word size and byte order follow the compiler's, so the unedited image suits the machine the
  // test is built for, and a case makes it foreign by flipping one of the two.
  header.e_ident[EI_CLASS] = __SIZEOF_POINTER__ == 8 ? ELFCLASS64 : ELFCLASS32;
  header.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_phoff = sizeof(Ehdr);
  header.e_phentsize = sizeof(Phdr);
  header.e_phnum = 1;
  std::size_t size = 8192;
  Phdr load{};
  load.p_type = PT_LOAD;
  // With p_offset left at 0 the segment runs from 0 to 8192, exactly the file's end, so any larger
  // offset reaches past it.
  load.p_filesz = size;
  load.p_memsz = size;
  if (edit) edit(header, load, size);
  // The buffer has room for both headers even if edit makes size smaller than they are, so the
  // copies below stay inside it; only then is it cut to the size asked for. The program header is
  // put right behind the ELF header whatever e_phoff says by now.
  std::string bytes(std::max(size, sizeof header + sizeof load), '\0');
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, &load, sizeof load);
  bytes.resize(size);
  return bytes;
}

TEST_F(ModuleFiles, EveryDamagedFileIsToldWhy) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 noise(7);
  std::string random(5000, '\0');
  for (char& c : random) c = static_cast<char>(noise());
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;  // what the problem says, "" for none
  };
  // Each edit breaks one thing in an image that is otherwise whole. A segment at 4096 with 8192
  // bytes in the file ends at 12288, past the 8192 there are. Program headers at 8190 leave 2
  // bytes for a whole entry. An offset 16 below the highest value plus 8192 wraps to a small
  // number, which a plain comparison of the sum with the file's size would let through.
  const Case cases[] = {
      {"a whole one", elfImage(), ""},
      {"empty", "", "is damaged: it is empty"},
      {"random bytes", random, "is damaged: it is not a shared object (no ELF header)"},
      {"text", "not a module\n", "is damaged: it is not a shared object (no ELF header)"},
      {"the other word size",
       elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_ident[EI_CLASS] = h.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }),
       "is damaged: it is made for another kind of machine"},
      {"the other byte order",
       elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; }),
       "is damaged: it is made for another kind of machine"},
      {"a program", elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_type = ET_EXEC; }),
       "is damaged: it is not a shared object"},
      {"no program headers", elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_phnum = 0; }),
       "is damaged: its program headers are damaged"},
      {"program headers of the wrong size", elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_phentsize = 7; }),
       "is damaged: its program headers are damaged"},
      {"program headers past the end", elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_phoff = 8190; }),
       "is damaged: it is cut short: 8192 bytes, before the end of its program headers"},
      {"program headers far past the end", elfImage([](Ehdr& h, Phdr&, std::size_t&) { h.e_phoff = ~decltype(h.e_phoff){0}; }),
       "is damaged: it is cut short: 8192 bytes, before the end of its program headers"},
      {"a segment past the end", elfImage([](Ehdr&, Phdr& p, std::size_t&) { p.p_offset = 4096; }),
       "is damaged: it is cut short: 8192 bytes where its contents take 12288"},
      {"a segment at an offset that wraps around",
       elfImage([](Ehdr&, Phdr& p, std::size_t&) { p.p_offset = ~decltype(p.p_offset){0} - 16; }),
       "is damaged: its program headers are damaged"},
      {"more of a segment in the file than in memory", elfImage([](Ehdr&, Phdr& p, std::size_t&) { p.p_memsz = 16; }),
       "is damaged: its program headers are damaged"},
      {"nothing to load", elfImage([](Ehdr&, Phdr& p, std::size_t&) { p.p_type = PT_NOTE; }),
       "is damaged: it has nothing to load"},
      {"cut inside its header", elfImage().substr(0, 20), "is damaged: it is not a shared object (no ELF header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites the same m.so, which is fine because the file is only examined here, not
    // opened as a module. The user running the test is named as the player, so the owner gives no
    // cause for refusal.
    EXPECT_EQ(moduleFileProblem(put("m.so", c.bytes), ::geteuid()), c.problem);
  }
}

// A module cut short is mapped past its end by dlopen, and the game died
// of SIGBUS at the first touch of a page that was not there.
TEST_F(ModuleFiles, TheBuildsOwnModuleWholeAndCutShort) {
  const std::string path = copyOf("pictures.so", "pictures.so");
  EXPECT_EQ(moduleFileProblem(path, ::geteuid()), "");
  fs::create_symlink(path, dir_ / "linked.so");
  EXPECT_EQ(moduleFileProblem((dir_ / "linked.so").string(), ::geteuid()), "") << "a link to a whole module";
  // Still longer than the program headers but shorter than the segments they describe. The full
  // length depends on how the module was built, so only the start of the message is compared.
  fs::resize_file(path, 40000);
  EXPECT_TRUE(moduleFileProblem(path, ::geteuid()).starts_with("is damaged: it is cut short: 40000 bytes where its contents take "));
  fs::resize_file(path, 100);
  // A 64-bit ELF header takes 64 bytes and one program header 56, so a table right behind the
  // header ends at byte 120 at the earliest, past the 100 left.
  EXPECT_EQ(moduleFileProblem(path, ::geteuid()), "is damaged: it is cut short: 100 bytes, before the end of its program headers");
}

TEST_F(ModuleFiles, OnlyARegularFileThatNoStrangerMayChange) {
  fs::create_directory(dir_ / "folder.so");
  EXPECT_EQ(moduleFileProblem((dir_ / "folder.so").string(), ::geteuid()), "is damaged: it is a directory");
  // Opened, it would hold the game until someone wrote to it.
  ASSERT_EQ(mkfifo((dir_ / "fifo.so").c_str(), 0600), 0);
  EXPECT_EQ(moduleFileProblem((dir_ / "fifo.so").string(), ::geteuid()), "is damaged: it is not a regular file");
  EXPECT_EQ(moduleFileProblem("/dev/zero", ::geteuid()), "is damaged: it is not a regular file");
  EXPECT_EQ(moduleFileProblem((dir_ / "absent.so").string(), ::geteuid()),
            "cannot be read: No such file or directory");

  const std::string path = copyOf("pictures.so", "pictures.so");
  fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(moduleFileProblem(path, ::geteuid()), "is not opened: any user may write to it");
  // Taken back so that the refusal below can only come from the owner.
  fs::permissions(path, fs::perms::others_write, fs::perm_options::remove);
  // Another user's file: as root, given away; otherwise the player is
  // someone else.
  uid_t player = ::geteuid() + 1;
  // Only root can give a file away. For user 1000 the file stays with 1000 and the player is 1001;
  // for root the file goes to 4321 and the player is 0. The player must not be the owner in either
  // case, and the owner must not be root, whose files are accepted.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 4321, static_cast<gid_t>(-1)), 0);
    player = 0;
  }
  const std::string owner = std::to_string(::geteuid() == 0 ? 4321 : ::geteuid());
  EXPECT_EQ(moduleFileProblem(path, player), "is not opened: it belongs to user " + owner + ", neither to you nor to root");
}

TEST_F(ModuleFiles, OpeningTellsWhatWasFoundWhere) {
  const std::string dir = dir_.string();
  ModuleEntry entry = openModuleEntryIn(BUILT_MODULES, "pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL);
  EXPECT_NE(entry.address, nullptr) << entry.problem;

  // The scratch folder is still empty. The entry's built flag tells whether this build makes such
  // a module, not whether the file was found, so it stays true here and is false for the telescope
  // below.
  entry = openModuleEntryIn(dir, "pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL);
  EXPECT_EQ(entry.address, nullptr);
  EXPECT_TRUE(entry.built);
  EXPECT_EQ(entry.problem, "no pictures.so in " + dir);
  entry = openModuleEntryIn(dir, "telescope", "valtakoura_telescope");
  EXPECT_FALSE(entry.built) << "this build makes no such module";

  // Never called into: its entry point would end the test.
  entry = openModuleEntryIn(OTHER_VERSION_MODULES, "pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL);
  EXPECT_EQ(entry.address, nullptr);
  EXPECT_EQ(entry.problem, std::string(OTHER_VERSION_MODULES) + "/pictures.so is from version 1.9.0 of the game, not " +
                               VALTAKOURA_VERSION);

  // A genuine module of this version under another's name: it gets as far as the lookup of the
  // entry point, and that is what fails.
  copyOf("pictures.so", "alsa.so");
  entry = openModuleEntryIn(dir, "alsa", VALTAKOURA_ALSA_SPEAKER_SYMBOL);
  EXPECT_EQ(entry.address, nullptr);
  EXPECT_EQ(entry.problem, "alsa.so has no valtakoura_alsa_speaker");

  // A shared object, but not one of the game's.
  Dl_info zlib{};
  // Asks the dynamic linker which loaded file holds zlibVersion, which gives a real shared object
  // without knowing where the system keeps it.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
  fs::copy_file(zlib.dli_fname, dir_ / "pictures.so");
  entry = openModuleEntryIn(dir, "pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL);
  EXPECT_EQ(entry.problem, dir + "/pictures.so is no module of this game");

  // A new file: the one opened may still be mapped.
  fs::remove(dir_ / "pictures.so");
  // Because the old name was removed, this makes a new file; writing over the old one would have
  // taken the pages away from under a mapping of it.
  put("pictures.so", "");
  entry = openModuleEntryIn(dir, "pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL);
  EXPECT_EQ(entry.problem, dir + "/pictures.so is damaged: it is empty");
}

// Where a binary looks: an installed one beside itself alone, any other
// in the build's folder, wherever it was copied to.
TEST_F(ModuleFiles, TheOneFolderAGameLooksIn) {
  const fs::path prefix = dir_ / "prefix";
  const fs::path binary = prefix / INSTALL_BINDIR / "valtakoura";
  const fs::path installed = prefix / INSTALL_LIBDIR / "valtakoura";
  fs::create_directories(binary.parent_path());
  // Neither the game's data nor a module folder is under the prefix yet, so the binary does not
  // count as installed.
  EXPECT_EQ(moduleDirectory(binary.string()), BUILT_MODULES) << "a binary copied alone";
  EXPECT_EQ(moduleDirectory("/nowhere/at/all/valtakoura"), BUILT_MODULES);
  // The folder an installation once was searched in too: nothing there
  // is ever opened.
  fs::create_directories(prefix / "modules");
  fs::create_directories(prefix / INSTALL_DATADIR / "games" / "valtakoura");
  // The module folder does not exist at this point: the data alone marks an installation, and the
  // answer is where its modules belong, not the build's folder.
  EXPECT_EQ(moduleDirectory(binary.string()), installed.lexically_normal().string()) << "installed, by its data";
  fs::remove_all(prefix / INSTALL_DATADIR);
  fs::create_directories(installed);
  EXPECT_EQ(moduleDirectory(binary.string()), installed.lexically_normal().string()) << "installed, by its modules";
  EXPECT_EQ(moduleDirectory(""), "");
}

TEST(ModuleNotes, EachModuleIsToldOnceAndOnlyWhereTheBuildMakesIt) {
  // The built flag keeps its default, which counts as a module this build makes.
  ModuleEntry missing;
  missing.problem = "no pictures.so in /x";
  noteModuleProblem("pictures", missing, "the game drew its pictures itself");
  missing.problem = "told a second time";
  // The name decides what counts as told: the second problem differs from the first and is dropped
  // all the same.
  noteModuleProblem("pictures", missing, "the game drew its pictures itself");
  ModuleEntry notBuilt;
  notBuilt.built = false;
  notBuilt.problem = "no telescope.so in /x";
  noteModuleProblem("telescope", notBuilt, "no stars");
  // Reading the notes also empties the list, so the call below finds nothing. The telescope left
  // no note because its built flag is false.
  EXPECT_EQ(moduleNotes(), std::vector<std::string>{"no pictures.so in /x; the game drew its pictures itself."});
  EXPECT_TRUE(moduleNotes().empty()) << "told once";
}

}  // namespace
