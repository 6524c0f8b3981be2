// The line-break placeholders reverse once tried, in order. The reverse itself needs none, but a
// text that holds all six is still refused: the command has always refused it. All are ASCII, so
// they are found by their bytes in UTF-8 as by their units in UTF-16.
#pragma once

#include <array>
#include <string_view>

namespace trindle::engine {

inline constexpr std::array<std::string_view, 6> kPlaceholderCandidates = {
    "\b", "\t", " ", "=&;>%#(+@_~'", "+=%1;K_\\0t$r!j]-8*", "\bd=4<@h+_*\tE*>2\\y=~};\b",
};

} // namespace trindle::engine
