// The bytes that bring a terminal from what it shows to what it should
// show. The host writes its updates itself, past curses: curses sends
// foreground and background again on every colour change, paints blanks in
// a colour no one sees and resets to its default pair after every update,
// which makes a one-row menu step twice what it need be. Every sequence
// still comes from the terminal's terminfo entry; curses keeps the modes,
// the input and the restoring.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace termupdate {

// What one cell of the window shows, in the terminal's own colour numbers
// (0xRRGGBB where it takes direct colour).
struct Look {
  char32_t ch = U' ';
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const Look&, const Look&) = default;
};

// What the terminal can do, as its terminfo entry says. An empty string is
// a capability the terminal lacks.
struct Capabilities {
  std::string cup, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr, home;
  std::string clear, ed, el, sgr0, bold, dim, rev, blink, setaf, setab, civis, cnorm;
  bool bce = false;   // an erase fills with the current background
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only when the next character comes
  // The tty passes a line feed on as it is (no ONLCR), so a cud1 that is
  // one moves straight down.
  bool lineFeedMovesDown = false;
  bool colours = true;
  // 24-bit colour the terminal announced outside terminfo (COLORTERM):
  // the one place where the sequence is not terminfo's.
  bool ownDirectColour = false;
};

// The current terminal's entry (setupterm or newterm has been called).
Capabilities fromTerminfo(bool colours, bool ownDirectColour);

class Writer {
 public:
  explicit Writer(Capabilities caps) : caps_(std::move(caps)) {}

  // The bytes that make the terminal show want (rows x cols cells, row by
  // row) with the cursor at (cursorRow, cursorCol) from 0, or hidden.
  // eraseGround, where given, is the one background erases may leave: a
  // picture's colours are written, as a terminal that keeps erased cells
  // apart from written ones (tmux) does not say what colour they are.
  static constexpr int kAnyGround = -3;
  std::string update(const std::vector<Look>& want, int rows, int cols, bool cursorOn, int cursorRow, int cursorCol,
                     int eraseGround = kAnyGround);

  // The terminal may show anything now: a resize, a resume, something
  // drawn past the writer. The next update starts with a clear.
  void forget();

  // Something was drawn past the writer (a picture): the next update
  // starts with a clear. Returns the bytes that put the cursor where it
  // belongs, shown or hidden.
  std::string drawnPast(bool cursorOn, int cursorRow, int cursorCol);

  // Back to the terminal's normal attributes, before it is handed back.
  std::string release();

 private:
  struct Pen {
    bool known = false;
    int fg = -1;
    int bg = -1;
    bool bold = false, dim = false, reverse = false, blink = false;
  };
  struct Cursor {
    int row = -1;  // -1: not known (after a wrap or before the first update)
    int col = -1;
    Pen pen;
  };

  // The shortest way to the new screen found so far: its bytes, where it
  // leaves the cursor and what it leaves in the bottom right corner.
  struct Way {
    std::string bytes;
    Cursor cursor;
    Look corner;
    bool found = false;
    void consider(std::string candidate, const Cursor& at, const Look& cornerLook);
  };
  // The changes alone: their bytes and where they leave the cursor, and
  // for each row the bytes before it, the cursor there and its first
  // changed column.
  struct Changes {
    std::string bytes;
    Cursor end;
    std::vector<std::size_t> before;
    std::vector<Cursor> at;
    std::vector<int> first;
  };
  // Where an erase to the end of the screen may start, and a guess of
  // what the way through it costs.
  struct EraseStart {
    std::size_t guess;
    int row, col;
  };

  void priceClear(Way& best, const std::vector<Look>& want, int rows, int cols) const;
  Changes changesAlone(const std::vector<Look>& want, int rows, int cols) const;
  std::vector<EraseStart> eraseStarts(const Changes& changes, const std::vector<Look>& want, int rows, int cols) const;
  void priceErases(Way& best, const Changes& changes, const std::vector<Look>& want, int rows, int cols) const;
  void taken(const Way& way, const std::vector<Look>& want, int rows, int cols);
  std::string cursorTo(bool on, int row, int col, const std::vector<Look>& want, int cols);

  std::string penTo(Pen& pen, const Look& look) const;
  bool penFits(const Pen& pen, const Look& look) const;
  std::string moveTo(const Cursor& from, int row, int col, const std::vector<Look>& want, int cols) const;
  std::string paintRow(Cursor& cur, int row, int from, const std::vector<Look>& want, const std::vector<Look>& shown,
                       int rows, int cols, bool allowErase) const;
  Look erasedLook(const Look& ground, bool byClear) const;
  Look groundFrom(const std::vector<Look>& want, std::size_t from) const;
  std::string erasedFrom(Cursor& cur, int row, int col, const std::vector<Look>& want, std::vector<Look>& shown,
                         int rows, int cols) const;
  std::string colour(bool fg, int value) const;
  std::string cap(const std::string& s) const;
  std::string cap(const std::string& s, int a) const;
  std::string cap(const std::string& s, int a, int b) const;
  const std::string& cached(const std::string& s, int a, int b, int args) const;

  Capabilities caps_;
  // Keyed by the capability's place in caps_ and its parameters.
  mutable std::map<std::tuple<const std::string*, int, int>, std::string> cache_;
  std::vector<Look> shown_;
  bool valid_ = false;
  int rows_ = 0;
  int cols_ = 0;
  Cursor cursor_;
  int cursorVisible_ = -1;  // -1: not known
  int onlyGround_ = kAnyGround;
};

}  // namespace termupdate
