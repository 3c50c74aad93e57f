// The recorder: a host that wraps any other and writes down what the game
// takes from it (keys with their times, waits that ran out, readings of
// both clocks, size changes), one line an event, written as it goes so that
// a crash or a kill keeps everything up to the last key.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/host.h"
#include "platform/replay/recording.h"

// The file --record names. A write that fails (a full disk, the file size
// limit) ends the recording there, cut back to its last whole line so that
// it still replays to that point, and the game plays on; the failure is
// kept to be told once the game is over.
class RecordingFile {
 public:
  // Made afresh. Anything but a regular file (a FIFO, a device, a
  // directory) is refused at once, as a replay's is; nullptr then, with
  // the reason.
  static std::unique_ptr<RecordingFile> create(const std::string& path, std::string& error);
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Whole lines, each ended by a line feed.
  void write(std::string_view lines);
  // "" while every line has been written; else that the recording is
  // incomplete, where it stops and why.
  std::string problem() const;

 private:
  RecordingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  long long written_ = 0;  // bytes of the lines written whole
  int lines_ = 0;
  int error_ = 0;          // errno of the write that failed
  bool cutShort_ = false;  // the part of a line it wrote could not be taken back
};

class Recorder : public Host {
 public:
  // Writes the header and the save the game starts with at once; times
  // count from now.
  Recorder(Host& inner, RecordingFile& out, std::string_view language, std::string_view arguments,
           const recording::StartSave& save);
  Recorder(Host& inner, std::ostream& out, std::string_view language, std::string_view arguments,
           const recording::StartSave& save);

  void present(const Screen& screen) override { inner_.present(screen); }
  std::string readKey(int timeoutMs) override;
  double timeOfDay() override;
  // Counted from the start, so that the recording holds exactly the value
  // the game was given.
  double monotonicSeconds() override;
  void sleepFor(double seconds) override { inner_.sleepFor(seconds); }
  Speaker& speaker() override { return inner_.speaker(); }
  void watchSize(SizeListener listener) override { listener_ = std::move(listener); }
  void setTitle(std::string_view title) override { inner_.setTitle(title); }
  void offerKeys(const KeyOffer& offer) override { inner_.offerKeys(offer); }
  void markCurrent(CellSpan cells) override { inner_.markCurrent(cells); }
  void showReplayState(ReplayState state, double speed) override { inner_.showReplayState(state, speed); }

 private:
  using Writer = std::function<void(std::string_view)>;
  Recorder(Host& inner, Writer write, std::string_view language, std::string_view arguments,
           const recording::StartSave& save);
  double sinceStart() { return inner_.monotonicSeconds() - start_; }

  Host& inner_;
  Writer write_;
  double start_;
  SizeListener listener_;
};
