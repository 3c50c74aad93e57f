/*
 * Feeds scripted keys to the game and moves its clock only by the waits and sleeps asked for, so
 * no real time passes.
 */
#include "platform/headless/headless_host.h"

#include "core/cp437.h"

void HeadlessHost::type(std::string_view utf8Text) {
  for (char c : cp437::fromUtf8(utf8Text)) keys_.emplace_back(1, c);
}

void HeadlessHost::press(std::string_view key) { keys_.emplace_back(key); }

void HeadlessHost::present(const Screen& screen) {
  shown_ = screen;
  ++presents_;
  if (presentCheck_) presentCheck_(screen);
}

std::string HeadlessHost::readKey(int timeoutMs) {
  if (keys_.empty() && keySource_) {
    std::string k = keySource_();
    if (!k.empty()) keys_.push_back(std::move(k));
  }
  if (!keys_.empty()) {
    idlePolls_ = 0;
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
  }
  // A negative timeout would wait for ever, so it ends at once; timed polls may come back empty
  // 200000 times in a row.
  if (timeoutMs < 0 || ++idlePolls_ > kIdlePollLimit) throw ScriptExhausted();
  now_ += timeoutMs / 1000.0;
  return "";
}
