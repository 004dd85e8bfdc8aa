/*
 * Carries the answer of one analysis as nested variants. A CalcOutcome holds either a
 * CalcJobResult, whose takes each bring their own statistics and possibly a plan, or a
 * CalcRefusal. The same CalcRefusal type serves at two levels: as the whole outcome when nothing
 * could be computed, and inside a TakeVariant when just that take has no plan. TaggedNames gives
 * each variant its tag key and names, and the Record and Codec specialisations at the end turn the
 * types into JSON.
 */
#pragma once
// The calculator job's outcome: a result with one variant per take-profit
// level, or the reason the analysis could not be made. The request that starts
// the job is in lab_requests.hpp.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "talvor/engine/calc.hpp"
#include "talvor/engine/entry.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/tagged.hpp"

namespace talvor::proto {

// First alternative of CalcRefusal, so a default-constructed refusal is this one, with both counts
// 0.
struct NotEnoughHistory {
  std::uint64_t bars = 0;
  std::uint64_t need = 0;
  friend bool operator==(const NotEnoughHistory&, const NotEnoughHistory&) = default;
};
struct NoEntries {
  friend bool operator==(const NoEntries&, const NoEntries&) = default;
};
struct TooFewPoints {
  std::uint64_t points = 0;
  friend bool operator==(const TooFewPoints&, const TooFewPoints&) = default;
};
// The deposit does not buy even the base order; `need` is the least that does.
struct BudgetTooSmall {
  double need = 0;
  friend bool operator==(const BudgetTooSmall&, const BudgetTooSmall&) = default;
};
struct GridTooDense {
  friend bool operator==(const GridTooDense&, const GridTooDense&) = default;
};

using CalcRefusal =
    std::variant<NotEnoughHistory, NoEntries, TooFewPoints, BudgetTooSmall, GridTooDense>;

// Mind the units: closed_share is a fraction while the first number of a life pair is a
// percentage, so 0.8 there and 80 here mean the same proportion. Nothing in the type keeps plan
// and refusal apart or requires one of them, so a reader has to cope with both being empty.
struct TakeVariant {
  double tp_pct = 0;
  double closed_share = 0;  // 0 to 1
  std::uint64_t median_bars = 0;
  // (percentage of cycles, bars that many cycles did not outlive), closed cycles only.
  std::vector<std::pair<double, std::uint64_t>> life;
  std::uint64_t max_bars = 0;
  engine::Excursions excursions;
  std::optional<engine::CalcResult> plan;
  std::optional<CalcRefusal> refusal;  // why this take has no plan, when the server says
  friend bool operator==(const TakeVariant&, const TakeVariant&) = default;
};

// First alternative of CalcOutcome, so a default-constructed outcome looks like a result with no
// takes.
struct CalcJobResult {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::uint64_t bars = 0;
  std::uint64_t cap_bars = 0;  // a cycle not closed within it counts as hung
  std::uint64_t entry_points = 0;
  std::vector<TakeVariant> takes;
  // With empty takes even the default 0 points at nothing, so compare it with takes.size() before
  // indexing.
  std::uint64_t picked = 0;  // an index into takes; not checked against its length
  std::optional<engine::EntryFilters> entry;
  friend bool operator==(const CalcJobResult&, const CalcJobResult&) = default;
};

using CalcOutcome = std::variant<CalcJobResult, CalcRefusal>;

// Names follow the order of the alternatives in CalcRefusal: index 3, "budget_too_small", is
// BudgetTooSmall. A new alternative needs its name at the same position and a larger array.
template <>
struct TaggedNames<CalcRefusal> {
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 5> names = {
      "not_enough_history", "no_entries", "too_few_points", "budget_too_small", "grid_too_dense"};
  static constexpr std::string_view expected = "internally tagged enum CalcRefusal";
};

// The tag key differs from the "kind" of CalcRefusal because a refused outcome holds both tags in
// one object.
template <>
struct TaggedNames<CalcOutcome> {
  static constexpr std::string_view tag = "outcome";
  static constexpr std::array<std::string_view, 2> names = {"ready", "refused"};
  static constexpr std::string_view expected = "internally tagged enum CalcOutcome";
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::NotEnoughHistory> {
  using T = proto::NotEnoughHistory;
  static constexpr std::string_view name = "NotEnoughHistory";
  static constexpr auto fields = std::tuple{required("bars", &T::bars), required("need", &T::need)};
};
// No fields: the tag alone tells the reader everything.
template <>
struct Record<proto::NoEntries> {
  static constexpr std::string_view name = "NoEntries";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Record<proto::TooFewPoints> {
  using T = proto::TooFewPoints;
  static constexpr std::string_view name = "TooFewPoints";
  static constexpr auto fields = std::tuple{required("points", &T::points)};
};
template <>
struct Record<proto::BudgetTooSmall> {
  using T = proto::BudgetTooSmall;
  static constexpr std::string_view name = "BudgetTooSmall";
  static constexpr auto fields = std::tuple{required("need", &T::need)};
};
template <>
struct Record<proto::GridTooDense> {
  static constexpr std::string_view name = "GridTooDense";
  static constexpr auto fields = std::tuple{};
};

// Must be declared before anything instantiates Codec for this type, since C++ does not allow a
// specialisation after that point.
template <>
struct Codec<proto::CalcRefusal> : proto::TaggedCodec<proto::CalcRefusal> {};

// The array form needs the six values through excursions; plan and refusal may be left off. In an
// object the last two are written just when they hold a value.
template <>
struct Record<proto::TakeVariant> {
  using T = proto::TakeVariant;
  static constexpr std::string_view name = "TakeVariant";
  static constexpr auto fields = std::tuple{required("tp_pct", &T::tp_pct),
                                            required("closed_share", &T::closed_share),
                                            required("median_bars", &T::median_bars),
                                            required("life", &T::life),
                                            required("max_bars", &T::max_bars),
                                            required("excursions", &T::excursions),
                                            defaulted("plan", &T::plan).omit_if_none(),
                                            defaulted("refusal", &T::refusal).omit_if_none()};
};

// The array form needs nine values, through picked; entry may be left off.
template <>
struct Record<proto::CalcJobResult> {
  using T = proto::CalcJobResult;
  static constexpr std::string_view name = "CalcJobResult";
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol),
                                            required("interval", &T::interval),
                                            required("from_ms", &T::from_ms),
                                            required("to_ms", &T::to_ms),
                                            required("bars", &T::bars),
                                            required("cap_bars", &T::cap_bars),
                                            required("entry_points", &T::entry_points),
                                            required("takes", &T::takes),
                                            required("picked", &T::picked),
                                            defaulted("entry", &T::entry).omit_if_none()};
};

// A refusal without fields, such as NoEntries, comes out as
// {"outcome":"refused","kind":"no_entries"}: the outer tag first picks CalcRefusal, then the inner
// one picks its alternative.
template <>
struct Codec<proto::CalcOutcome> : proto::TaggedCodec<proto::CalcOutcome> {};

}  // namespace talvor::json
