#include "platform/terminal/terminal_update.h"

#include <curses.h>
#include <term.h>

#include <map>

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

std::string Writer::cap(const std::string& s) const { return s.empty() ? s : put(s.c_str()); }

std::string Writer::cap(const std::string& s, int a) const {
  if (s.empty()) return s;
  return put(tiparm(s.c_str(), a));
}

std::string Writer::cap(const std::string& s, int a, int b) const {
  if (s.empty()) return s;
  return put(tiparm(s.c_str(), a, b));
}

std::string Writer::colour(bool fg, int value) const {
  if (caps_.ownDirectColour) {
    return std::string("\x1b[") + (fg ? "38" : "48") + ";2;" + std::to_string(value >> 16) + ";" +
           std::to_string((value >> 8) & 255) + ";" + std::to_string(value & 255) + "m";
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
    if (allowErase && eraseWorks && blank(at(want, c))) {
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

std::string Writer::paint(Cursor& cur, const std::vector<Look>& want, const std::vector<Look>& shown, int rows,
                          int cols) const {
  std::string out;
  for (int row = 0; row < rows; ++row) out += paintRow(cur, row, 0, want, shown, rows, cols, true);
  return out;
}

std::string Writer::update(const std::vector<Look>& want, int rows, int cols, bool cursorOn, int cursorRow,
                           int cursorCol) {
  const bool mustClear = !valid_ || rows != rows_ || cols != cols_;
  std::size_t changed = want.size();
  if (!mustClear) {
    changed = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (!sameLook(want[i], shown_[i])) ++changed;
  }

  std::string out;
  Cursor kept = cursor_;
  if (!mustClear) out = paint(kept, want, shown_, rows, cols);
  // The corner a wrapping terminal cannot be written in stays as it was.
  const bool cornerKept = caps_.am && !caps_.xenl && !want.empty();
  Look corner = cornerKept && !mustClear ? shown_.back() : Look{};

  // Where much changes, a clear may be shorter: the whole window in the
  // background most of it has, then what is not blank on that.
  if (mustClear || changed * 4 >= want.size()) {
    std::map<int, int> backgrounds;
    for (const Look& l : want)
      if (blank(l)) ++backgrounds[l.bg];
    Look ground;
    int most = -1;
    for (const auto& [bg, n] : backgrounds)
      if (n > most) {
        most = n;
        ground.bg = bg;
      }
    Cursor cleared = cursor_;
    std::string viaClear = penTo(cleared.pen, ground) + cap(caps_.clear);
    if (!caps_.clear.empty()) cleared.row = cleared.col = 0;
    // Without bce an erase leaves the terminal's own background, which is
    // no colour of the game's.
    Look erased = ground;
    if (caps_.colours && !caps_.bce) erased.bg = -2;
    // A terminal that cannot clear keeps whatever it shows: every cell is
    // written.
    if (caps_.clear.empty()) erased.ch = U'\0';
    const std::vector<Look> blankScreen(want.size(), erased);
    viaClear += paint(cleared, want, blankScreen, rows, cols);
    if (mustClear || viaClear.size() < out.size()) {
      out = std::move(viaClear);
      kept = cleared;
      corner = erased;
    }
  }
  cursor_ = kept;
  shown_ = want;
  if (cornerKept) shown_.back() = corner;
  valid_ = true;
  rows_ = rows;
  cols_ = cols;

  if (cursorOn) {
    out += moveTo(cursor_, cursorRow, cursorCol, want, cols);
    cursor_.row = cursorRow;
    cursor_.col = cursorCol;
    if (cursorVisible_ != 1) out += cap(caps_.cnorm);
    cursorVisible_ = 1;
  } else if (cursorVisible_ != 0) {
    out += cap(caps_.civis);
    cursorVisible_ = 0;
  }
  return out;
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
