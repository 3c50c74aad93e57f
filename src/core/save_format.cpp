#include "core/save_format.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game_state.h"
#include "core/numbers.h"

namespace {

// What a stored item may hold: the values the game itself can produce. A
// save outside them is refused at load, before the game can trip over it
// weeks later. Money and counts get room far beyond any game played, yet
// small enough that a week's arithmetic on them (rounding to a 32-bit whole
// number, the panel's millions) cannot overflow.
struct Range {
  enum Kind { Span, Whole, Status, Flag, Name };
  Kind kind;
  double low = 0;
  double high = 0;
};

constexpr double kMoney = 1e15;            // euros on an account or in a week's share
constexpr double kBalance = 2.147483e13;   // the panel's balance in hundredths of millions is a 32-bit whole number
constexpr double kCount = 1e15;            // soldiers, armies, companies, a count of news
constexpr double kPeople = 21474836470;    // a week's births, up to people / 10, are rounded to a 32-bit whole number
constexpr double kSatisfaction = 1e9;      // its week's migration is rounded to a 32-bit whole number
constexpr int kLongestName = 40;           // the company names of the game are at most 23 characters

constexpr Range span(double low, double high) { return {Range::Span, low, high}; }
constexpr Range whole(double low, double high) { return {Range::Whole, low, high}; }
constexpr Range kStatus{Range::Status};  // 14 neutral, 4 at war, 7 conquered: what the war screen knows
constexpr Range kFlag{Range::Flag};      // "on" or nothing
constexpr Range kName{Range::Name};      // a company's name

// One item of the file: a field of the state, or a reserved item that is
// written as a constant and dropped on reading.
struct ReservedText {};
struct ReservedNumber {};
using Field = std::variant<float*, double*, std::string*, ReservedText, ReservedNumber>;
struct Item {
  Field field;
  Range range{Range::Span};
};
using Line = std::vector<Item>;

// The three lines, item by item, with the range of every field.
std::vector<Line> layout(GameState& s) {
  Line line1, line2, line3;
  for (int i = 1; i <= 15; ++i) line1.push_back({&s.countryStatus[i], kStatus});
  for (int i = 1; i <= 15; ++i) line1.push_back({&s.countryArmy[i], span(-kCount, kCount)});

  for (int i = 1; i <= 5; ++i) line2.push_back({&s.budgetShare[i], whole(0, 100)});
  line2.push_back({&s.population, span(-kPeople, kPeople)});
  // 20 is the largest the building is enlarged to; news of a gift on top of
  // an enlargement under way makes it 21.
  line2.push_back({&s.buildingLevel, whole(1, 21)});
  for (int i = 1; i <= 5; ++i) line2.push_back({&s.supportLevel[i], whole(1, 30)});
  line2.push_back({&s.balance, span(-kBalance, kBalance)});
  line2.push_back({&s.weaponsAccount, span(-kMoney, kMoney)});
  line2.push_back({&s.bigCompanies, span(-kCount, kCount)});
  line2.push_back({&s.taxRate, whole(0, 100)});
  line2.push_back({&s.customsFee, whole(0, 100)});
  line2.push_back({&s.attackReadyPct, whole(0, 100)});
  line2.push_back({&s.defenceReadyPct, whole(0, 100)});
  line2.push_back({&s.mpCount, whole(0, 210)});  // ten seats a building level
  line2.push_back({ReservedText{}});
  line2.push_back({&s.buildingProposal, kFlag});
  line2.push_back({&s.fitnessCampBooked, kFlag});
  line2.push_back({&s.weekWeaponsShare, span(-kMoney, kMoney)});
  line2.push_back({&s.soldiers, span(-kCount, kCount)});
  line2.push_back({&s.biggestCompany, kName});
  line2.push_back({&s.secondCompany, kName});
  line2.push_back({&s.soldierFitnessPct, span(0, 100)});
  line2.push_back({&s.propagandaMoney, span(-kMoney, kMoney)});
  line2.push_back({ReservedNumber{}});

  line3.push_back({&s.trainingWeek, whole(0, 5)});
  line3.push_back({&s.trainees, span(0, kCount)});
  line3.push_back({&s.satisfactionPct, span(-kSatisfaction, kSatisfaction)});
  line3.push_back({&s.sequelNumber, span(-kCount, kCount)});
  line3.push_back({&s.lastNewsItem, whole(1, 85)});
  line3.push_back({&s.attackReadySoldiers, span(-kCount, kCount)});
  line3.push_back({&s.defenceReadySoldiers, span(-kCount, kCount)});
  line3.push_back({&s.warCount, whole(0, 15)});
  line3.push_back({&s.childAllowance, whole(0, 100)});
  line3.push_back({ReservedNumber{}});
  return {line1, line2, line3};
}

// Refuses a value outside its range before it is stored.
void checkNumber(double v, const Range& r) {
  switch (r.kind) {
    case Range::Status:
      if (v == CountryStatus::Neutral || v == CountryStatus::AtWar || v == CountryStatus::Conquered) return;
      break;
    case Range::Whole:
      if (v >= r.low && v <= r.high && v == std::floor(v)) return;
      break;
    case Range::Span:
      if (v >= r.low && v <= r.high) return;
      break;
    default:
      break;
  }
  fail("Illegal function call", "a saved value out of range");
}

void checkText(const std::string& v, const Range& r) {
  if (r.kind == Range::Flag && (v.empty() || v == "on")) return;
  if (r.kind == Range::Name && v.size() <= kLongestName &&
      std::none_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
    return;
  fail("Illegal function call", "a saved text out of range");
}

std::string numberItem(double value, Precision precision) {
  std::string text = numberText(value, precision);
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

struct ItemWriter {
  std::string& out;
  void operator()(float* v) { out += numberItem(*v, Precision::Single); }
  void operator()(double* v) { out += numberItem(*v, Precision::Double); }
  void operator()(std::string* v) { out += '"' + *v + '"'; }
  void operator()(ReservedText) { out += "\"\""; }
  void operator()(ReservedNumber) { out += '0'; }
};

// Splits the file into its items: commas and line ends separate them, a
// quoted item may hold commas.
struct RawItem {
  std::string text;
  bool quoted = false;
};

std::vector<RawItem> splitItems(std::string_view text) {
  std::vector<RawItem> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    RawItem item;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) fail("Bad file format");
      item.text = text.substr(i + 1, close - i - 1);
      item.quoted = true;
      i = close + 1;
      while (i < text.size() && text[i] == ' ') ++i;
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') fail("Bad file format");
    } else {
      const std::size_t end = text.find_first_of(",\r\n", i);
      item.text = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end == std::string_view::npos ? text.size() : end;
      if (item.text.empty() && i < text.size() && (text[i] == '\r' || text[i] == '\n')) {
        // An empty line between items is not an item.
        ++i;
        continue;
      }
    }
    items.push_back(std::move(item));
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else {
      while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    }
  }
  return items;
}

// A number item must be a number and nothing else.
double strictNumber(const RawItem& item) {
  if (item.quoted) fail("Type mismatch");
  std::string_view t = item.text;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  }
  if (digits && i < t.size() && std::strchr("EeDd", t[i])) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exponentDigits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, exponentDigits = true;
    if (!exponentDigits) digits = false;
  }
  if (!digits || i != t.size()) fail("Type mismatch");
  return parseNumber(t);
}

struct ItemReader {
  const RawItem& raw;
  const Range& range;
  void operator()(float* v) {
    const double value = strictNumber(raw);
    if (std::fabs(value) > FLT_MAX) fail("Overflow");
    // The range holds for what the field keeps, after the rounding.
    const float stored = static_cast<float>(value);
    checkNumber(stored, range);
    *v = stored;
  }
  void operator()(double* v) {
    const double value = strictNumber(raw);
    checkNumber(value, range);
    *v = value;
  }
  void operator()(std::string* v) {
    if (!raw.quoted) fail("Type mismatch");
    checkText(raw.text, range);
    *v = raw.text;
  }
  void operator()(ReservedText) {}
  void operator()(ReservedNumber) {}
};

}  // namespace

std::string saveFileText(const GameState& state) {
  std::string out;
  // layout() only takes addresses; nothing is written through them here.
  for (const Line& line : layout(const_cast<GameState&>(state))) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (k > 0) out += ',';
      std::visit(ItemWriter{out}, line[k].field);
    }
    out += "\r\n";
  }
  return out;
}

std::string saveFileLines(const GameState& state) {
  const std::string save = saveFileText(state);
  std::string out;
  std::size_t at = 0;
  for (std::size_t end; (end = save.find("\r\n", at)) != std::string::npos; at = end + 2)
    out += cp437::toUtf8(save.substr(at, end - at)) + "\n";
  return out;
}

void readSaveFileText(GameState& state, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) fail("Bad file format");
  const std::vector<RawItem> items = splitItems(text);
  std::size_t next = 0;
  for (const Line& line : layout(state)) {
    for (const Item& item : line) {
      if (next >= items.size()) fail("Input past end of file");
      std::visit(ItemReader{items[next++], item.range}, item.field);
    }
  }
}
