#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"

std::string readRegularFile(const std::string& path, std::size_t largest) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one for ever.
  // O_NOCTTY: a terminal device must never become the controlling one.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) {
    const int error = errno;
    if (error == ENOENT) throw RuntimeFailure("File not found", "", ENOENT);
    failFromSystem("Path/File access error", error);
  }
  // Asked of the open descriptor, not of the name, so that nothing can be
  // swapped in between the test and the read.
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) failFromSystem("Device I/O error", errno);
  if (S_ISDIR(st.st_mode)) fail("Path/File access error", "a directory");
  if (!S_ISREG(st.st_mode)) fail("Bad file name", "not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > largest) fail("Bad file format", "file too large");

  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(file.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFromSystem("Device I/O error", errno);
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (text.size() > largest) fail("Bad file format", "file too large");
  }
  return text;
}
