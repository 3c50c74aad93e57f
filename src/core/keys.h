// Keys as the console hands them to the screens, the way the PC's keyboard
// gave them: one code page 437 byte for a character key, a zero byte and
// the scan code for an extended key. Every back end, the recording format
// and the tests name keys from here.
#pragma once

#include <string_view>

namespace key {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Backspace = "\b";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Up{"\0H", 2};
inline constexpr std::string_view Down{"\0P", 2};
inline constexpr std::string_view Left{"\0K", 2};
inline constexpr std::string_view Right{"\0M", 2};
inline constexpr std::string_view Home{"\0G", 2};
inline constexpr std::string_view End{"\0O", 2};
inline constexpr std::string_view PageUp{"\0I", 2};
inline constexpr std::string_view PageDown{"\0Q", 2};
inline constexpr std::string_view Insert{"\0R", 2};
inline constexpr std::string_view Delete{"\0S", 2};

// F1..F12; empty for any other number.
constexpr std::string_view function(int n) {
  constexpr std::string_view keys[] = {
      {"\0;", 2}, {"\0<", 2}, {"\0=", 2}, {"\0>", 2}, {"\0?", 2},    {"\0@", 2},
      {"\0A", 2}, {"\0B", 2}, {"\0C", 2}, {"\0D", 2}, {"\0\x85", 2}, {"\0\x86", 2},
  };
  return n >= 1 && n <= 12 ? keys[n - 1] : std::string_view{};
}
}  // namespace key
