#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/save_file.h"

namespace termsignal {

SignalRestore g_restore;
volatile std::sig_atomic_t g_cursesActive = 0;
volatile std::sig_atomic_t g_stopRequested = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_stringOpen = 0;
int g_wakePipe[2] = {-1, -1};

// Every signal whose default is to end the process: each of them puts the
// terminal back first. (SIGKILL cannot be caught; the stops and SIGWINCH
// are handled; SIGXFSZ is ignored, so that a write past the file size limit
// fails with EFBIG and goes the ordinary failure way.)
std::vector<int> fatalSignals() {
  std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                        SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGVTALRM,
                        SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  s.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
  return s;
}

namespace {

// write(2) is async-signal-safe; curses and stdio are not.
void writeNow(const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" void onFatalSignal(int sig) {
  removeUnfinishedSave();
  if (g_cursesActive) {
    g_cursesActive = 0;
    // A picture cut off inside its string would take the restoring for
    // more of its data: the string ends first.
    if (g_stringOpen) writeNow("\x1b\\", 2);
    writeNow(g_restore.sequence, g_restore.length);
    if (g_restore.haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
  }
  // Die of the same signal, so the parent sees what happened.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

namespace {

void wakeUp(char byte) {
  const int saved = errno;
  // Non-blocking: a full pipe already says the same.
  [[maybe_unused]] const ssize_t n = write(g_wakePipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

// Whether this process may use the terminal; when it cannot tell (no
// controlling terminal), it may.
bool inForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

// Stops the process with `sig` as if it had no handler and returns when it
// goes on. False when it did not stop: the kernel ignores stop signals in
// an orphaned process group. Async-signal-safe.
bool stopWith(int sig) {
  g_continued = 0;
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  // Inside its own handler the signal is blocked.
  sigset_t just;
  sigset_t before;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, &before);
  raise(sig);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(sig, &ours, nullptr);
  return g_continued != 0;
}

namespace {

extern "C" void onStopSignal(int sig) {
  const int saved = errno;
  if (inForeground()) {
    g_stopRequested = sig;
    wakeUp(kStopByte);
  } else {
    // The terminal is the shell's now: nothing of it can be put back, and
    // touching it again would only raise this again. Stop at once.
    stopWith(sig);
  }
  errno = saved;
}

extern "C" void onContinue(int) {
  g_continued = 1;
  wakeUp(kStopByte);
}

}  // namespace

extern "C" void onResizeSignal(int) { wakeUp(kResizeByte); }

// The stops go through the host, so the terminal is given back first:
// Ctrl-Z, and reading or setting the terminal from the background. A
// background read or write that a parent allowed (the signal ignored)
// stays allowed.
void catchStops() {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
    struct sigaction before {};
    if (sig != SIGTSTP && sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = sig == SIGCONT ? onContinue : onStopSignal;
    sigemptyset(&act.sa_mask);
    // No SA_RESTART for the stops: a blocked key read returns, so the stop
    // is not delayed. Going on interrupts nothing: the wake-up pipe tells.
    act.sa_flags = sig == SIGCONT ? SA_RESTART : 0;
    sigaction(sig, &act, nullptr);
  }
}

void appendRestore(const char* s) {
  const std::size_t n = std::strlen(s);
  if (g_restore.length + n > sizeof g_restore.sequence) return;
  std::memcpy(g_restore.sequence + g_restore.length, s, n);
  g_restore.length += n;
}

}  // namespace termsignal
