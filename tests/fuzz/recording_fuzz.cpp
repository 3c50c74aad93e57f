// Any bytes as a recording: reading either gives the events or names the
// line at fault, and whatever is read writes out and reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/replay/recording.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const recording::Parsed p = recording::parse(text);
  if (p.error) {
    require(p.error->line >= 1 && !p.error->message.empty());
    return 0;
  }
  const recording::Recording& r = p.recording;
  const std::string header = recording::headerLine(r.gameVersion, r.language, r.arguments);
  // Written again it is of the current format, whose save line an old
  // recording, which carries no save, gives as none.
  std::string written = header + recording::saveLine(r.save.value_or(recording::StartSave{}));
  for (const recording::Event& e : r.events) written += recording::eventLine(e);
  const recording::Parsed again = recording::parse(written);
  // Key times are written to the microsecond, so a recording whose times
  // step back by just under that may read back as going back: only then
  // may the second reading fail.
  if (again.error) {
    require(again.error->message.find("goes back") != std::string::npos);
    return 0;
  }
  const recording::Recording& b = again.recording;
  require(b.gameVersion == r.gameVersion && b.language == r.language && b.arguments == r.arguments);
  const recording::StartSave save = r.save.value_or(recording::StartSave{});
  require(b.save && b.save->kind == save.kind && b.save->text == save.text);
  require(b.events.size() == r.events.size());
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const recording::Event &x = r.events[i], &y = b.events[i];
    require(x.kind == y.kind && x.key == y.key && x.columns == y.columns && x.rows == y.rows);
    require(x.clock == y.clock);
    if (x.kind == recording::Event::Kind::Mono) require(x.time == y.time);
    else require(std::fabs(x.time - y.time) <= 5e-7 + std::fabs(x.time) * 1e-15);
  }
  return 0;
}
