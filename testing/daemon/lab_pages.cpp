#include "lab_pages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "talvor/proto/rows_filter.hpp"

namespace talvor::standin {
namespace {

struct PageQuery {
  std::string sort;
  bool desc = false;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  bool only_profitable = false;
  bool only_passed = false;
  std::int64_t min_trades = 0;
  std::vector<proto::RowsRange> ranges;
};

Reply bad_query(std::string text) {
  return refuse(400, proto::ErrorCode::Refused, std::move(text));
}

Reply bad_filter(const std::string& field) {
  return refuse(400, proto::Refusal(proto::ErrorCode::RowsFilterInvalid,
                                    "фильтр по полю " + field + " неприменим")
                         .with("field", field));
}

std::expected<bool, Reply> flag(const Call& call, const std::string& key) {
  const std::string* text = call.param(key);
  if (text == nullptr || *text == "false") return false;
  if (*text == "true") return true;
  return std::unexpected(bad_query(key + " должен быть true или false"));
}

std::expected<std::int64_t, Reply> whole(const Call& call, const std::string& key) {
  const std::string* text = call.param(key);
  if (text == nullptr) return std::unexpected(bad_query("нет параметра " + key));
  const auto value = parse_id(*text);
  if (!value) return std::unexpected(bad_query(key + " должен быть целым числом"));
  return *value;
}

std::optional<double> bound(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::stod(std::string(text));
}

// "field:min:max,field:min:max", a bound left empty when absent.
std::expected<std::vector<proto::RowsRange>, Reply> ranges_of(const Call& call) {
  std::vector<proto::RowsRange> out;
  const std::string* text = call.param("f");
  if (text == nullptr || text->empty()) return out;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t end = std::min(text->find(',', start), text->size());
    const std::string_view part(text->data() + start, end - start);
    const std::size_t first = part.find(':');
    const std::size_t second = first == std::string_view::npos ? first : part.find(':', first + 1);
    const std::string field(part.substr(0, first));
    if (second == std::string_view::npos) return std::unexpected(bad_filter(field));
    try {
      out.push_back({field, bound(part.substr(first + 1, second - first - 1)),
                     bound(part.substr(second + 1))});
    } catch (const std::exception&) {
      return std::unexpected(bad_filter(field));
    }
    start = end + 1;
  }
  return out;
}

std::expected<PageQuery, Reply> query_of(const Call& call) {
  PageQuery q;
  const std::string* sort = call.param("sort");
  if (sort == nullptr || sort->empty()) return std::unexpected(bad_query("нет ключа сортировки"));
  q.sort = *sort;
  q.desc = TALVOR_TRY(flag(call, "desc"));
  q.offset = TALVOR_TRY(whole(call, "offset"));
  q.limit = TALVOR_TRY(whole(call, "limit"));
  q.only_profitable = TALVOR_TRY(flag(call, "only_profitable"));
  q.only_passed = TALVOR_TRY(flag(call, "only_passed"));
  q.min_trades = TALVOR_TRY(whole(call, "min_trades"));
  q.ranges = TALVOR_TRY(ranges_of(call));
  if (q.offset < 0 || q.limit < 0) {
    return std::unexpected(bad_query("offset и limit не могут быть отрицательными"));
  }
  return q;
}

template <class Row>
using Field = std::optional<double> (*)(const Row&);

template <class Row>
struct NamedField {
  std::string_view name;
  Field<Row> get;
};

std::optional<double> some(double v) {
  return v;
}
template <class T>
std::optional<double> maybe(const std::optional<T>& v) {
  return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

std::optional<double> flag_value(const std::optional<bool>& v) {
  return v ? std::optional<double>(*v ? 1 : 0) : std::nullopt;
}

// The columns a page sorts and filters by: the row's own keys, and the short
// keys the results tables sort by ("profit" is the return, "liq_dist" the
// liquidation buffer, and so on).
constexpr NamedField<proto::SweepRowView> kTalvorFields[] = {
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
    {"max_trade_days", [](const auto& r) { return maybe(r.max_trade_days); }},
    {"open_trade_days", [](const auto& r) { return maybe(r.open_trade_days); }},
    {"open_trade_pnl_pct", [](const auto& r) { return maybe(r.open_trade_pnl_pct); }},
    {"oos_return_pct", [](const auto& r) { return maybe(r.oos_return_pct); }},
    {"oos_net_profit", [](const auto& r) { return maybe(r.oos_net_profit); }},
    {"oos_max_drawdown_pct", [](const auto& r) { return maybe(r.oos_max_drawdown_pct); }},
    {"min_liq_dist_pct", [](const auto& r) { return maybe(r.min_liq_dist_pct); }},
    {"liq_dist", [](const auto& r) { return maybe(r.min_liq_dist_pct); }},
    {"liquidated", [](const auto& r) { return flag_value(r.liquidated); }},
    {"margin_skips", [](const auto& r) { return maybe(r.margin_skips); }},
    {"margin", [](const auto& r) { return maybe(r.margin_skips); }},
    {"grid_cut", [](const auto& r) { return maybe(r.grid_cut); }},
    {"lot_skips", [](const auto& r) { return maybe(r.lot_skips); }},
    {"lot", [](const auto& r) { return maybe(r.lot_skips); }},
    {"lot_cut", [](const auto& r) { return maybe(r.lot_cut); }},
    {"rsi_period", [](const auto& r) { return some(r.rsi_period); }},
    {"rsi_entry", [](const auto& r) { return some(r.rsi_entry); }},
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
    {"sma_period", [](const auto& r) { return some(r.sma_period); }},
    {"band_pct", [](const auto& r) { return some(r.band_pct); }},
    {"stop_pct", [](const auto& r) { return some(r.stop_pct); }},
};

template <class Row, std::size_t N>
Field<Row> field_named(const NamedField<Row> (&fields)[N], std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return f.get;
  }
  return nullptr;
}

bool passes_trade_limit(const proto::SweepRowView& row) {
  return row.trades_filter_passed == row.closed_trades;
}
bool passes_trade_limit(const proto::KorrivaneRowView&) {
  return true;  // a Korrivane sweep has no limit on trade duration
}

// The indices of the rows the query keeps, in its order, and how many there are.
template <class Row, std::size_t N>
std::expected<std::pair<std::vector<std::size_t>, std::int64_t>, Reply> select(
    std::span<const Row> rows, const PageQuery& q, const NamedField<Row> (&fields)[N]) {
  const Field<Row> key = field_named(fields, q.sort);
  if (key == nullptr) return std::unexpected(bad_filter(q.sort));
  std::vector<std::pair<Field<Row>, const proto::RowsRange*>> ranges;
  for (const auto& range : q.ranges) {
    const Field<Row> get = field_named(fields, range.field);
    if (get == nullptr) return std::unexpected(bad_filter(range.field));
    ranges.emplace_back(get, &range);
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (q.only_profitable && !(row.net_profit > 0)) continue;
    if (q.only_passed && !passes_trade_limit(row)) continue;
    if (static_cast<std::int64_t>(row.closed_trades) < q.min_trades) continue;
    const bool in_ranges = std::ranges::all_of(ranges, [&](const auto& r) {
      const auto v = r.first(row);
      return v && (!r.second->min || *v >= *r.second->min) &&
             (!r.second->max || *v <= *r.second->max);
    });
    if (in_ranges) kept.push_back(i);
  }
  // Rows without the key's value come last either way; ties keep the grid's order.
  std::ranges::stable_sort(kept, [&](std::size_t a, std::size_t b) {
    const auto va = key(rows[a]);
    const auto vb = key(rows[b]);
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return q.desc ? *va > *vb : *va < *vb;
  });
  const auto filtered = static_cast<std::int64_t>(kept.size());
  const auto from = static_cast<std::size_t>(std::min<std::int64_t>(q.offset, filtered));
  const auto to = static_cast<std::size_t>(
      std::min<std::int64_t>(filtered, static_cast<std::int64_t>(from) + q.limit));
  return std::pair{std::vector<std::size_t>(kept.begin() + static_cast<std::ptrdiff_t>(from),
                                            kept.begin() + static_cast<std::ptrdiff_t>(to)),
                   filtered};
}

}  // namespace

Reply talvor_page(std::span<const proto::SweepRowView> rows, const Call& call) {
  const auto query = query_of(call);
  if (!query) return query.error();
  const auto chosen = select(rows, *query, kTalvorFields);
  if (!chosen) return chosen.error();
  proto::SweepPage page;
  for (std::size_t i : chosen->first) page.rows.push_back(rows[i]);
  page.filtered = chosen->second;
  page.total = static_cast<std::int64_t>(rows.size());
  return ok(page);
}

Reply korrivane_page(std::span<const proto::KorrivaneRowView> rows, const KorrivaneRows& made,
                     const Call& call) {
  auto query = query_of(call);
  if (!query) return query.error();
  query->ranges.clear();  // the Korrivane page takes no column filters
  const auto chosen = select(rows, *query, kKorrivaneFields);
  if (!chosen) return chosen.error();
  proto::KorrivaneSweepPage page;
  for (std::size_t i : chosen->first) page.rows.push_back(rows[i]);
  page.filtered = chosen->second;
  page.total = static_cast<std::int64_t>(rows.size());
  page.target_sets = made.target_sets;
  return ok(page);
}

}  // namespace talvor::standin
