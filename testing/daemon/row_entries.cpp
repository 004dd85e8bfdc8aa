#include "row_entries.hpp"

#include <type_traits>
#include <utility>

namespace talvor::standin {
namespace {

// The filter record of the condition kind `kind`, its values at their defaults.
template <std::size_t... K>
engine::FilterCond blank_cond(std::size_t kind, std::index_sequence<K...>) {
  engine::FilterCond out;
  ((kind == K ? (out.emplace<K>(), true) : false) || ...);
  return out;
}

// Sets the condition's parameters, in its record's order, to `values`.
void fill(engine::FilterCond& cond, const std::vector<double>& values, bool above) {
  std::visit(
      [&](auto& rec) {
        using R = std::remove_cvref_t<decltype(rec)>;
        std::size_t at = 0;
        json::detail::for_each_field<R>([&](const auto& field) {
          using M = typename std::remove_cvref_t<decltype(field)>::Member;
          if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
            if (at < values.size()) rec.*(field.member) = static_cast<M>(values[at]);
            ++at;
          }
        });
        if constexpr (requires { rec.above; }) rec.above = above;
      },
      cond);
}

}  // namespace

std::optional<RowEntries> RowEntries::of(const std::optional<engine::EntryAxes>& axes) {
  if (!axes) return std::nullopt;
  RowEntries out;
  for (const auto& item : axes->items()) {
    Axis axis{blank_cond(item.cond.index(),
                         std::make_index_sequence<std::variant_size_v<engine::FilterCond>>{}),
              {},
              item.tfs.values()};
    for (const auto& range : engine::ranges(item.cond))
      axis.values.push_back(range.range.enumerate());
    fill(axis.shape, {}, engine::kinds::compares_above(item.cond));
    out.axes_.push_back(std::move(axis));
  }
  return out;
}

engine::EntryFilters RowEntries::row(std::size_t index) const {
  engine::EntryFilters out;
  for (std::size_t a = 0; a < axes_.size(); ++a) {
    const Axis& axis = axes_[a];
    // Each parameter steps through its values at its own pace, so rows differ
    // in every column rather than in the first alone.
    std::vector<double> chosen;
    for (std::size_t k = 0; k < axis.values.size(); ++k) {
      const auto& values = axis.values[k];
      chosen.push_back(values.empty() ? 0.0 : values[(index / (k + a + 1)) % values.size()]);
    }
    engine::EntryFilter filter{axis.shape, std::nullopt};
    fill(filter.cond, chosen, engine::kinds::compares_above(axis.shape));
    if (!axis.tfs.empty()) filter.tf = axis.tfs[(index / (a + 2)) % axis.tfs.size()];
    (void)out.push(std::move(filter));
  }
  return out;
}

}  // namespace talvor::standin
