#include "platform/terminal/terminal_update.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

#include "core/cp437.h"

namespace termupdate {

namespace {

std::string* g_sink = nullptr;

int sinkChar(int c) {
  g_sink->push_back(static_cast<char>(c));
  return c;
}

// tputs adds whatever padding the entry asks for.
std::string put(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  g_sink = &out;
  tputs(s, 1, sinkChar);
  g_sink = nullptr;
  return out;
}

std::string stringCap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

bool flagCap(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A blank shows only its background: its foreground, bold, dim and blink
// are nobody's concern.
bool blank(const Look& l) { return l.ch == U' ' && !l.reverse; }

bool sameLook(const Look& a, const Look& b) {
  if (a.ch != b.ch || a.reverse != b.reverse || a.bg != b.bg) return false;
  if (blank(a)) return true;
  return a.fg == b.fg && a.bold == b.bold && a.dim == b.dim && a.blink == b.blink;
}

void keepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

}  // namespace

Capabilities fromTerminfo(bool colours, bool ownDirectColour) {
  Capabilities c;
  c.cup = stringCap("cup");
  c.hpa = stringCap("hpa");
  c.vpa = stringCap("vpa");
  c.cuf = stringCap("cuf");
  c.cub = stringCap("cub");
  c.cuu = stringCap("cuu");
  c.cud = stringCap("cud");
  c.cuf1 = stringCap("cuf1");
  c.cub1 = stringCap("cub1");
  c.cuu1 = stringCap("cuu1");
  c.cud1 = stringCap("cud1");
  c.cr = stringCap("cr");
  c.home = stringCap("home");
  c.clear = stringCap("clear");
  c.ed = stringCap("ed");
  c.el = stringCap("el");
  c.sgr0 = stringCap("sgr0");
  c.bold = stringCap("bold");
  c.dim = stringCap("dim");
  c.rev = stringCap("rev");
  c.blink = stringCap("blink");
  c.setaf = stringCap("setaf");
  c.setab = stringCap("setab");
  c.civis = stringCap("civis");
  c.cnorm = stringCap("cnorm");
  c.bce = flagCap("bce");
  c.am = flagCap("am");
  c.xenl = flagCap("xenl");
  c.colours = colours && !c.setaf.empty() && !c.setab.empty();
  c.ownDirectColour = ownDirectColour;
  return c;
}

// Planning prices many ways to the same cells, so each sequence is worked
// out by terminfo once.
const std::string& Writer::cached(const std::string& s, int a, int b, int args) const {
  const auto key = std::make_tuple(&s, a, b);
  auto found = cache_.find(key);
  if (found != cache_.end()) return found->second;
  std::string value;
  if (args == 0) value = put(s.c_str());
  else if (args == 1) value = put(tiparm(s.c_str(), a));
  else value = put(tiparm(s.c_str(), a, b));
  return cache_.emplace(key, std::move(value)).first->second;
}

std::string Writer::cap(const std::string& s) const { return s.empty() ? s : cached(s, 0, 0, 0); }

std::string Writer::cap(const std::string& s, int a) const { return s.empty() ? s : cached(s, a, 0, 1); }

std::string Writer::cap(const std::string& s, int a, int b) const { return s.empty() ? s : cached(s, a, b, 2); }

std::string Writer::colour(bool fg, int value) const {
  if (caps_.ownDirectColour) {
    // Every cell of a 24-bit picture has pens of its own: in one buffer,
    // not a string for each part.
    char text[24] = "\x1b[38;2;";
    if (!fg) text[2] = '4';
    char* end = text + 7;
    for (const int part : {value >> 16, (value >> 8) & 255, value & 255}) {
      end = std::to_chars(end, text + sizeof text, part).ptr;
      *end++ = ';';
    }
    end[-1] = 'm';
    return std::string(text, end);
  }
  return cap(fg ? caps_.setaf : caps_.setab, value);
}

bool Writer::penFits(const Pen& pen, const Look& look) const {
  if (!pen.known || pen.reverse != look.reverse) return false;
  if (caps_.colours && pen.bg != look.bg) return false;
  if (blank(look)) return true;
  return (!caps_.colours || pen.fg == look.fg) && pen.bold == look.bold && pen.dim == look.dim &&
         pen.blink == look.blink;
}

// The fewest changes to the pen: attributes can only be turned off all
// at once, which takes the colours with them.
std::string Writer::penTo(Pen& pen, const Look& look) const {
  const bool isBlank = blank(look);
  const bool wantBold = isBlank ? pen.bold : look.bold;
  const bool wantDim = isBlank ? pen.dim : look.dim;
  const bool wantBlink = isBlank ? pen.blink : look.blink;
  std::string s;
  if (!pen.known || (pen.bold && !wantBold) || (pen.dim && !wantDim) || (pen.blink && !wantBlink) ||
      (pen.reverse && !look.reverse)) {
    s += cap(caps_.sgr0);
    pen = Pen{};
    pen.known = true;
  }
  if (wantBold && !pen.bold) s += cap(caps_.bold);
  if (wantDim && !pen.dim) s += cap(caps_.dim);
  if (look.reverse && !pen.reverse) s += cap(caps_.rev);
  if (wantBlink && !pen.blink) s += cap(caps_.blink);
  pen.bold = wantBold;
  pen.dim = wantDim;
  pen.reverse = look.reverse;
  pen.blink = wantBlink;
  if (caps_.colours) {
    if (!isBlank && pen.fg != look.fg) {
      s += colour(true, look.fg);
      pen.fg = look.fg;
    }
    if (pen.bg != look.bg) {
      s += colour(false, look.bg);
      pen.bg = look.bg;
    }
  }
  return s;
}

// The shortest way there: an absolute move, a relative one, or writing
// again the cells in between when the pen already suits them.
std::string Writer::moveTo(const Cursor& from, int row, int col, const std::vector<Look>& want, int cols) const {
  if (from.row == row && from.col == col) return "";
  std::string best = cap(caps_.cup, row, col);
  if (row == 0 && col == 0 && !caps_.home.empty()) keepShorter(best, cap(caps_.home));
  if (from.row < 0) return best;

  const auto horizontal = [&](int c0) {
    if (c0 == col) return std::string();
    std::string h = cap(caps_.hpa, col);
    if (h.empty()) h = std::string(64, '\0');  // no such move: never the shortest
    if (col == 0 && !caps_.cr.empty()) keepShorter(h, cap(caps_.cr));
    if (col > c0) {
      if (col - c0 == 1 && !caps_.cuf1.empty()) keepShorter(h, cap(caps_.cuf1));
      if (!caps_.cuf.empty()) keepShorter(h, cap(caps_.cuf, col - c0));
    } else {
      if (!caps_.cub1.empty() && c0 - col <= 4) {
        std::string back;
        for (int i = 0; i < c0 - col; ++i) back += cap(caps_.cub1);
        keepShorter(h, back);
      }
      if (!caps_.cub.empty()) keepShorter(h, cap(caps_.cub, c0 - col));
    }
    return h;
  };

  if (row == from.row) {
    keepShorter(best, horizontal(from.col));
    // Across cells that stay as they are, in the pen they already have.
    if (col > from.col && col - from.col <= 8) {
      std::string again;
      bool fits = true;
      for (int c = from.col; c < col && fits; ++c) {
        const Look& l = want[static_cast<std::size_t>(row * cols + c)];
        fits = penFits(from.pen, l);
        again += cp437::encodeUtf8(l.ch);
      }
      if (fits) keepShorter(best, again);
    }
    return best;
  }
  std::string v(64, '\0');
  if (from.row - row == 1 && !caps_.cuu1.empty()) keepShorter(v, cap(caps_.cuu1));
  if (row < from.row && !caps_.cuu.empty()) keepShorter(v, cap(caps_.cuu, from.row - row));
  if (row > from.row && !caps_.cud.empty()) keepShorter(v, cap(caps_.cud, row - from.row));
  // cud1 is often a line feed, which the tty may turn into a return too.
  if (row > from.row && row - from.row <= 4 && !caps_.cud1.empty() &&
      (caps_.cud1 != "\n" || caps_.lineFeedMovesDown)) {
    std::string down;
    for (int i = from.row; i < row; ++i) down += cap(caps_.cud1);
    keepShorter(v, down);
  }
  if (!caps_.vpa.empty()) keepShorter(v, cap(caps_.vpa, row));
  if (v.size() < 64) keepShorter(best, v + horizontal(from.col));
  return best;
}

std::string Writer::paintRow(Cursor& cur, int row, int from, const std::vector<Look>& want,
                             const std::vector<Look>& shown, int rows, int cols, bool allowErase) const {
  std::string out;
  const auto at = [&](const std::vector<Look>& v, int c) -> const Look& {
    return v[static_cast<std::size_t>(row * cols + c)];
  };
  const bool eraseWorks = !caps_.el.empty() && (caps_.bce || !caps_.colours);
  for (int c = from; c < cols; ++c) {
    if (sameLook(at(shown, c), at(want, c))) continue;
    // Blanks to the end of the row may go as one erase.
    if (allowErase && eraseWorks && blank(at(want, c)) && (onlyGround_ == kAnyGround || at(want, c).bg == onlyGround_)) {
      bool allBlank = true;
      for (int k = c + 1; k < cols && allBlank; ++k)
        allBlank = blank(at(want, k)) && at(want, k).bg == at(want, c).bg;
      if (allBlank) {
        Cursor viaErase = cur;
        std::string erase = moveTo(viaErase, row, c, want, cols);
        viaErase.row = row;
        viaErase.col = c;
        erase += penTo(viaErase.pen, at(want, c));
        erase += cap(caps_.el);
        Cursor viaCells = cur;
        std::string cells = paintRow(viaCells, row, c, want, shown, rows, cols, false);
        if (erase.size() < cells.size()) {
          cur = viaErase;
          return out + erase;
        }
        cur = viaCells;
        return out + cells;
      }
    }
    // Writing the last cell would scroll a terminal that wraps at once.
    if (row == rows - 1 && c == cols - 1 && caps_.am && !caps_.xenl) continue;
    out += moveTo(cur, row, c, want, cols);
    out += penTo(cur.pen, at(want, c));
    out += cp437::encodeUtf8(at(want, c).ch);
    cur.row = row;
    cur.col = c + 1;
    // In the last column the cursor waits to wrap; where it then stands
    // differs between terminals.
    if (cur.col >= cols) cur.row = cur.col = -1;
  }
  return out;
}

// The background most of the blanks from a cell on have: an erase there
// fills with it.
Look Writer::groundFrom(const std::vector<Look>& want, std::size_t from) const {
  Look ground;
  if (onlyGround_ != kAnyGround) {
    ground.bg = onlyGround_;
    return ground;
  }
  std::map<int, int> backgrounds;
  for (std::size_t i = from; i < want.size(); ++i)
    if (blank(want[i])) ++backgrounds[want[i].bg];
  int most = -1;
  for (const auto& [bg, n] : backgrounds)
    if (n > most) {
      most = n;
      ground.bg = bg;
    }
  return ground;
}

// What an erase in the ground leaves in a cell.
Look Writer::erasedLook(const Look& ground, bool byClear) const {
  Look erased = ground;
  // Without bce an erase leaves the terminal's own background, which is
  // no colour of the game's.
  if (caps_.colours && !caps_.bce) erased.bg = -2;
  // A terminal that cannot clear keeps whatever it shows: every cell is
  // written.
  if (byClear && caps_.clear.empty()) erased.ch = U'\0';
  return erased;
}

// The screen erased from (row, col) to its end (the whole of it by clear
// from the top left), then what is not blank on that. cur stands where
// the erase leaves it; shown becomes what the terminal then shows.
std::string Writer::erasedFrom(Cursor& cur, int row, int col, const std::vector<Look>& want,
                               std::vector<Look>& shown, int rows, int cols) const {
  const std::size_t from = static_cast<std::size_t>(row * cols + col);
  const bool byClear = from == 0;
  const Look ground = groundFrom(want, from);
  std::string out;
  if (!byClear) {
    out += moveTo(cur, row, col, want, cols);
    cur.row = row;
    cur.col = col;
  }
  out += penTo(cur.pen, ground);
  out += cap(byClear ? caps_.clear : caps_.ed);
  if (byClear && !caps_.clear.empty()) cur.row = cur.col = 0;
  std::fill(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end(), erasedLook(ground, byClear));
  out += paintRow(cur, row, col, want, shown, rows, cols, true);
  for (int r = row + 1; r < rows; ++r) out += paintRow(cur, r, 0, want, shown, rows, cols, true);
  return out;
}

void Writer::Way::consider(std::string candidate, const Cursor& at, const Look& cornerLook) {
  if (found && candidate.size() >= bytes.size()) return;
  found = true;
  bytes = std::move(candidate);
  cursor = at;
  corner = cornerLook;
}

// A clear and the whole screen on it.
void Writer::priceClear(Way& best, const std::vector<Look>& want, int rows, int cols) const {
  Cursor cur = cursor_;
  std::vector<Look> erased = shown_;
  std::string bytes = erasedFrom(cur, 0, 0, want, erased, rows, cols);
  best.consider(std::move(bytes), cur, erased.back());
}

// The changes alone, row by row, noting where each row starts.
Writer::Changes Writer::changesAlone(const std::vector<Look>& want, int rows, int cols) const {
  const auto index = [cols](int row, int col) { return static_cast<std::size_t>(row * cols + col); };
  const auto rowsCount = static_cast<std::size_t>(rows);
  Changes c;
  c.before.assign(rowsCount + 1, 0);
  c.at.resize(rowsCount + 1);
  c.first.assign(rowsCount, 0);
  c.end = cursor_;
  for (int row = 0; row < rows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    c.before[r] = c.bytes.size();
    c.at[r] = c.end;
    while (c.first[r] < cols && sameLook(want[index(row, c.first[r])], shown_[index(row, c.first[r])])) ++c.first[r];
    c.bytes += paintRow(c.end, row, 0, want, shown_, rows, cols, true);
  }
  return c;
}

// Pricing an erase from every row in full would paint the screen once a
// row. Each row is priced alone on an erased screen instead, from its start
// and from its first change: the guesses, shortest first.
std::vector<Writer::EraseStart> Writer::eraseStarts(const Changes& changes, const std::vector<Look>& want, int rows,
                                                    int cols) const {
  const auto rowsCount = static_cast<std::size_t>(rows);
  const Look ground = groundFrom(want, 0);
  const std::vector<Look> erased(want.size(), erasedLook(ground, false));
  Cursor probe;
  penTo(probe.pen, ground);
  std::vector<std::size_t> rowsOnErased(rowsCount + 1, 0);
  std::vector<std::size_t> fromFirstOnErased(rowsCount, 0);
  for (int row = rows - 1; row >= 0; --row) {
    const auto r = static_cast<std::size_t>(row);
    Cursor c = probe;
    c.row = row;
    c.col = 0;
    rowsOnErased[r] = rowsOnErased[r + 1] + paintRow(c, row, 0, want, erased, rows, cols, true).size();
    if (changes.first[r] > 0 && changes.first[r] < cols) {
      c = probe;
      c.row = row;
      c.col = changes.first[r];
      fromFirstOnErased[r] = paintRow(c, row, changes.first[r], want, erased, rows, cols, true).size();
    }
  }
  std::vector<EraseStart> starts;
  for (int row = 0; row < rows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    // The top left is the clear's.
    if (row > 0) starts.push_back({changes.before[r] + rowsOnErased[r], row, 0});
    if (changes.first[r] > 0 && changes.first[r] < cols)
      starts.push_back({changes.before[r] + fromFirstOnErased[r] + rowsOnErased[r + 1], row, changes.first[r]});
  }
  std::sort(starts.begin(), starts.end(), [](const EraseStart& a, const EraseStart& b) { return a.guess < b.guess; });
  return starts;
}

// The changes down to a row, or to a row's first change, then an erase to
// the end of the screen and what stands on that: only the erases that
// look shortest are worked out in full.
void Writer::priceErases(Way& best, const Changes& changes, const std::vector<Look>& want, int rows, int cols) const {
  const std::vector<EraseStart> starts = eraseStarts(changes, want, rows, cols);
  constexpr std::size_t kWorkedOut = 3;
  for (std::size_t k = 0; k < starts.size() && k < kWorkedOut; ++k) {
    const auto r = static_cast<std::size_t>(starts[k].row);
    if (changes.before[r] >= best.bytes.size()) continue;
    Cursor viaErase = changes.at[r];
    std::vector<Look> erased = shown_;
    std::string bytes = changes.bytes.substr(0, changes.before[r]) +
                        erasedFrom(viaErase, starts[k].row, starts[k].col, want, erased, rows, cols);
    best.consider(std::move(bytes), viaErase, erased.back());
  }
}

// The terminal now shows want, but for the corner a wrapping terminal
// cannot be written in.
void Writer::taken(const Way& way, const std::vector<Look>& want, int rows, int cols) {
  cursor_ = way.cursor;
  const bool cornerKept = caps_.am && !caps_.xenl && !want.empty();
  shown_ = want;
  if (cornerKept) shown_.back() = way.corner;
  valid_ = true;
  rows_ = rows;
  cols_ = cols;
}

std::string Writer::cursorTo(bool on, int row, int col, const std::vector<Look>& want, int cols) {
  std::string out;
  if (on) {
    out += moveTo(cursor_, row, col, want, cols);
    cursor_.row = row;
    cursor_.col = col;
    if (cursorVisible_ != 1) out += cap(caps_.cnorm);
    cursorVisible_ = 1;
  } else if (cursorVisible_ != 0) {
    out += cap(caps_.civis);
    cursorVisible_ = 0;
  }
  return out;
}

std::string Writer::update(const std::vector<Look>& want, int rows, int cols, bool cursorOn, int cursorRow,
                           int cursorCol, int eraseGround) {
  onlyGround_ = eraseGround;
  const bool mustClear = !valid_ || rows != rows_ || cols != cols_;
  if (mustClear) shown_.assign(want.size(), Look{U'\0'});
  // Every way is priced and the shortest taken: a clear and the screen on
  // it; the changes down to a row, or to a row's first change, then an
  // erase to the end of the screen and what stands on that; the changes
  // alone.
  Way best;
  priceClear(best, want, rows, cols);
  if (!mustClear) {
    const Changes changes = changesAlone(want, rows, cols);
    best.consider(changes.bytes, changes.end, shown_.back());
    if (!caps_.ed.empty()) priceErases(best, changes, want, rows, cols);
  }
  taken(best, want, rows, cols);
  return best.bytes + cursorTo(cursorOn, cursorRow, cursorCol, want, cols);
}

void Writer::forget() {
  valid_ = false;
  cursor_ = Cursor{};
  cursorVisible_ = -1;
}

std::string Writer::drawnPast(bool cursorOn, int cursorRow, int cursorCol) {
  valid_ = false;
  cursor_ = Cursor{};
  std::string out;
  if (cursorOn) {
    out += cap(caps_.cup, cursorRow, cursorCol);
    cursor_.row = cursorRow;
    cursor_.col = cursorCol;
  }
  // Where it went is not known: say it again.
  out += cap(cursorOn ? caps_.cnorm : caps_.civis);
  cursorVisible_ = cursorOn ? 1 : 0;
  return out;
}

std::string Writer::release() {
  cursor_.pen = Pen{};
  return cap(caps_.sgr0);
}

}  // namespace termupdate
