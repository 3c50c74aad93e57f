/*
 * Finds the game's modules on disk, checks each file before the dynamic loader maps it, and hands
 * out the addresses of symbols in them. A request by name goes through a map of earlier openings,
 * which keeps failures as well as handles; the variant that takes a directory bypasses that map.
 * The checks go from the file's type, owner and mode to its ELF headers, then to dlopen, then to
 * the version the module reports. What goes wrong comes back as text in a ModuleEntry, which can
 * be filed as a note to be told once.
 */
#include "platform/system/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "core/data_dir.h"
#include "core/paths.h"
#include "platform/system/foreign_noise.h"

namespace {

// The ELF layout of this machine's word size: a module of the other one
// could not be loaded anyway.
#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif
constexpr unsigned char kByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
// Far more than any linker writes; past it the header is nonsense.
constexpr unsigned kMostProgramHeaders = 256;

// pread may return fewer bytes than asked, so the loop goes on until the length is filled. End of
// file before that counts as failure.
bool readAt(int fd, void* into, std::size_t length, std::uint64_t offset) {
  auto* at = static_cast<char*>(into);
  while (length > 0) {
    const ssize_t n = pread(fd, at, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// What is wrong with an opened regular file of `size` bytes as a shared
// object, "" when nothing: every count and offset is checked against the
// file before it is used.
std::string elfProblem(int fd, std::uint64_t size) {
  if (size == 0) return "it is empty";
  Ehdr header{};
  if (size < sizeof header || !readAt(fd, &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "it is not a shared object (no ELF header)";
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kByteOrder)
    return "it is made for another kind of machine";
  if (header.e_type != ET_DYN) return "it is not a shared object";
  // The table is read straight into an array of Phdr, so the entry size must match exactly.
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 || header.e_phnum > kMostProgramHeaders)
    return "its program headers are damaged";
  const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Phdr);
  // Compared by subtraction so that a huge offset cannot wrap a sum. With 64-bit headers of 56
  // bytes, two entries at offset 900 of a 1000-byte file need 112 bytes where 100 are left.
  if (header.e_phoff > size || tableSize > size - header.e_phoff)
    return "it is cut short: " + std::to_string(size) + " bytes, before the end of its program headers";
  std::vector<Phdr> segments(header.e_phnum);
  if (!readAt(fd, segments.data(), tableSize, header.e_phoff)) return "it cannot be read";
  std::uint64_t needed = 0;
  bool loadable = false;
  for (const Phdr& s : segments) {
    if (s.p_type != PT_LOAD) continue;
    loadable = true;
    if (s.p_filesz > s.p_memsz) return "its program headers are damaged";
    if (s.p_offset > UINT64_MAX - s.p_filesz) return "its program headers are damaged";
    // The furthest end of any loaded segment: ends at 4096 and 9000 need 9000 bytes, so a file of
    // 8192 is cut short. Touching a mapped page past the end of the file would kill the process
    // with SIGBUS instead of giving an error.
    needed = std::max<std::uint64_t>(needed, std::uint64_t{s.p_offset} + s.p_filesz);
  }
  if (!loadable) return "it has nothing to load";
  if (needed > size)
    return "it is cut short: " + std::to_string(size) + " bytes where its contents take " + std::to_string(needed);
  return "";
}

// These texts start with a verb because openIn puts the path before them; those of elfProblem
// start with "it" to follow "is damaged: ".
std::string statProblem(const struct stat& st, uid_t player) {
  if (S_ISDIR(st.st_mode)) return "is damaged: it is a directory";
  if (!S_ISREG(st.st_mode)) return "is damaged: it is not a regular file";
  // Whoever may change the file may run any code as the player.
  if (st.st_uid != 0 && st.st_uid != player)
    return "is not opened: it belongs to user " + std::to_string(st.st_uid) + ", neither to you nor to root";
  if ((st.st_mode & S_IWOTH) != 0) return "is not opened: any user may write to it";
  return "";
}

// The modules this build makes, named by CMake.
bool builtHere(std::string_view name) {
  // The spaces at both ends make only whole names match: "als" is not found in " alsa ".
  const std::string_view built = " " VALTAKOURA_BUILT_MODULES " ";
  return built.find(" " + std::string(name) + " ") != std::string_view::npos;
}

// A module as the first opening in this run left it.
struct Opened {
  void* handle = nullptr;
  ModuleEntry failure;  // when there is no handle
};

// Every early return leaves the handle null and the problem filled in, which is how entryOf tells
// failure from success.
Opened openIn(const std::string& dir, std::string_view name) {
  Opened result;
  ModuleEntry& failure = result.failure;
  failure.built = builtHere(name);
  const std::string file = std::string(name) + ".so";
  const std::string path = paths::join(dir, file);
  struct stat st{};
  if (dir.empty() || stat(path.c_str(), &st) != 0) {
    // Kept before the string work below can change errno. With an empty dir stat was not called
    // and errno means nothing, so dir is tested first.
    const int why = errno;
    failure.problem = dir.empty() || why == ENOENT || why == ENOTDIR
                          ? "no " + file + " in " + (dir.empty() ? "the game's folder" : dir)
                          : path + " cannot be read: " + std::strerror(why);
    return result;
  }
  // Must come before dlopen, which already runs the module's initialisers.
  if (std::string problem = moduleFileProblem(path, geteuid()); !problem.empty()) {
    failure.problem = path + " " + problem;
    return result;
  }
  void* handle = nullptr;
  {
    const ForeignNoiseMuted muted;
    // RTLD_NOW makes a missing function fail here rather than at its first call; RTLD_LOCAL keeps
    // the module's symbols out of the lookups of libraries loaded later.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    const char* why = dlerror();
    std::string text = why != nullptr ? why : "";
    // dlerror names the file first where the fault is in it.
    if (text.starts_with(path + ": ")) text.erase(0, path.size() + 2);
    failure.problem = "cannot open " + path + (text.empty() ? "" : ": " + text);
    return result;
  }
  using Version = const char* (*)();
  const auto version = reinterpret_cast<Version>(dlsym(handle, VALTAKOURA_MODULE_VERSION_SYMBOL));
  if (version == nullptr || std::string_view(version()) != VALTAKOURA_VERSION) {
    // Built before dlclose, because the version text lives in the module and is unmapped with it.
    failure.problem = path + (version == nullptr ? " is no module of this game"
                                                 : " is from version " + std::string(version()) +
                                                       " of the game, not " VALTAKOURA_VERSION);
    // Never called into, so it may go again.
    dlclose(handle);
    return result;
  }
  result.handle = handle;
  return result;
}

ModuleEntry entryOf(const Opened& module, std::string_view name, const char* symbol) {
  if (module.handle == nullptr) return module.failure;
  ModuleEntry entry;
  entry.address = dlsym(module.handle, symbol);
  if (entry.address == nullptr) entry.problem = std::string(name) + ".so has no " + symbol;
  return entry;
}

// std::less<> lets a string_view be looked up without making a string.
std::map<std::string, Opened, std::less<>>& opened() {
  static std::map<std::string, Opened, std::less<>> modules;
  return modules;
}

struct Note {
  std::string text;
  bool told = false;
};

std::map<std::string, Note, std::less<>>& notes() {
  static std::map<std::string, Note, std::less<>> noted;
  return noted;
}

}  // namespace

std::string moduleDirectory(const std::string& executable) {
  if (executable.empty()) return "";
  // Worked out by CMake from the install layout and the build tree.
  std::string installed = besideExecutable(executable, VALTAKOURA_MODULES_FROM_BINARY);
  // An installed game gets its own folder even when that is absent, so it does not fall back to
  // the build tree.
  if (isInstalledGame(executable) || paths::isDirectory(installed)) return installed;
  return VALTAKOURA_BUILT_MODULES_DIR;
}

std::string moduleFileProblem(const std::string& path, uid_t player) {
  struct stat st{};
  // Reads errno when called, so it has to follow the failed call directly.
  const auto unreadable = [] { return "cannot be read: " + std::string(std::strerror(errno)); };
  if (stat(path.c_str(), &st) != 0) return unreadable();
  if (std::string problem = statProblem(st, player); !problem.empty()) return problem;
  // Not blocking: a FIFO put in its place since must not hold the game.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return unreadable();
  struct stat got{};
  std::string problem;
  // The path may name another file by now; device and inode tie the opened file to the one
  // statProblem passed. The size comes from the open descriptor too.
  if (fstat(fd, &got) != 0) problem = unreadable();
  else if (got.st_dev != st.st_dev || got.st_ino != st.st_ino) problem = "is not opened: it changed as it was read";
  else if (std::string why = elfProblem(fd, static_cast<std::uint64_t>(got.st_size)); !why.empty())
    problem = "is damaged: " + why;
  close(fd);
  return problem;
}

// A failure is remembered as well: a module put in place after the first request is not seen until
// the next run.
ModuleEntry openModuleEntry(std::string_view name, const char* symbol) {
  auto known = opened().find(name);
  if (known == opened().end())
    known = opened().emplace(std::string(name), openIn(moduleDirectory(executablePath()), name)).first;
  return entryOf(known->second, name, symbol);
}

// Opens afresh at each call. The handle is not closed, so the address stays valid.
ModuleEntry openModuleEntryIn(const std::string& dir, std::string_view name, const char* symbol) {
  return entryOf(openIn(dir, name), name, symbol);
}

// The first problem noted for a name stays; later ones are dropped.
void noteModuleProblem(std::string_view name, const ModuleEntry& entry, std::string_view instead) {
  if (!entry.built || notes().contains(name)) return;
  notes().emplace(std::string(name), Note{entry.problem + "; " + std::string(instead) + "."});
}

std::vector<std::string> moduleNotes() {
  std::vector<std::string> lines;
  for (auto& [name, note] : notes()) {
    if (!note.told) lines.push_back(note.text);
    // Told notes stay in the map, so the same name cannot be noted again.
    note.told = true;
  }
  return lines;
}
