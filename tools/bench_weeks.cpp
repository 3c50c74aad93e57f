// How many whole week's ends a second the game runs without a display:
// report, consequences, company news, random news and invasions, with
// every question answered and every key pressed by a script.
//
//   bench_weeks [weeks]   (10000 by default)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/failure.h"
#include "core/game.h"
#include "platform/headless/headless_host.h"
#include "week/week_advance.h"

int main(int argc, char** argv) {
  const long weeks = argc > 1 ? std::atol(argv[1]) : 10000;
  if (weeks <= 0) {
    std::fprintf(stderr, "usage: bench_weeks [weeks]\n");
    return 2;
  }

  HeadlessHost host;
  Game game(host);
  initialiseGameState(game.state);

  // Answers alternate between yes and no; a key wait takes whatever comes,
  // so a question now and then gets an empty line and is asked again.
  const char* script[] = {"k", "\r", "e", "\r"};
  long keyCount = 0;
  host.setKeySource([&] { return std::string(script[keyCount++ % 4]); });

  long games = 1;
  long failures = 0;
  double timeOfDay = 1000.0;
  const auto start = std::chrono::steady_clock::now();
  for (long w = 0; w < weeks; ++w) {
    timeOfDay += 0.37;
    if (timeOfDay >= 86400) timeOfDay -= 86400;
    host.setTimeOfDay(timeOfDay);
    bool over = false;
    try {
      weekAdvance(game);
      // What the game screen tidies before the next week.
      if (game.state.soldiers < 0) game.state.soldiers = 0;
    } catch (const ProgramEnd&) {
      over = true;
    } catch (const RuntimeFailure& f) {
      if (failures++ == 0) std::fprintf(stderr, "week %ld: %s\n", w + 1, f.what());
      over = true;
    }
    if (over) {
      initialiseGameState(game.state);
      ++games;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("%ld weeks in %.3f s: %.0f weeks per second (%ld keys, %ld games, %ld failures)\n", weeks, seconds,
              weeks / seconds, keyCount, games, failures);
  return 0;
}
