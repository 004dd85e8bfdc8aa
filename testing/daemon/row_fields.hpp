#pragma once
// The columns a rows page sorts and filters by, named as the rows query names
// them: a row's own keys, the short sort keys of the results tables
// ("profit", "liq_dist", …), and for a Talvor row its entry filters, either
// by a flat name ("macd_fast": that parameter of the row's first MACD filter)
// or by place ("e2_p1": the first parameter of the row's second filter,
// "e2_tf": that filter's timeframe in milliseconds, 0 for the coin's own).

#include <functional>
#include <optional>
#include <string_view>

#include "talvor/proto/sweep_page.hpp"

namespace talvor::standin {

template <class Row>
using RowField = std::function<std::optional<double>(const Row&)>;

// Empty when the name is no column of that family. A row without the value
// yields none.
RowField<proto::SweepRowView> talvor_field(std::string_view name);
RowField<proto::KorrivaneRowView> korrivane_field(std::string_view name);

// The value of the filter's k-th parameter (from 0, in its record's order),
// or none past the last.
std::optional<double> entry_param(const engine::FilterCond& cond, std::size_t k);

}  // namespace talvor::standin
