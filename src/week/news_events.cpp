/*
 * Draws the week's news item, plays it on the console and then runs the invasion step. newsEvents
 * picks a number that differs from the last one drawn and hands it to showNewsItem, which works
 * through that item's row of the table: its number, its lines, a second draw, the effect and the
 * question. A no can lead straight on to a follow-up item within the same loop.
 */
#include "week/news_events.h"

#include "core/game.h"
#include "core/translation.h"
#include "military/invasion.h"
#include "week/news_items.h"

namespace {

// A unit draw of 0.5 with count 85 and base 1 gives floor(42.5) + 1 = 43.
float drawAfterReseed(Console& console, int count, int base) {
  console.reseedFromClock();
  return static_cast<float>(floorOf(console.randomUnit() * static_cast<double>(count)) + base);
}

void printLine(Game& game, const NewsLine& line, float n) {
  Console& c = game.console;
  if (line.embed == Embed::None) {
    c.printText(translate(line.before), LineEnd::Newline);
    return;
  }
  // A Sequel line shows the counter kept in the game state instead of n; the plural form below
  // follows whichever number is shown.
  const float shown = line.embed == Embed::Drawn ? n : game.state.sequelNumber;
  c.printText(translate(line.before), LineEnd::Semicolon);
  c.printNumber(shown, LineEnd::Semicolon);
  c.printText(translatePlural(line.after, shown), LineEnd::Newline);
}

void printLines(Game& game, const NewsLines& lines, float n) {
  for (const NewsLine& line : lines) printLine(game, line, n);
}

}  // namespace

void showNewsItem(Game& game, int h) {
  Console& c = game.console;
  for (;;) {
    const NewsItem& item = newsItem(h);
    // Every showing draws its number anew, so a repeated question asks
    // for a new amount.
    const float n = item.draw.count > 0 ? drawAfterReseed(c, item.draw.count, item.draw.base) : 0.0f;
    if (item.onShow) item.onShow(game, n);
    printLines(game, item.lines, n);
    if (item.ending.count > 0) {
      const float r = drawAfterReseed(c, item.ending.count, 1);
      const bool first = r <= static_cast<float>(item.ending.firstUpTo);
      printLine(game, first ? item.ending.first : item.ending.second, n);
      if (first && item.ending.onFirst) item.ending.onFirst(game, n);
    }
    if (!item.afterKey.empty()) {
      c.waitKey();
      printLines(game, item.afterKey, n);
    }
    // Runs before the answer is read, so a repeated showing runs it again.
    if (item.effect) item.effect(game, n);
    if (!item.question) return;

    const NewsQuestion& q = *item.question;
    const std::string answer = c.inputLine("???");
    if (isYes(answer)) {
      printLines(game, q.yes, n);
      if (q.onYes) q.onYes(game, n);
      return;
    }
    if (q.noAccepted && isNo(answer)) {
      printLines(game, q.no, n);
      if (q.onNo) q.onNo(game, n);
      if (q.followUp == 0) return;
      h = q.followUp;
    }
    // Any other answer shows the same item again from its first line.
  }
}

void newsEvents(Game& game) {
  Console& c = game.console;
  GameState& s = game.state;
  c.setColor(2);
  float h = 0;
  // Whole floats this small compare exactly, so == is enough to reject the item drawn last time.
  do {
    h = drawAfterReseed(c, kNewsItemCount, 1);
  } while (h == s.lastNewsItem);
  s.lastNewsItem = h;
  showNewsItem(game, static_cast<int>(h));
  c.waitKey();
  enemyInvasion(game);
}
