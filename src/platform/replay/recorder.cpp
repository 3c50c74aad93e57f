/*
 * Writes down each value the game reads before handing it over, while output calls go straight to
 * the wrapped host. The constructor writes the header and the save line ahead of any event, the
 * order in which the parser expects them.
 */
#include "platform/replay/recorder.h"

#include "platform/replay/recording.h"

Recorder::Recorder(Host& inner, std::ostream& out, std::string_view language, std::string_view arguments,
                   const recording::StartSave& save)
    : inner_(inner), out_(out), start_(inner.monotonicSeconds()) {
  write(recording::headerLine(VALTAKOURA_VERSION, language, arguments) + recording::saveLine(save));
  // Watching starts here and not in watchSize(), so size changes are recorded even if the game
  // sets no listener.
  inner_.watchSize([this](int columns, int rows) {
    recording::Event e;
    e.kind = recording::Event::Kind::Size;
    e.time = sinceStart();
    e.columns = columns;
    e.rows = rows;
    write(recording::eventLine(e));
    if (listener_) listener_(columns, rows);
  });
}

void Recorder::write(const std::string& line) {
  out_ << line;
  out_.flush();
}

std::string Recorder::readKey(int timeoutMs) {
  std::string k = inner_.readKey(timeoutMs);
  recording::Event e;
  e.kind = k.empty() ? recording::Event::Kind::Timeout : recording::Event::Kind::Key;
  e.time = sinceStart();
  e.key = k;
  write(recording::eventLine(e));
  return k;
}

double Recorder::timeOfDay() {
  recording::Event e;
  e.kind = recording::Event::Kind::Clock;
  e.clock = inner_.timeOfDay();
  write(recording::eventLine(e));
  return e.clock;
}

double Recorder::monotonicSeconds() {
  recording::Event e;
  e.kind = recording::Event::Kind::Mono;
  e.time = sinceStart();
  write(recording::eventLine(e));
  return e.time;
}
