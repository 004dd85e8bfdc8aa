/*
 * Answers a rows request with one page of a sweep, or with a 400 reply. query_of parses the call's
 * parameters into a PageQuery, select filters and sorts row indices and cuts them to the page, and
 * the two public functions copy the chosen rows into the reply. Working on indices spares moving
 * whole rows during the sort. Parse and field errors travel as a ready Reply inside std::expected,
 * so callers return them unchanged. No state is kept between calls.
 */
#include "lab_pages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "row_fields.hpp"
#include "talvor/proto/rows_filter.hpp"

namespace talvor::standin {
namespace {

// Once query_of has returned a query, offset and limit are non-negative, and select depends on
// that when it cuts the page. min_trades has no such check: a negative value simply drops no row.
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

// A missing flag counts as false, but an empty value or another spelling such as "1" is refused.
std::expected<bool, Reply> flag(const Call& call, const std::string& key) {
  const std::string* text = call.param(key);
  if (text == nullptr || *text == "false") return false;
  if (*text == "true") return true;
  return std::unexpected(bad_query(key + " должен быть true или false"));
}

// Unlike a flag, a missing number is refused rather than given a default.
std::expected<std::int64_t, Reply> whole(const Call& call, const std::string& key) {
  const std::string* text = call.param(key);
  if (text == nullptr) return std::unexpected(bad_query("нет параметра " + key));
  const auto value = parse_id(*text);
  if (!value) return std::unexpected(bad_query(key + " должен быть целым числом"));
  return *value;
}

// std::stod throws when the text starts with no number or the number is out of range; ranges_of
// catches that and refuses the field.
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
  // The <= gives a trailing comma one more, empty part, which has no colons and is therefore
  // refused. "tp:1" is refused too, since both colons are required even when a bound is empty, as
  // in "tp:1:".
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

// The sweep planner stores closed_trades here for a row within the duration limit and 0 for one
// over it, so equality means passed. A row with no closed trades passes either way.
bool passes_trade_limit(const proto::SweepRowView& row) {
  return row.trades_filter_passed == row.closed_trades;
}
bool passes_trade_limit(const proto::KorrivaneRowView&) {
  return true;  // a Korrivane sweep has no limit on trade duration
}

// The indices of the rows the query keeps, in its order, and how many there are.
template <class Row>
std::expected<std::pair<std::vector<std::size_t>, std::int64_t>, Reply> select(
    std::span<const Row> rows, const PageQuery& q, RowField<Row> (*field)(std::string_view)) {
  const RowField<Row> key = field(q.sort);
  if (!key) return std::unexpected(bad_filter(q.sort));
  std::vector<std::pair<RowField<Row>, const proto::RowsRange*>> ranges;
  // Field names are resolved before any row is read, so an unknown one is refused even for an
  // empty sweep. The stored pointers refer into q.ranges, which must stay unchanged until the
  // filtering ends.
  for (const auto& range : q.ranges) {
    RowField<Row> get = field(range.field);
    if (!get) return std::unexpected(bad_filter(range.field));
    ranges.emplace_back(std::move(get), &range);
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (q.only_profitable && !(row.net_profit > 0)) continue;
    if (q.only_passed && !passes_trade_limit(row)) continue;
    if (static_cast<std::int64_t>(row.closed_trades) < q.min_trades) continue;
    const bool in_ranges = std::ranges::all_of(ranges, [&](const auto& r) {
      const auto v = r.first(row);
      // Both bounds are inclusive. A row without a value for the field fails its range, even when
      // both bounds are empty.
      return v && (!r.second->min || *v >= *r.second->min) &&
             (!r.second->max || *v <= *r.second->max);
    });
    if (in_ranges) kept.push_back(i);
  }
  // Rows without the key's value come last either way; ties keep the grid's order.
  std::ranges::stable_sort(kept, [&](std::size_t a, std::size_t b) {
    const auto va = key(rows[a]);
    const auto vb = key(rows[b]);
    // Two rows that both lack the value compare as equal, which keeps the ordering consistent for
    // the sort.
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return q.desc ? *va > *vb : *va < *vb;
  });
  const auto filtered = static_cast<std::int64_t>(kept.size());
  // Clamping makes an offset past the end an empty page instead of an error. With 45 rows kept,
  // offset 30 and limit 20 give from = 30 and to = 45, so 15 rows, while the count returned stays
  // 45.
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
  const auto chosen = select(rows, *query, talvor_field);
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
  // Clearing happens after parsing, so a malformed "f" is still refused here although a valid one
  // has no effect.
  query->ranges.clear();  // the Korrivane page takes no column filters
  const auto chosen = select(rows, *query, korrivane_field);
  if (!chosen) return chosen.error();
  proto::KorrivaneSweepPage page;
  for (std::size_t i : chosen->first) page.rows.push_back(rows[i]);
  page.filtered = chosen->second;
  page.total = static_cast<std::int64_t>(rows.size());
  // Rows name their target set by index, so the page carries the list those indices point into.
  page.target_sets = made.target_sets;
  return ok(page);
}

}  // namespace talvor::standin
