#include "platform/replay/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/replay/recording.h"

std::unique_ptr<RecordingFile> RecordingFile::create(const std::string& path, std::string& error) {
  // Asked of the name first for the plain reason; a FIFO that has a reader
  // or a device would open, and one without would block or fail otherwise.
  const auto refused = [&](const struct stat& st) {
    if (S_ISREG(st.st_mode)) return false;
    error = S_ISDIR(st.st_mode) ? "a directory" : "not a regular file";
    return true;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && refused(st)) return nullptr;
  // O_NONBLOCK and O_NOCTTY for whatever is swapped in between: it must
  // neither block the start nor become the controlling terminal.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || refused(st) || ::ftruncate(fd, 0) != 0) {
    if (error.empty()) error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // A write past the file size limit then fails with EFBIG, as a full disk
  // does, instead of killing the game (and the rest of the recording with
  // it) by SIGXFSZ; the save ignores it the same way.
  std::signal(SIGXFSZ, SIG_IGN);
  return std::unique_ptr<RecordingFile>(new RecordingFile(fd, path));
}

RecordingFile::~RecordingFile() { ::close(fd_); }

void RecordingFile::write(std::string_view lines) {
  if (error_ != 0) return;
  std::size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      // A line cut short would be a damaged recording: without it the
      // recording replays up to where it stops.
      cutShort_ = ::ftruncate(fd_, written_) != 0;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<long long>(lines.size());
  lines_ += static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

std::string RecordingFile::problem() const {
  if (error_ == 0) return "";
  const std::string why = std::strerror(error_);
  if (lines_ == 0) return "the recording " + path_ + " is empty: writing it failed: " + why;
  return "the recording " + path_ + " is incomplete: it stops after line " + std::to_string(lines_) +
         (cutShort_ ? " and a part of the next" : "") + ", where writing failed: " + why;
}

Recorder::Recorder(Host& inner, RecordingFile& out, std::string_view language, std::string_view arguments,
                   const recording::StartSave& save)
    : Recorder(inner, Writer([&out](std::string_view lines) { out.write(lines); }), language, arguments, save) {}

Recorder::Recorder(Host& inner, std::ostream& out, std::string_view language, std::string_view arguments,
                   const recording::StartSave& save)
    : Recorder(inner, Writer([&out](std::string_view lines) { out << lines << std::flush; }), language, arguments,
               save) {}

Recorder::Recorder(Host& inner, Writer write, std::string_view language, std::string_view arguments,
                   const recording::StartSave& save)
    : inner_(inner), write_(std::move(write)), start_(inner.monotonicSeconds()) {
  write_(recording::headerLine(VALTAKOURA_VERSION, language, arguments) + recording::saveLine(save));
  inner_.watchSize([this](int columns, int rows) {
    recording::Event e;
    e.kind = recording::Event::Kind::Size;
    e.time = sinceStart();
    e.columns = columns;
    e.rows = rows;
    write_(recording::eventLine(e));
    if (listener_) listener_(columns, rows);
  });
}

std::string Recorder::readKey(int timeoutMs) {
  std::string k = inner_.readKey(timeoutMs);
  recording::Event e;
  e.kind = k.empty() ? recording::Event::Kind::Timeout : recording::Event::Kind::Key;
  e.time = sinceStart();
  e.key = k;
  write_(recording::eventLine(e));
  return k;
}

double Recorder::timeOfDay() {
  recording::Event e;
  e.kind = recording::Event::Kind::Clock;
  e.clock = inner_.timeOfDay();
  write_(recording::eventLine(e));
  return e.clock;
}

double Recorder::monotonicSeconds() {
  recording::Event e;
  e.kind = recording::Event::Kind::Mono;
  e.time = sinceStart();
  write_(recording::eventLine(e));
  return e.time;
}
