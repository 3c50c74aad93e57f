/*
 * Holds the news table, the showing of one item and the week's choice of an item to what they
 * print, what they change in the state and which keys they use. Chance is not replaced but
 * predicted: a test repeats the item's draws on a copy of the game's generator at the host's
 * clock, or searches for a clock time at which the wanted draws come up. The copy must be taken
 * before the item is shown, and its draws made in the item's own order. State changes are compared
 * through a snapshot of the fields that news may touch.
 */
#include "week/news_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "platform/headless/headless_host.h"
#include "week/news_items.h"

namespace {

// One game on its own headless host, for tables of cases.
struct Session {
  // Members are initialised in the order they are declared, and game is built from host, so host
  // must come first. The clock starts at noon, 43200 seconds.
  HeadlessHost host{43200.0};
  Game game{host};
  Session() { initialiseGameState(game.state); }

  std::string row(int r) const { return rowText(game.console.screen(), r); }
  std::string dump() const { return screenText(game.console.screen()); }
  // The screen is read as UTF-8 while the news texts are in CP437, hence the conversion. rfind
  // with position 0 tests only the start of the row.
  bool rowStartsWith(int r, std::string_view cp437Text) const {
    return row(r).rfind(cp437::toUtf8(cp437Text), 0) == 0;
  }
  // Tells how often a question was put, as a repeat prints the first line again on a new row. Only
  // showings still on the screen are counted.
  int rowsStartingWith(std::string_view cp437Text) const {
    int count = 0;
    for (int r = 1; r <= 24; ++r) count += rowStartsWith(r, cp437Text) ? 1 : 0;
    return count;
  }
};

// A whole number floor(randomUnit x count) + base after a reseed at t.
float draw(RandomSource& r, double t, int count, int base) {
  // Reseeding does not wipe out what was drawn before, so two draws at the same t can differ; r is
  // a reference to let one draw follow another. With a unit value of 0.5, a count of 4 and a base
  // of 1 the result is floor(2) + 1 = 3.
  r.reseed(t);
  return static_cast<float>(floorOf(r.randomUnit() * static_cast<double>(count)) + base);
}

using ClockTest = std::function<bool(RandomSource, double)>;

// Sets the clock to the first time at which the generator, as it stands,
// passes the test.
bool arrangeClock(Session& s, const ClockTest& test) {
  // Tries quarter seconds from 1000 to 50999.75, which are exact in binary and lie within one day.
  // If none fits the result is false, and the callers assert on it.
  for (int k = 0; k < 200000; ++k) {
    const double t = 1000.0 + k * 0.25;
    // The test takes the generator by value, so its trial draws leave the game's own where it
    // stood; otherwise the time found would not lead to the same draws.
    if (test(s.game.console.random(), t)) {
      s.host.setTimeOfDay(t);
      return true;
    }
  }
  return false;
}

// The clock makes the week's draw bring item h.
ClockTest drawsItem(int h) {
  // h is captured by value because the function returned outlives this call.
  return [h](RandomSource r, double t) { return draw(r, t, kNewsItemCount, 1) == h; };
}

// The state fields that news items may change.
struct Watched {
  double balance, population, soldiers;
  float satisfaction, mps, building, sequel;
  explicit Watched(const GameState& g)
      : balance(g.balance),
        population(g.population),
        soldiers(g.soldiers),
        satisfaction(g.satisfactionPct),
        mps(g.mpCount),
        building(g.buildingLevel),
        sequel(g.sequelNumber) {}
  // Exact, and over all the fields, so a field added above joins the comparison by itself. It must
  // also be read in the constructor and written by operator<<.
  bool operator==(const Watched&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Watched& w) {
  return os << "balance " << w.balance << ", population " << w.population << ", soldiers " << w.soldiers
            << ", satisfaction " << w.satisfaction << ", mps " << w.mps << ", building " << w.building
            << ", sequel " << w.sequel;
}

TEST(NewsTable, HasEveryItemInOrder) {
  // The numbers run from 1 without a gap, and both 0 and one past the end must throw.
  for (int h = 1; h <= kNewsItemCount; ++h) {
    EXPECT_EQ(newsItem(h).number, h);
    EXPECT_FALSE(newsItem(h).lines.empty()) << h;
    EXPECT_LE(newsItem(h).lines.size(), 5u) << h;
  }
  EXPECT_THROW(newsItem(0), RuntimeFailure);
  EXPECT_THROW(newsItem(kNewsItemCount + 1), RuntimeFailure);
}

TEST(NewsTable, EveryLineFitsOnOneRow) {
  // The counter of sequels is taken as two digits wide.
  const auto width = [](const NewsItem& item, const NewsLine& line) {
    // CP437 has one byte for each character, so size() is the width in columns. An embedded number
    // counts with its largest value and one blank after it: item 51 draws up to 10000 + 10000 - 1
    // = 19999.
    std::size_t w = line.before.size() + line.after.size();
    if (line.embed == Embed::Drawn)
      w += numberText(item.draw.base + item.draw.count - 1, Precision::Single).size() + 1;
    if (line.embed == Embed::Sequel) w += numberText(99, Precision::Single).size() + 1;
    return w;
  };
  for (int h = 1; h <= kNewsItemCount; ++h) {
    const NewsItem& item = newsItem(h);
    // Every text the item may print goes into one list, also those of answers and endings that a
    // single showing would not reach.
    std::vector<NewsLine> all(item.lines.begin(), item.lines.end());
    all.insert(all.end(), item.afterKey.begin(), item.afterKey.end());
    if (item.ending.count > 0) {
      all.push_back(item.ending.first);
      all.push_back(item.ending.second);
    }
    if (item.question) {
      all.insert(all.end(), item.question->yes.begin(), item.question->yes.end());
      all.insert(all.end(), item.question->no.begin(), item.question->no.end());
    }
    // Item 10's line is the game's own, two characters too long, and wraps.
    if (h == 10) continue;
    for (const NewsLine& line : all)
      EXPECT_LE(width(item, line), 80u) << "item " << h << ": " << cp437::toUtf8(line.before);
  }
}

// Items without an effect print their lines one per row and change nothing.
TEST(NewsItems, PlainItemsPrintTheirLinesAndChangeNothing) {
  // Items that change the state or ask a question. They have cases in EffectsAndAnswers, except
  // 70, which has a test of its own; an item that is given an effect has to be added here and
  // covered there.
  const std::set<int> withEffect = {1, 5, 9, 26, 27, 29, 30, 42, 43, 51, 67, 68, 70, 72, 76};
  for (int h = 1; h <= kNewsItemCount; ++h) {
    if (withEffect.count(h)) continue;
    Session s;
    s.host.press("x");  // item 39's pause
    const Watched before(s.game.state);
    // Starting on row 3 shows that an item prints from where the cursor is and not from the top.
    s.game.console.locate(3, 1);
    try {
      showNewsItem(s.game, h);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "item " << h << " waited for a key";
      continue;
    }
    EXPECT_EQ(Watched(s.game.state), before) << "item " << h;
    const NewsItem& item = newsItem(h);
    int r = 3;
    for (const NewsLine& line : item.lines) {
      EXPECT_TRUE(s.rowStartsWith(r, line.before.substr(0, 80))) << h << "\n" << s.dump();
      r += line.before.size() > 80 ? 2 : 1;  // item 10's long line wraps onto a second row
    }
    // An item with endings prints one of its two, so they add a single row.
    if (item.ending.count > 0) ++r;
    r += static_cast<int>(item.afterKey.size());
    EXPECT_EQ(s.game.console.row(), r) << "item " << h << "\n" << s.dump();
    EXPECT_EQ(s.game.console.column(), 1) << h;
  }
}

TEST(NewsItems, EffectsAndAnswers) {
  struct Case {
    const char* name;
    int item;
    std::vector<const char*> answers;
    int showings;                                  // of the item's first line
    std::function<void(GameState&)> setup;         // may be empty
    ClockTest clock;                               // may be empty
    std::function<void(Watched&, float n)> change;  // n: the item's drawn number
  };
  // Item 27 draws from 1 to 4: on 1 or 2 the government falls, on 3 or 4 nothing happens. Each
  // case picks a clock that gives its own outcome.
  const auto fallOf27 = [](RandomSource r, double t) { return draw(r, t, 4, 1) <= 2; };
  const auto stayOf27 = [](RandomSource r, double t) { return draw(r, t, 4, 1) >= 3; };
  // With 500 euros the costs must still go through: 500 - 10000 leaves -9500, so a yes is not
  // refused for want of money.
  const auto broke = [](GameState& g) { g.balance = 500; };
  const auto fewMps = [](GameState& g) { g.mpCount = 1; };
  const Case cases[] = {
      {"1 insurance", 1, {}, 1, {}, {}, [](Watched& w, float) { w.balance += 1000; }},
      {"5 census", 5, {}, 1, {}, {}, [](Watched& w, float n) { w.population += n; }},
      {"9 yes", 9, {"k"}, 1, broke, {}, [](Watched& w, float) { w.balance -= 10000; }},
      {"9 yes, capital", 9, {"K"}, 1, {}, {}, [](Watched& w, float) { w.balance -= 10000; }},
      {"9 no", 9, {"e"}, 1, {}, {}, [](Watched& w, float) { w.satisfaction -= 5; }},
      {"9 other answers first", 9, {"kyllä", "", "ee", "E"}, 4, {}, {},
       [](Watched& w, float) { w.satisfaction -= 5; }},
      {"26 counter", 26, {}, 1, {}, {}, [](Watched& w, float) { w.sequel += 1; }},
      {"27 government falls", 27, {}, 1, fewMps, fallOf27, [](Watched& w, float) { w.mps = 3; }},
      {"27 nothing happens", 27, {}, 1, fewMps, stayOf27, [](Watched&, float) {}},
      {"29 fever", 29, {}, 1, {}, {}, [](Watched& w, float) { w.population -= 1000; }},
      {"30 loggers", 30, {}, 1, {}, {}, [](Watched& w, float n) { w.population += n; }},
      {"42 baby fever", 42, {}, 1, {}, {}, [](Watched& w, float) { w.population += 10000; }},
      {"43 singer", 43, {}, 1, {}, {}, [](Watched& w, float) { w.population += 100000; }},
      {"51 yes", 51, {"k"}, 1, broke, {},
       [](Watched& w, float n) {
         w.balance -= n;
         w.satisfaction += 1;
       }},
      {"51 no", 51, {"E"}, 1, {}, {}, [](Watched& w, float) { w.satisfaction -= 5; }},
      {"57 prints the counter only", 57, {}, 1, {}, {}, [](Watched&, float) {}},
      {"67 yes", 67, {"K"}, 1, {}, {},
       [](Watched& w, float) {
         w.balance -= 500000;
         w.satisfaction += 10;
       }},
      {"67 no runs into 68", 67, {"e", "k"}, 1, {}, {},
       [](Watched& w, float) {
         // A no to 67 goes straight on into item 68: it costs 5 points of satisfaction, then the k
         // answers the question of 68 and costs the million.
         w.satisfaction -= 5;
         w.balance -= 1000000;
       }},
      {"68 knows only yes", 68, {"e", "E", "K"}, 3, broke, {}, [](Watched& w, float) { w.balance -= 1000000; }},
      {"72 tax bill", 72, {}, 1, broke, {}, [](Watched& w, float) { w.balance -= 1000000; }},
      {"76 soldiers", 76, {}, 1, {}, {}, [](Watched& w, float) { w.soldiers += 50000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.setup) c.setup(s.game.state);
    if (c.clock) {
      ASSERT_TRUE(arrangeClock(s, c.clock));
    }
    for (const char* a : c.answers) s.host.answer(a);
    const NewsItem& item = newsItem(c.item);
    // A copy taken before the item is shown, so that a draw on it at the same clock gives the
    // number the item itself will draw first.
    RandomSource r = s.game.console.random();
    const float n = item.draw.count > 0 ? draw(r, s.host.timeOfDay(), item.draw.count, item.draw.base) : 0.0f;
    Watched expected(s.game.state);
    c.change(expected, n);
    try {
      showNewsItem(s.game, c.item);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "waited for more\n" << s.dump();
      continue;
    }
    EXPECT_EQ(s.host.keysLeft(), 0u);
    EXPECT_EQ(Watched(s.game.state), expected) << s.dump();
    EXPECT_EQ(s.rowsStartingWith(item.lines.front().before), c.showings) << s.dump();
  }
}

TEST(NewsItems, AmountOf51IsDrawnAnewOnEveryRepeat) {
  Session s;
  RandomSource r = s.game.console.random();
  const double t = s.host.timeOfDay();
  const float first = draw(r, t, 10000, 10000);
  const float second = draw(r, t, 10000, 10000);
  // Equal amounts would let the test pass without a new draw.
  ASSERT_NE(first, second);
  s.host.answer("ehkä");
  s.host.answer("k");
  showNewsItem(s.game, 51);
  const auto asks = [](float n) {
    return cp437::toUtf8("Oletko halukas maksamaan heidän pyytämänsä"_cp) + numberText(n, Precision::Single) +
           " euroa ? (k/e)";
  };
  EXPECT_EQ(s.row(2).rfind(asks(first), 0), 0u) << s.dump();
  EXPECT_EQ(s.row(3).rfind("???ehkä", 0), 0u) << s.dump();
  EXPECT_EQ(s.row(5).rfind(asks(second), 0), 0u) << s.dump();
  // Only the second amount is paid, the one on the screen when the accepted k came.
  EXPECT_EQ(s.game.state.balance, 1000000 - double(second));
}

TEST(NewsItems, BuildingGiftUpToTheLastLevel) {
  struct Case {
    float level, after;
    bool perfect;
  };
  // 20 is the last level: 19 still rises to it, while at 20 the level stays and one more line is
  // printed, which moves the cursor to row 4.
  const Case cases[] = {{1, 2, false}, {19, 20, false}, {20, 20, true}};
  for (const Case& c : cases) {
    Session s;
    s.game.state.buildingLevel = c.level;
    showNewsItem(s.game, 70);
    EXPECT_EQ(s.game.state.buildingLevel, c.after) << c.level;
    EXPECT_EQ(s.rowStartsWith(3, "Mutta sehän onkin täydellinen!!!"_cp), c.perfect) << s.dump();
    EXPECT_EQ(s.game.console.row(), c.perfect ? 4 : 3);
  }
}

TEST(NewsItems, SequelCounterRisesBeforeItIsPrinted) {
  Session s;
  showNewsItem(s.game, 26);
  showNewsItem(s.game, 26);
  // 57 reads the counter without raising it, so it names the same 6 that the second showing of 26
  // reached.
  showNewsItem(s.game, 57);
  EXPECT_EQ(s.row(1).rfind("Pelisarjan uusin osa Tuhoaja 5 ilmestyy", 0), 0u) << s.dump();
  EXPECT_EQ(s.row(2).rfind("Pelisarjan uusin osa Tuhoaja 6 ilmestyy", 0), 0u) << s.dump();
  EXPECT_EQ(s.row(3).rfind("Tuhoaja 6 -pelin", 0), 0u) << s.dump();
  EXPECT_EQ(s.game.state.sequelNumber, 6);
}

TEST(NewsItems, SecondDrawChoosesTheEnding) {
  struct Case {
    int item;
    int fromR, toR;  // the r values wanted
    int row;
    const char* ending;
  };
  const Case cases[] = {
      {11, 1, 2, 4, "... ja voittaa."},
      {11, 3, 4, 4, "... mutta häviää."},
      {32, 1, 4, 3, "Protesti hyväksytään ja Ferrori suljetaan kilpailusta."},
      {32, 5, 5, 3, "Protesti hylätään ja Ferrorin tallissa juhlitaan."},
  };
  for (const Case& c : cases) {
    Session s;
    const NewsItem& item = newsItem(c.item);
    ASSERT_TRUE(arrangeClock(s, [&](RandomSource r, double t) {
      // Where the item has a number it draws it before the ending, so that draw is made here and
      // dropped to bring the copy to the right place for the roll.
      if (item.draw.count > 0) draw(r, t, item.draw.count, item.draw.base);
      const float roll = draw(r, t, item.ending.count, 1);
      return roll >= c.fromR && roll <= c.toR;
    }));
    showNewsItem(s.game, c.item);
    EXPECT_EQ(s.row(c.row).rfind(c.ending, 0), 0u) << c.item << "\n" << s.dump();
    EXPECT_EQ(s.game.console.row(), c.row + 1) << c.item;
  }
}

TEST(NewsItems, NumberOf11OpensItsFirstLine) {
  Session s;
  RandomSource r = s.game.console.random();
  const float n = draw(r, s.host.timeOfDay(), 150, 1);
  showNewsItem(s.game, 11);
  EXPECT_EQ(s.row(1).rfind(numberText(n, Precision::Single) + " % vuodessa levikkiään", 0), 0u) << s.dump();
}

TEST(NewsEvents, NeverTheSameItemTwiceRunning) {
  // 1 is the last item of a new game's first week.
  const std::set<int> asking = {9, 39, 51, 67, 68};
  for (int last : {1, 40, 85}) {
    Session s;
    s.game.state.lastNewsItem = static_cast<float>(last);
    int expected = 0;
    ASSERT_TRUE(arrangeClock(s, [&](RandomSource r, double t) {
      // Only a first draw equal to last is of use, since it forces the item to be drawn again; the
      // loop below then follows the repeated draws at the same t until another number comes.
      if (draw(r, t, kNewsItemCount, 1) != last) return false;
      int h = last;
      while (h == last) h = static_cast<int>(draw(r, t, kNewsItemCount, 1));
      expected = h;
      // Items that wait for an answer or a key of their own are passed over, because the single x
      // is meant for the wait after the news.
      return asking.count(h) == 0;
    }));
    s.host.press("x");
    try {
      newsEvents(s.game);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "waited for more\n" << s.dump();
      continue;
    }
    EXPECT_EQ(s.game.state.lastNewsItem, expected) << last;
    EXPECT_TRUE(s.rowStartsWith(1, newsItem(expected).lines.front().before)) << s.dump();
    EXPECT_EQ(s.game.console.screen().at(1, 1).attr.fg, 2);
    EXPECT_EQ(s.host.keysLeft(), 0u);
  }
}

TEST(NewsEvents, TeachersStrikeFollowsARefusalAndTheItemStays67) {
  Session s;
  ASSERT_TRUE(arrangeClock(s, drawsItem(67)));
  // e refuses 67, k accepts 68 and x passes the wait after the news. Satisfaction goes from 0 to
  // -5, and the 1000000 euros of a new game to 0.
  s.host.answer("e");
  s.host.answer("k");
  s.host.press("x");
  newsEvents(s.game);
  EXPECT_EQ(s.game.state.lastNewsItem, 67);
  EXPECT_EQ(s.game.state.satisfactionPct, -5);
  EXPECT_EQ(s.game.state.balance, 0);
  EXPECT_EQ(s.row(4), "???e" + std::string(76, ' '));
  EXPECT_TRUE(s.rowStartsWith(5, "Opettajat menevät lakkoon"_cp)) << s.dump();
  EXPECT_TRUE(s.rowStartsWith(9, "Hmmm on opettajien kommentti..."_cp)) << s.dump();
  EXPECT_EQ(s.host.keysLeft(), 0u);
}

TEST(NewsEvents, FakeErrorNeedsTwoKeys) {
  struct Case {
    int keys;
    bool returns, joke;
  };
  // Without a key the error stays up, the first key brings the joke, and the second lets
  // newsEvents return.
  const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(arrangeClock(s, drawsItem(39)));
    for (int k = 0; k < c.keys; ++k) s.host.press(key::Enter);
    bool returned = true;
    try {
      newsEvents(s.game);
    } catch (const ScriptExhausted&) {
      returned = false;
    }
    EXPECT_EQ(returned, c.returns) << c.keys;
    EXPECT_TRUE(s.rowStartsWith(1, "VAKAVA VIRHE"));
    EXPECT_EQ(s.rowStartsWith(2, "Hahhaaa !!! Se oli vitsi."), c.joke) << c.keys << "\n" << s.dump();
  }
}

}  // namespace
