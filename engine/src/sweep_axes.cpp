/*
 * Expands filter axes into concrete values and counts them, and converts the timeframe set between
 * its bit mask and a JSON array. The mask serves both directions: reading sets a bit per member,
 * and writing emits what values() finds set. ranges() pairs each range with its label, and
 * combinations() multiplies their counts by the number of timeframes.
 */
#include "talvor/engine/sweep_axes.hpp"

#include <array>

namespace talvor::engine {

std::vector<std::optional<Timeframe>> TfAxis::values() const {
  std::vector<std::optional<Timeframe>> out;
  if (contains(std::nullopt)) out.emplace_back(std::nullopt);
  for (std::size_t i = 0; i < timeframe_count; ++i) {
    const auto tf = static_cast<Timeframe>(i);
    if (contains(tf)) out.emplace_back(tf);
  }
  return out;
}

std::vector<LabelledRange> ranges(const CondAxes& cond) {
  std::vector<LabelledRange> out;
  const auto& labels = param_names[cond.index()];
  std::visit(
      [&](const auto& rec) {
        using R = std::remove_cvref_t<decltype(rec)>;
        json::detail::for_each_field<R>([&](const auto& field) {
          using M = typename std::remove_cvref_t<decltype(field)>::Member;
          if constexpr (std::is_same_v<M, ParamRange>) {
            // out.size() counts only the ranges found so far, so fields of other types use up no
            // label.
            out.push_back({labels[out.size()], rec.*(field.member)});
          }
        });
      },
      cond);
  return out;
}

std::uint64_t FilterAxes::combinations() const {
  std::uint64_t product = tfs.size();
  for (const auto& r : ranges(cond)) product = saturating_mul(product, r.range.count());
  return product;
}

}  // namespace talvor::engine

namespace talvor::json {

using engine::TfAxis;

Result<void> Codec<TfAxis>::read(Source& src, TfAxis& out) {
  std::vector<std::optional<engine::Timeframe>> members;
  TALVOR_TRY(Codec<decltype(members)>::read(src, members));
  out.mask = 0;
  // Setting bits merges duplicates and drops the input order.
  for (const auto& tf : members) out.mask = static_cast<std::uint16_t>(out.mask | TfAxis::bit(tf));
  return {};
}

void Codec<TfAxis>::write(Writer& w, const TfAxis& v) {
  w.begin_array();
  for (const auto& tf : v.values()) Codec<std::optional<engine::Timeframe>>::write(w, tf);
  w.end_array();
}

}  // namespace talvor::json
