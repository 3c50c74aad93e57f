// The terminal's signal handlers and what they share with the session and
// the host. A fatal signal puts the terminal back from what was set aside
// for it beforehand and ends the process with the same signal; a stop or a
// window change is only recorded, and the host acts on it at its next wait.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <vector>

namespace termsignal {

// What a fatal signal handler needs to put the terminal back. Filled before
// the handlers can run and only read by them, so they need no locks.
struct SignalRestore {
  char sequence[512];
  std::size_t length = 0;
  termios saved{};
  bool haveTermios = false;
};

extern SignalRestore g_restore;
extern volatile std::sig_atomic_t g_cursesActive;
// The signal to stop with (Ctrl-Z's, or the terminal's when it was read or
// set from outside the foreground); the main thread stops at its next wait.
extern volatile std::sig_atomic_t g_stopRequested;
// The process went on after a stop, its own or SIGSTOP's (which cannot be
// caught): the terminal is taken back and the whole screen painted again.
extern volatile std::sig_atomic_t g_continued;
// Set while a picture is written: what has gone out may end inside a
// control string (a sixel's DCS, kitty's APC, iTerm2's OSC), which a fatal
// signal then ends (ST) before it puts the terminal back.
extern volatile std::sig_atomic_t g_stringOpen;
// A stop asked for or the window changed size: the handler writes a byte
// here, so a wait for keys wakes up at once even when the signal comes
// just before it starts.
extern int g_wakePipe[2];
inline constexpr char kStopByte = 'z';
inline constexpr char kResizeByte = 'w';

// Every signal whose default is to end the process.
std::vector<int> fatalSignals();
extern "C" void onFatalSignal(int sig);
extern "C" void onResizeSignal(int);

// Whether this process may use the terminal; when it cannot tell (no
// controlling terminal), it may.
bool inForeground();
// Stops the process with `sig` as if it had no handler and returns when it
// goes on. False when it did not stop. Async-signal-safe.
bool stopWith(int sig);
// Ctrl-Z, and reading or setting the terminal from the background, go
// through the host.
void catchStops();

// Adds bytes to what a fatal signal writes to put the terminal back.
void appendRestore(const char* s);

}  // namespace termsignal
