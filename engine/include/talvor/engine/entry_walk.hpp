#pragma once
// How many different entries a sweep's entry axes give. Slots of one kind may
// repeat or overlap: identical axes are interchangeable, and filters of one
// kind that share everything but their threshold merge into one filter with
// the strictest threshold. So the count is not the plain product of the slots'
// combinations; it is counted per group of slots with inclusion-exclusion over
// the shared keys and a truncated polynomial.

#include <cstdint>

#include "talvor/engine/sweep_axes.hpp"

namespace talvor::engine::entry_walk {

// A group whose ranges exceed this many values is counted by the plain
// product, so no value list longer than this is ever built.
inline constexpr std::uint64_t max_walked_values = 10'000;

// The entry combination count, saturating at 2^64 - 1. Without entries: 1.
std::uint64_t count(const EntryAxes& axes);

}  // namespace talvor::engine::entry_walk
