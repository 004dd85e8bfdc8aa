/*
 * Pairs plain data structs with Record specializations that bind their members to JSON keys. The
 * codec finds a record's description through its type, so one json::from_text call in CabinetApi's
 * read_reply or sent_reply turns a reply into a filled struct, and request bodies are declared the
 * same way. A missing required field fails the whole record, while a missing optional or defaulted
 * one does not. Positions in a fields tuple also define the array form, so reordering entries
 * changes what an array means even though objects read the same. The library records build on this
 * file's text aliases.
 */
#pragma once
// Lab favourites and lab lists as the account site keeps them. Every record is
// read into its declared fields and written back whole: keys the site adds are
// dropped, absent values come out as null, numeric texts become numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "talvor/cabinet/lenient.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::cabinet {

using Text = std::string;
using MaybeText = std::optional<std::string>;

// One saved favourite. Only favorite_id and symbol must be present, so the initial values here
// double as the meaning of a missing key. Equality compares member by member, so every member type
// must itself be comparable, and a NaN in any metric makes two otherwise identical favourites
// unequal.
struct Favorite {
  std::int64_t favorite_id = 0;
  Text symbol;
  MaybeText strategy_id;
  MaybeText candle_type;
  MaybeText timeframe;
  // 0 also stands for a reply without this key, so it can't be told apart from a period sent as 0.
  std::int64_t optimization_period_days = 0;
  json::OpaqueValue params;
  MaybeText params_hash;
  // The six metrics are lenient: 2.5 and "2.5" both give 2.5, while text that is no number becomes
  // absent and leaves the rest of the favourite readable. A plain double would lose that
  // distinction.
  Numericish snapshotted_net_profit;
  Numericish snapshotted_win_rate_pct;
  Numericish snapshotted_max_drawdown_pct;
  Numericish current_net_profit;
  Numericish current_win_rate_pct;
  Numericish current_max_drawdown_pct;
  MaybeText favorited_at;
  // Absent covers both no list and an id that could not be read: "7" gives 7, but "abc" gives
  // absent rather than an error.
  IntIsh lab_list_id;
  friend bool operator==(const Favorite&, const Favorite&) = default;
};

// Both members are defaulted, so an object without data reads as an empty page instead of failing.
// Paging details stay in meta, for which no fields are declared here.
struct FavoritesPage {
  std::vector<Favorite> data;
  json::OpaqueValue meta;
};

struct LabList {
  std::int64_t id = 0;
  Text name;
  Text color;
  std::int64_t position = 0;
  std::int64_t count = 0;
  friend bool operator==(const LabList&, const LabList&) = default;
};

// The three numbers sit beside the lists and are not derived from data; nothing here checks total
// against data.size(). A missing number reads as 0, including max, so 0 there may only mean that
// the site sent none.
struct LabListsPage {
  std::vector<LabList> data;
  std::int64_t total = 0;
  std::int64_t unlisted = 0;
  std::int64_t max = 0;
};

// Here data is a single list object, while in LabListsPage the same key holds an array, so the two
// replies can't share a record. Creating and updating a lab list both return this shape.
struct LabListEnvelope {
  LabList data;
};

// The answer to a FavoriteIdentity. An absent favorite_id is a successful answer, not a failure,
// and params_hash must be there in either case.
struct LookupResult {
  std::optional<std::int64_t> favorite_id;
  Text params_hash;
};

struct SaveResult {
  std::int64_t favorite_id = 0;
  // A save may succeed without a report id, so callers must check this before using it.
  std::optional<std::int64_t> report_id;
};

// Read strictly, unlike Favorite::lab_list_id: a numeric text fails.
struct FavoriteListSet {
  std::int64_t favorite_id = 0;
  std::optional<std::int64_t> lab_list_id;
};

// Each bound is lenient and independent: an unreadable start_ms becomes absent while end_ms keeps
// its value. Code that needs an interval has to check both ends.
struct CandleRange {
  MaybeText interval;
  IntIsh start_ms;
  IntIsh end_ms;
};

// When candle_range is missing it stays a default CandleRange, so the struct is always there and
// absence shows only in its three members.
struct FavoriteReport {
  std::int64_t favorite_id = 0;
  CandleRange candle_range;
  json::OpaqueValue report;
};

// The six values used to look up a favourite. All are required and none has an absent state,
// unlike in Favorite, where strategy_id, candle_type and timeframe may be missing; copying from a
// Favorite therefore needs a check of those first.
struct FavoriteIdentity {
  Text strategy_id;
  Text symbol;
  Text candle_type;
  std::int64_t optimization_period_days = 0;
  Text timeframe;
  json::OpaqueValue params;
};

// Plain doubles, with no way to say that a metric is unknown: an unset one goes out as 0. The
// lenient readers are not used here.
struct FavoriteSnapshot {
  double net_profit = 0;
  double win_rate_pct = 0;
  double max_drawdown_pct = 0;
};

// Carries the same six values as FavoriteIdentity plus the result being saved. The members are
// repeated rather than nested, which keeps their keys at the top level of the body; a change to
// one struct's identity values has to be made in the other too.
struct FavoriteCombo {
  Text strategy_id;
  Text symbol;
  Text candle_type;
  std::int64_t optimization_period_days = 0;
  Text timeframe;
  json::OpaqueValue params;
  FavoriteSnapshot snapshot;
  json::OpaqueValue report;
  MaybeText candle_interval;
  // The start, the end and the interval text are separate optionals, and nothing here requires
  // them to be set together or in order.
  std::optional<std::int64_t> candle_start_ms;
  std::optional<std::int64_t> candle_end_ms;
};

// The body of creating and of changing a lab list.
struct LabListBody {
  Text name;
  Text color;
};

// The body of moving a favourite into a list; none takes it out of every list.
struct FavoriteListBody {
  std::optional<std::int64_t> list_id;
};

}  // namespace talvor::cabinet

// A field marked "absent when missing" that the array form may leave off the
// end is `defaulted`; one that the array form must still hold is `optional`.
namespace talvor::json {

template <>
struct Record<cabinet::Favorite> {
  using T = cabinet::Favorite;
  static constexpr std::string_view name = "Favorite";
  // The smallest object that reads is one like {"favorite_id":5,"symbol":"X"}. In the array form
  // [5,"X"] is enough as well, because every later field is defaulted; a new required field placed
  // after them would end that.
  static constexpr auto fields =
      std::tuple{required("favorite_id", &T::favorite_id),
                 required("symbol", &T::symbol),
                 defaulted("strategy_id", &T::strategy_id),
                 defaulted("candle_type", &T::candle_type),
                 defaulted("timeframe", &T::timeframe),
                 defaulted("optimization_period_days", &T::optimization_period_days),
                 defaulted("params", &T::params),
                 defaulted("params_hash", &T::params_hash),
                 defaulted("snapshotted_net_profit", &T::snapshotted_net_profit),
                 defaulted("snapshotted_win_rate_pct", &T::snapshotted_win_rate_pct),
                 defaulted("snapshotted_max_drawdown_pct", &T::snapshotted_max_drawdown_pct),
                 defaulted("current_net_profit", &T::current_net_profit),
                 defaulted("current_win_rate_pct", &T::current_win_rate_pct),
                 defaulted("current_max_drawdown_pct", &T::current_max_drawdown_pct),
                 defaulted("favorited_at", &T::favorited_at),
                 defaulted("lab_list_id", &T::lab_list_id)};
};

template <>
struct Record<cabinet::FavoritesPage> {
  using T = cabinet::FavoritesPage;
  static constexpr std::string_view name = "FavoritesPage";
  static constexpr auto fields =
      std::tuple{defaulted("data", &T::data), defaulted("meta", &T::meta)};
};

template <>
struct Record<cabinet::LabList> {
  using T = cabinet::LabList;
  static constexpr std::string_view name = "LabList";
  static constexpr auto fields =
      std::tuple{required("id", &T::id), required("name", &T::name), required("color", &T::color),
                 defaulted("position", &T::position), defaulted("count", &T::count)};
};

template <>
struct Record<cabinet::LabListsPage> {
  using T = cabinet::LabListsPage;
  static constexpr std::string_view name = "LabListsPage";
  static constexpr auto fields =
      std::tuple{defaulted("data", &T::data), defaulted("total", &T::total),
                 defaulted("unlisted", &T::unlisted), defaulted("max", &T::max)};
};

template <>
struct Record<cabinet::LabListEnvelope> {
  using T = cabinet::LabListEnvelope;
  static constexpr std::string_view name = "LabListEnvelope";
  static constexpr auto fields = std::tuple{required("data", &T::data)};
};

template <>
struct Record<cabinet::LookupResult> {
  using T = cabinet::LookupResult;
  static constexpr std::string_view name = "LookupResult";
  // favorite_id is optional rather than defaulted because a required field follows it: the array
  // form must hold its place, as in [null,"h"], or the hash would land in the wrong position.
  static constexpr auto fields = std::tuple{optional("favorite_id", &T::favorite_id),
                                            required("params_hash", &T::params_hash)};
};

template <>
struct Record<cabinet::SaveResult> {
  using T = cabinet::SaveResult;
  static constexpr std::string_view name = "SaveResult";
  static constexpr auto fields =
      std::tuple{required("favorite_id", &T::favorite_id), defaulted("report_id", &T::report_id)};
};

template <>
struct Record<cabinet::FavoriteListSet> {
  using T = cabinet::FavoriteListSet;
  static constexpr std::string_view name = "FavoriteListSet";
  static constexpr auto fields = std::tuple{required("favorite_id", &T::favorite_id),
                                            defaulted("lab_list_id", &T::lab_list_id)};
};

template <>
struct Record<cabinet::CandleRange> {
  using T = cabinet::CandleRange;
  static constexpr std::string_view name = "CandleRange";
  static constexpr auto fields =
      std::tuple{defaulted("interval", &T::interval), defaulted("start_ms", &T::start_ms),
                 defaulted("end_ms", &T::end_ms)};
};

template <>
struct Record<cabinet::FavoriteReport> {
  using T = cabinet::FavoriteReport;
  static constexpr std::string_view name = "FavoriteReport";
  static constexpr auto fields =
      std::tuple{required("favorite_id", &T::favorite_id),
                 defaulted("candle_range", &T::candle_range), defaulted("report", &T::report)};
};

template <>
struct Record<cabinet::FavoriteIdentity> {
  using T = cabinet::FavoriteIdentity;
  static constexpr std::string_view name = "FavoriteIdentity";
  static constexpr auto fields =
      std::tuple{required("strategy_id", &T::strategy_id),
                 required("symbol", &T::symbol),
                 required("candle_type", &T::candle_type),
                 required("optimization_period_days", &T::optimization_period_days),
                 required("timeframe", &T::timeframe),
                 required("params", &T::params)};
};

template <>
struct Record<cabinet::FavoriteSnapshot> {
  using T = cabinet::FavoriteSnapshot;
  static constexpr std::string_view name = "FavoriteSnapshot";
  static constexpr auto fields =
      std::tuple{required("net_profit", &T::net_profit), required("win_rate_pct", &T::win_rate_pct),
                 required("max_drawdown_pct", &T::max_drawdown_pct)};
};

template <>
struct Record<cabinet::FavoriteCombo> {
  using T = cabinet::FavoriteCombo;
  static constexpr std::string_view name = "FavoriteCombo";
  // The candle fields may be missing from an object, but being optional they must keep their three
  // places in an array, so that form has eleven elements.
  static constexpr auto fields =
      std::tuple{required("strategy_id", &T::strategy_id),
                 required("symbol", &T::symbol),
                 required("candle_type", &T::candle_type),
                 required("optimization_period_days", &T::optimization_period_days),
                 required("timeframe", &T::timeframe),
                 required("params", &T::params),
                 required("snapshot", &T::snapshot),
                 required("report", &T::report),
                 optional("candle_interval", &T::candle_interval),
                 optional("candle_start_ms", &T::candle_start_ms),
                 optional("candle_end_ms", &T::candle_end_ms)};
};

template <>
struct Record<cabinet::LabListBody> {
  using T = cabinet::LabListBody;
  static constexpr std::string_view name = "LabListBody";
  static constexpr auto fields =
      std::tuple{required("name", &T::name), required("color", &T::color)};
};

template <>
struct Record<cabinet::FavoriteListBody> {
  using T = cabinet::FavoriteListBody;
  static constexpr std::string_view name = "FavoriteListBody";
  // Taking a favourite out of its list writes {"list_id":null}: the key stays, and the null
  // carries the request.
  static constexpr auto fields = std::tuple{optional("list_id", &T::list_id)};
};

}  // namespace talvor::json
