#include "platform/terminal/terminal_pictures.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/cp437.h"
#include "platform/terminal/terminal_output.h"

extern char** environ;

namespace termpic {

using termcolor::Depth;

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::None: return "none";
    case Mode::Symbols: return "symbols";
    case Mode::Sixel: return "sixel";
    case Mode::Kitty: return "kitty";
    case Mode::Iterm: return "iterm";
  }
  return "none";
}

bool parseModeName(std::string_view name, Mode& mode) {
  for (Mode m : {Mode::None, Mode::Symbols, Mode::Sixel, Mode::Kitty, Mode::Iterm})
    if (name == modeName(m)) {
      mode = m;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Asking the terminal.

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a CSI parameter string "12;3;45".
std::vector<int> parameters(std::string_view p) {
  std::vector<int> out(1, 0);
  for (char c : p) {
    if (c == ';') out.push_back(0);
    else if (isDigit(c) && out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

// The report of the pen, "1$r0;38;2;85;85;85m" (terminals differ on
// whether 0 or 1 says the request was valid): whether its foreground is a
// 24-bit colour, or one of the 240 past the theme's sixteen. The groups
// are parted by ';', a group's parts by ':' ("38:2::85:85:85").
bool penTakesDirectColour(std::string_view body) {
  if (body.size() < 4 || (body[0] != '0' && body[0] != '1') || body.substr(1, 2) != "$r" || body.back() != 'm')
    return false;
  std::vector<std::vector<int>> groups(1, std::vector<int>(1, 0));
  for (const char c : body.substr(3, body.size() - 4)) {
    if (c == ';') groups.emplace_back(1, 0);
    else if (c == ':') groups.back().push_back(0);
    else if (isDigit(c) && groups.back().back() < 100000) groups.back().back() = groups.back().back() * 10 + (c - '0');
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g][0] != 38) continue;
    const auto part = [&](std::size_t k) {
      if (groups[g].size() > 1) return k < groups[g].size() ? groups[g][k] : -1;
      return g + k < groups.size() ? groups[g + k][0] : -1;
    };
    return part(1) == 2 || (part(1) == 5 && part(2) >= 16);
  }
  return false;
}

}  // namespace

TerminalReply parseReplies(std::string_view bytes, bool& complete) {
  TerminalReply reply;
  complete = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A report as a control string: DCS ... ST, which no key is. One not
    // yet ended may be Alt+P typed: the answers after it are still read.
    if (bytes.substr(i, 2) == "\x1bP") {
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end != std::string_view::npos) {
        reply.directColour = reply.directColour || penTakesDirectColour(bytes.substr(i + 2, end - i - 2));
        i = end + 2;
        continue;
      }
    }
    // A reply: ESC [ (?) digits and semicolons, then its final letter.
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      const bool privateMark = j < bytes.size() && bytes[j] == '?';
      if (privateMark) ++j;
      const std::size_t from = j;
      while (j < bytes.size() && (isDigit(bytes[j]) || bytes[j] == ';')) ++j;
      if (j < bytes.size()) {
        const std::vector<int> p = parameters(bytes.substr(from, j - from));
        if (privateMark && bytes[j] == 'c') {
          reply.answered = true;
          // The first number is the terminal's class, the rest its features.
          reply.sixel = std::find(p.begin() + 1, p.end(), 4) != p.end();
          complete = true;
          i = j + 1;
          continue;
        }
        if (!privateMark && bytes[j] == 't' && p.size() == 3 && p[0] == 6) {
          if (p[1] > 0 && p[2] > 0 && p[1] <= 1000 && p[2] <= 1000) {
            reply.cellHeight = p[1];
            reply.cellWidth = p[2];
          }
          i = j + 1;
          continue;
        }
      }
    }
    reply.otherBytes += bytes[i];
    ++i;
  }
  return reply;
}

TerminalReply askTerminal(int in, int out, int timeoutMs, std::string_view question) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto msLeft = [&] {
    return std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  // Room for the question is waited for within the time the answer may
  // take.
  if (!termout::writeAll(out, question, timeoutMs)) return {};
  std::string got;
  bool complete = false;
  TerminalReply reply;
  for (;;) {
    reply = parseReplies(got, complete);
    if (complete) break;
    const long long left = msLeft();
    if (left <= 0) break;
    pollfd p{in, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    // A terminal that keeps talking is not answering us; what it sent
    // still holds the keys typed meanwhile.
    if (got.size() > 4096) {
      reply = parseReplies(got, complete);
      break;
    }
  }
  return reply;
}

// ---------------------------------------------------------------------------
// Choosing.

Environment currentEnvironment(Depth depth) {
  Environment env;
  env.depth = depth;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.variables.emplace_back(*e);
  return env;
}

std::string variable(const Environment& env, std::string_view name) {
  for (const std::string& v : env.variables)
    if (v.size() > name.size() && v.compare(0, name.size(), name) == 0 && v[name.size()] == '=')
      return v.substr(name.size() + 1);
  return "";
}

// tmux and screen pass picture protocols on only when told to, and name
// the outer terminal in variables they inherit; what they say of
// themselves when asked is what holds.
bool insideMultiplexer(const Environment& env) {
  const std::string term = variable(env, "TERM");
  return !variable(env, "TMUX").empty() || !variable(env, "STY").empty() || term.starts_with("tmux") ||
         term.starts_with("screen");
}

std::string question(const Environment& env) {
  const bool colours = env.depth != Depth::Mono && env.depth != Depth::Direct;
  if (!colours || termcolor::announcesDirect(variable(env, "COLORTERM")) || insideMultiplexer(env) ||
      symbolsFor(env) == Symbols::ConsoleShades)
    return std::string(kQuestion);
  return "\x1b[16t" + std::string(kColourQuestion) + "\x1b[c";
}

Depth answeredDepth(Depth terminfo, const TerminalReply& reply) {
  return reply.directColour && terminfo != Depth::Mono ? Depth::Direct : terminfo;
}

bool questionNeeded(const Environment& env) {
  Mode forced;
  // A forced pixel mode still wants the cell size, which the terminal tells.
  if (parseModeName(variable(env, "VALTAKOURA_PICTURES"), forced))
    return forced == Mode::Sixel || forced == Mode::Kitty || forced == Mode::Iterm;
  // Asked always: sixel terminals often call themselves xterm, and the
  // pixel modes want the cell size.
  return true;
}

Symbols symbolsFor(const Environment& env) {
  const std::string term = variable(env, "TERM");
  return term == "linux" || term.starts_with("linux-") ? Symbols::ConsoleShades : Symbols::Blocks;
}

// ---------------------------------------------------------------------------
// Placing and drawing.

namespace {

// When neither the window nor the terminal says, chafa's own guess: cells
// twice as tall as wide.
constexpr int kGuessCellWidth = 10;
constexpr int kGuessCellHeight = 20;

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int imageHeight(Mode mode, const Placement& p) {
  const int h = p.rows * p.cellHeight;
  return mode == Mode::Sixel ? h / 6 * 6 : h;
}

Placement place(Mode mode, const Area& area) {
  Placement p;
  p.cellWidth = area.cellWidth > 0 ? area.cellWidth : kGuessCellWidth;
  p.cellHeight = area.cellHeight > 0 ? area.cellHeight : kGuessCellHeight;
  int rows = area.rows;
  if (mode != Mode::Kitty && area.top + rows >= area.windowRows) rows = area.windowRows - 1 - area.top;
  rows = std::max(rows, 1);
  const int width = kCols * p.cellWidth;
  const int height = rows * p.cellHeight;
  p.scale = std::max(1, std::min(width / kGraphicsWidth, height / kGraphicsHeight));
  // A page larger than the area even at 1:1 is shown smaller, as it fits.
  const bool fits = kGraphicsWidth <= width && kGraphicsHeight <= height;
  const int shownWidth = fits ? kGraphicsWidth * p.scale : std::min(width, height * kGraphicsWidth / kGraphicsHeight);
  const int shownHeight = fits ? kGraphicsHeight * p.scale : shownWidth * kGraphicsHeight / kGraphicsWidth;
  if (!fits) p.scale = 0;
  p.cols = std::min(kCols, ceilDiv(shownWidth, p.cellWidth));
  p.rows = std::min(rows, ceilDiv(shownHeight, p.cellHeight));
  // chafa cuts a sixel image to whole bands of six pixel rows; one more
  // cell row keeps the page whole.
  if (mode == Mode::Sixel && imageHeight(mode, p) < shownHeight && p.rows < rows) ++p.rows;
  p.col = (kCols - p.cols) / 2;
  p.row = (rows - p.rows) / 2;
  return p;
}

std::vector<TextCell> textOverPicture(const Screen& screen, int rows) {
  std::vector<TextCell> out;
  for (int r = 1; r <= std::min(rows, kRows); ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (standsOverPicture(cell)) out.push_back({r, c, cell});
    }
  return out;
}

}  // namespace termpic
