/*
 * Builds byte strings for a terminal and writes them to a descriptor. finalScreenText turns screen
 * cells into UTF-8 lines and calls sgr where the attributes change; titleSequences gives the
 * framing of a window title and titleText the text inside it. These builders keep no state between
 * calls and only return strings. writeAll alone does I/O and takes any bytes.
 */
#include "platform/terminal/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/cp437.h"

namespace termout {

std::string sgr(const Attr& attr, termcolor::Depth depth, bool hasDim) {
  using termcolor::Depth;
  const termcolor::TermColor t = termcolor::mapColor(attr.fg, attr.bg, depth, hasDim);
  // The leading 0 clears what earlier cells set, so it must come before the colours and
  // attributes.
  std::string s = "\x1b[0";
  const auto rgb = [](int c) {
    return std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 255) + ";" + std::to_string(c & 255);
  };
  switch (depth) {
    case Depth::Direct:
      s += ";38;2;" + rgb(t.fg) + ";48;2;" + rgb(t.bg);
      break;
    case Depth::Colors256:
      s += ";38;5;" + std::to_string(t.fg) + ";48;5;" + std::to_string(t.bg);
      break;
    case Depth::Colors16:
      // Bright foregrounds have their own range: 12 becomes 94, while 4 becomes 34.
      s += ";" + std::to_string(t.fg < 8 ? 30 + t.fg : 90 + t.fg - 8) + ";" + std::to_string(40 + t.bg);
      break;
    case Depth::Colors8:
      s += ";" + std::to_string(30 + t.fg) + ";" + std::to_string(40 + t.bg);
      break;
    case Depth::Mono:
      break;
  }
  if (t.bold) s += ";1";
  if (t.dim) s += ";2";
  if (t.reverse) s += ";7";
  if (attr.blink) s += ";5";
  return s + "m";
}

std::string finalScreenText(const Screen& screen, termcolor::Depth depth, bool hasDim) {
  int lastRow = screen.cursorRow - 1;
  // With the cursor on row 5, column 1 ends the output at row 4 and column 3 at row 5.
  if (screen.cursorColumn > 1) lastRow = screen.cursorRow;
  if (lastRow > kRows) lastRow = kRows;
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    int end = kCols;
    while (end > 0) {
      const Cell& c = screen.at(row, end);
      if (c.ch != ' ' || c.attr.bg != 0 || c.attr.blink) break;
      --end;
    }
    // Each row ends in a reset, so its first cell needs a sequence even when it equals the default
    // Attr.
    bool first = true;
    Attr current;
    for (int col = 1; col <= end; ++col) {
      const Cell& c = screen.at(row, col);
      if (first || !(c.attr == current)) {
        out += sgr(c.attr, depth, hasDim);
        current = c.attr;
        first = false;
      }
      out += cp437::encodeUtf8(cp437::toUnicode[c.ch]);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

TitleSequences titleSequences(std::string_view term, const char* tsl, const char* fsl, const char* dsl) {
  TitleSequences t;
  if (tsl != nullptr && *tsl != '\0' && fsl != nullptr && *fsl != '\0') {
    t.before = tsl;
    t.after = fsl;
    // dsl empties the title where the stack is missing.
    if (dsl != nullptr) t.restore = dsl;
    // The pop follows dsl; the other way round, dsl would empty the title just put back.
    t.restore += kTitlePop;
    return t;
  }
  // Terminfo leaves the status line out of most entries of terminals that
  // take OSC 2 (xterm's own): known by the family name, before "-" or ".".
  const std::string_view family = term.substr(0, term.find_first_of("-."));
  // The whole family must match: "xterm-256color" is cut to "xterm", and a name without "-" or "."
  // is compared entire.
  for (const std::string_view known : {"xterm", "rxvt", "screen", "tmux", "alacritty", "foot", "kitty", "wezterm",
                                       "vte", "gnome", "konsole", "st", "contour", "ghostty", "iterm2"}) {
    if (family == known) {
      t.before = "\x1b]2;";
      t.after = "\a";
      t.restore = kTitlePop;
      return t;
    }
  }
  return t;
}

std::string titleText(std::string_view title) {
  std::string out;
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    // C1 controls as UTF-8 (U+009C is ST) go too.
    if (c == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    if (c >= 0x20 && c != 0x7F) out += title[i];
  }
  return out;
}

bool writeAll(int fd, std::string_view bytes, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // Set once, so partial writes do not extend the time allowed.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int wait = -1;
      if (timeoutMs >= 0) {
        // Held at zero because poll takes a negative wait as for ever.
        wait = static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
      }
      pollfd out{fd, POLLOUT, 0};
      // Only a timeout gives up here; after readiness or a poll error, write is tried again and
      // reports any lasting failure itself.
      if (poll(&out, 1, wait) == 0) return false;
      continue;
    }
    // Part of the bytes may already have gone out when this returns false.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace termout
