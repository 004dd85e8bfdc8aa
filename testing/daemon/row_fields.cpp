/*
 * Turns a column name of a rows query into a function that reads this column from a row as an
 * optional double, so that counts, flags and timeframes compare alike. The name is resolved once,
 * and the function can then be applied to row after row. A Talvor name is tried as a flat entry
 * parameter, then as a placed one, then in the two tables; a Korrivane name goes to its tables
 * alone. The first match wins, and an unknown name gives an empty function. Entry parameters are
 * all read through entry_param, except the RSI of a row without entry filters.
 */
#include "row_fields.hpp"

#include <array>
#include <charconv>
#include <type_traits>

#include "daemon_state.hpp"
#include "talvor/engine/entry_kinds.hpp"

namespace talvor::standin {
namespace {

// The getter is a plain function pointer, which lets the tables be constexpr; the lambdas in them
// must therefore capture nothing.
template <class Row>
struct NamedField {
  std::string_view name;
  std::optional<double> (*get)(const Row&);
};

std::optional<double> some(double v) {
  return v;
}
// A missing value stays missing instead of becoming 0, which would pass for a real result.
template <class T>
std::optional<double> maybe(const std::optional<T>& v) {
  return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}
// True becomes 1 and false 0, while an unknown flag yields none, so the three remain distinct.
std::optional<double> flag_value(const std::optional<bool>& v) {
  return v ? std::optional<double>(*v ? 1 : 0) : std::nullopt;
}

// The results both families share.
template <class Row>
constexpr NamedField<Row> kResultFields[] = {
    {"net_profit", [](const auto& r) { return some(r.net_profit); }},
    {"total_return_pct", [](const auto& r) { return some(r.total_return_pct); }},
    {"profit", [](const auto& r) { return some(r.total_return_pct); }},
    {"closed_trades", [](const auto& r) { return some(r.closed_trades); }},
    {"trades", [](const auto& r) { return some(r.closed_trades); }},
    {"win_rate_pct", [](const auto& r) { return some(r.win_rate_pct); }},
    {"win_rate", [](const auto& r) { return some(r.win_rate_pct); }},
    {"profit_factor", [](const auto& r) { return some(r.profit_factor); }},
    {"max_drawdown_pct", [](const auto& r) { return some(r.max_drawdown_pct); }},
    {"drawdown", [](const auto& r) { return some(r.max_drawdown_pct); }},
    {"recovery_factor", [](const auto& r) { return some(r.recovery_factor); }},
    {"oos_return_pct", [](const auto& r) { return maybe(r.oos_return_pct); }},
    {"liq_dist", [](const auto& r) { return maybe(r.min_liq_dist_pct); }},
    {"margin", [](const auto& r) { return maybe(r.margin_skips); }},
    {"lot", [](const auto& r) { return maybe(r.lot_skips); }},
};

// Three values here also have short names in the shared table: min_liq_dist_pct as liq_dist,
// margin_skips as margin and lot_skips as lot. Both names must go on reading the same member.
constexpr NamedField<proto::SweepRowView> kTalvorFields[] = {
    {"max_trade_days", [](const auto& r) { return maybe(r.max_trade_days); }},
    {"open_trade_days", [](const auto& r) { return maybe(r.open_trade_days); }},
    {"open_trade_pnl_pct", [](const auto& r) { return maybe(r.open_trade_pnl_pct); }},
    {"oos_net_profit", [](const auto& r) { return maybe(r.oos_net_profit); }},
    {"oos_max_drawdown_pct", [](const auto& r) { return maybe(r.oos_max_drawdown_pct); }},
    {"min_liq_dist_pct", [](const auto& r) { return maybe(r.min_liq_dist_pct); }},
    {"liquidated", [](const auto& r) { return flag_value(r.liquidated); }},
    {"margin_skips", [](const auto& r) { return maybe(r.margin_skips); }},
    {"grid_cut", [](const auto& r) { return maybe(r.grid_cut); }},
    {"lot_skips", [](const auto& r) { return maybe(r.lot_skips); }},
    {"lot_cut", [](const auto& r) { return maybe(r.lot_cut); }},
    {"tp_pct", [](const auto& r) { return some(r.tp_pct); }},
    {"trail_activation_pct", [](const auto& r) { return some(r.trail_activation_pct); }},
    {"trail_distance_pct", [](const auto& r) { return some(r.trail_distance_pct); }},
    {"orders", [](const auto& r) { return some(r.orders); }},
    {"coverage_pct", [](const auto& r) { return some(r.coverage_pct); }},
    {"multiplier_pct", [](const auto& r) { return some(r.multiplier_pct); }},
    {"log_coef", [](const auto& r) { return some(r.log_coef); }},
    {"power_coef", [](const auto& r) { return some(r.power_coef); }},
    {"adx_period", [](const auto& r) { return some(r.adx_period); }},
    {"adx_threshold", [](const auto& r) { return some(r.adx_threshold); }},
};

constexpr NamedField<proto::KorrivaneRowView> kKorrivaneFields[] = {
    {"sma_period", [](const auto& r) { return some(r.sma_period); }},
    {"band_pct", [](const auto& r) { return some(r.band_pct); }},
    {"stop_pct", [](const auto& r) { return some(r.stop_pct); }},
};

// The array size is deduced from the table, so a new row needs no count changed. The empty
// function at the end is what lets callers test the result and try the next source.
template <class Row, std::size_t N>
RowField<Row> named(const NamedField<Row> (&fields)[N], std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return f.get;
  }
  return {};
}

// The span owns nothing, so it may be used only while the row lives. A row without entry filters
// gives an empty span, which spares callers a separate case.
std::span<const engine::EntryFilter> filters_of(const proto::SweepRowView& row) {
  return row.entry ? row.entry->items() : std::span<const engine::EntryFilter>{};
}

// "macd_fast" and its siblings: that parameter of the row's first filter of
// the kind. A row that names no entry filters has its RSI in its own keys.
RowField<proto::SweepRowView> flat_entry_field(std::string_view name) {
  // `kind` is compared with the index of the condition variant below and `k` is handed to
  // entry_param, so param_names must list the kinds in the variant's order and the parameters in
  // their records' order.
  for (std::size_t kind = 0; kind < engine::param_names.size(); ++kind) {
    for (std::size_t k = 0; k < engine::param_names[kind].size(); ++k) {
      // Empty slots are skipped so that an empty query name can't match one of them.
      if (engine::param_names[kind][k].empty() || engine::param_names[kind][k] != name) continue;
      return [kind, k](const proto::SweepRowView& row) -> std::optional<double> {
        // Kind 0 stands for RSI here: its parameter 0 is the period and the other is the entry
        // level. This applies only when the row has no entry filters at all; otherwise the filters
        // decide.
        if (!row.entry && kind == 0) return k == 0 ? row.rsi_period : row.rsi_entry;
        for (const auto& filter : filters_of(row)) {
          // Later filters of the same kind can be reached only by place, as in "e2_p1".
          if (filter.cond.index() == kind) return entry_param(filter.cond, k);
        }
        return std::nullopt;
      };
    }
  }
  return {};
}

// Reads a whole number of at most three digits, at least 1, at the front of
// `text`, and moves past it.
std::optional<std::size_t> place(std::string_view& text) {
  // Three digits at most keep the number small whatever the query holds. From "12_p3" this reads
  // 12 and leaves "_p3"; from "1234" it reads 123 and leaves "4", which the caller then rejects.
  std::size_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + std::min<std::size_t>(text.size(), 3), value);
  // Places count from 1, and callers subtract 1 from an unsigned number, so a 0 let through would
  // wrap round to a huge index.
  if (error != std::errc{} || value == 0) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// "e2_tf" and "e2_p1": the row's second filter's timeframe or first parameter.
RowField<proto::SweepRowView> placed_entry_field(std::string_view name) {
  // A name that merely begins with "e" fails at one of the steps below and gives an empty
  // function, so talvor_field goes on to the tables.
  if (!name.starts_with('e')) return {};
  name.remove_prefix(1);
  const auto filter = place(name);
  if (!filter) return {};
  const std::size_t i = *filter - 1;
  if (name == "_tf") {
    return [i](const proto::SweepRowView& row) -> std::optional<double> {
      const auto filters = filters_of(row);
      if (i >= filters.size()) return std::nullopt;
      // A filter without a timeframe of its own gives 0, while a row that has no such filter gives
      // none above. A one-hour timeframe gives 3600000.
      return filters[i].tf ? static_cast<double>(interval_ms(*filters[i].tf)) : 0.0;
    };
  }
  if (!name.starts_with("_p")) return {};
  name.remove_prefix(2);
  const auto param = place(name);
  // Anything left after the number makes the name unknown: "e2_p1x" is no column.
  if (!param || !name.empty()) return {};
  return [i, k = *param - 1](const proto::SweepRowView& row) -> std::optional<double> {
    const auto filters = filters_of(row);
    return i < filters.size() ? entry_param(filters[i].cond, k) : std::nullopt;
  };
}

}  // namespace

std::optional<double> entry_param(const engine::FilterCond& cond, std::size_t k) {
  return std::visit(
      [k](const auto& rec) -> std::optional<double> {
        using R = std::remove_cvref_t<decltype(rec)>;
        std::optional<double> out;
        // Counts the numeric fields only; bools such as `above` and other non-numeric members take
        // no place. In a record of int, bool, double, k = 1 reads the double. `fill` in
        // row_entries.cpp counts the same way, and the two must stay in step.
        std::size_t at = 0;
        json::detail::for_each_field<R>([&](const auto& field) {
          using M = typename std::remove_cvref_t<decltype(field)>::Member;
          if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
            // The counter moves on at every numeric field, matched or not. The loop has no early
            // exit, so `out` is set at most once and stays empty when k is past the last.
            if (at++ == k) out = static_cast<double>(rec.*(field.member));
          }
        });
        return out;
      },
      cond);
}

RowField<proto::SweepRowView> talvor_field(std::string_view name) {
  if (auto flat = flat_entry_field(name)) return flat;
  if (auto placed = placed_entry_field(name)) return placed;
  if (auto result = named(kResultFields<proto::SweepRowView>, name)) return result;
  return named(kTalvorFields, name);
}

// This family has no entry filter columns, so names such as "e2_tf" are unknown here.
RowField<proto::KorrivaneRowView> korrivane_field(std::string_view name) {
  if (auto result = named(kResultFields<proto::KorrivaneRowView>, name)) return result;
  return named(kKorrivaneFields, name);
}

}  // namespace talvor::standin
