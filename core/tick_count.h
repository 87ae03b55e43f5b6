// The program's tick count: milliseconds of a steady clock as a 32-bit
// number that wraps about every 49 days; compare two ticks only by their
// unsigned difference. Tests install a clock of their own.
#pragma once

#include <cstdint>
#include <functional>

std::uint32_t getTickCount();
// Null puts the steady clock back.
void installTickSource(std::function<std::uint32_t()> source);
