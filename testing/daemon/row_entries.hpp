#pragma once
// The entry filters of a sweep's rows on the stand-in: every row carries one
// filter per entry axis of the request, each parameter and timeframe taking
// its axis's values in turn, so that the results can be sorted and filtered
// by any entry column as the interface offers them.

#include <optional>
#include <vector>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/sweep_axes.hpp"

namespace talvor::standin {

class RowEntries {
 public:
  // None for a request without entry axes: its rows keep their RSI keys only.
  static std::optional<RowEntries> of(const std::optional<engine::EntryAxes>& axes);

  engine::EntryFilters row(std::size_t index) const;

 private:
  struct Axis {
    engine::FilterCond shape;                 // the kind, with `above` as the axis says
    std::vector<std::vector<double>> values;  // per parameter, in its record's order
    std::vector<std::optional<engine::Timeframe>> tfs;
  };
  std::vector<Axis> axes_;
};

}  // namespace talvor::standin
