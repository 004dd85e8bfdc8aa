/*
 * Gives a backtest report's messages as plain value types, and pairs each type's JSON keys with
 * its members in a Record table that the codec reads and writes by. A status travels as one
 * object: TaggedCodec turns the word under "state" into an index into ReportStatus, then reads
 * that alternative's record from the object's other keys. A finished status nests the payload,
 * which nests the summary and, for one family of runs, a KorrivaneReport. A new member therefore
 * needs an entry in its table as well, and a new alternative needs its word at the same position
 * in the list of names.
 */
#pragma once
// A backtest report's lifecycle: the ticket that answers its start, the status
// that answers every poll (tagged by "state"), and the finished report itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "talvor/engine/backtest.hpp"
#include "talvor/engine/korrivane_sim.hpp"
#include "talvor/engine/liquidation.hpp"
#include "talvor/engine/lot_rules.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/refusal.hpp"
#include "talvor/proto/tagged.hpp"

namespace talvor::proto {

struct ReportTicket {
  std::uint64_t report_id = 0;
  friend bool operator==(const ReportTicket&, const ReportTicket&) = default;
};

struct ReportSummary {
  std::optional<engine::SweepRow> row;  // the run's metrics in the form of a sweep row
  double days = 0;
  double return_pct_per_month = 0;
  // From here to `peak_orders_filled` an empty optional means that there is no figure, which is
  // not the same as a figure of zero. Test for presence before formatting or calculating with one.
  std::optional<double> avg_win;
  std::optional<double> avg_loss;
  std::optional<double> best_trade;
  std::optional<double> worst_trade;
  // Milliseconds, so 5400000 stands for an average of an hour and a half.
  std::optional<std::int64_t> avg_trade_ms;
  std::optional<double> peak_load_pct;
  std::optional<std::uint32_t> peak_orders_filled;
  std::uint32_t orders = 0;
  std::uint32_t trades_total = 0;  // all closed trades, also when the list is truncated
  std::optional<double> deposit;
  std::optional<engine::MmrTable> mmr;
  // Written even when `mmr` itself is left out, because only the optional is omitted; a summary
  // without this key reads as false. `lot_fallback` relates to `lot` in the same way.
  bool mmr_fallback = false;
  std::optional<engine::LotRules> lot;
  bool lot_fallback = false;
  // Compares member by member, doubles exactly: an empty optional differs from one holding 0, and
  // a NaN in `days` makes a summary unequal even to its own copy.
  friend bool operator==(const ReportSummary&, const ReportSummary&) = default;
};

// What only a run of the Korrivane family fills; when present, readers take the
// run's metrics, trades and open position from here.
struct KorrivaneReport {
  engine::korrivane_sim::Metrics metrics;
  std::vector<engine::korrivane_sim::ClosedTrade> trades;
  std::vector<engine::korrivane_sim::Entry> entries;
  // Written as null when empty, unlike the payload's `korrivane` key, which disappears altogether.
  std::optional<engine::korrivane_sim::ClosedTrade> open_at_end;
  friend bool operator==(const KorrivaneReport&, const KorrivaneReport&) = default;
};

struct ReportPayload {
  std::string symbol;
  // The initial value shows only in a payload built in code; the key is required, so a payload
  // that was read has the interval that was sent.
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::int64_t first_bar_ms = 0;
  std::int64_t last_bar_ms = 0;
  std::uint32_t bars = 0;
  ReportSummary summary;
  std::vector<engine::DetailedTrade> trades;  // only the latest ones when truncated
  std::vector<engine::GridFill> grid_adds;
  std::vector<engine::EquityPoint> equity;  // the balance after every trade
  std::optional<engine::OpenPositionAtEnd> open_at_end;
  std::vector<engine::SkippedSignal> skipped;
  // When set, `trades` is shorter than the run. With `summary.trades_total` at 1200 and 500 trades
  // in the list, the 700 oldest are missing, so totals and averages have to come from the summary
  // and not from adding up the list.
  bool truncated = false;
  // Presence alone is the switch between the two sources. The payload's own `summary` and `trades`
  // stay required keys even when this is filled, so their being there does not show which source
  // applies.
  std::optional<KorrivaneReport> korrivane;
  // Lists are compared by length first and then element by element, so comparing two equal reports
  // walks through all their trades and equity points.
  friend bool operator==(const ReportPayload&, const ReportPayload&) = default;
};

// The first alternative of ReportStatus, so a default-constructed status is a running one with an
// empty stage and 0 for `pct`.
struct ReportRunning {
  std::string stage;  // the server's text, shown when the interface has none for the code
  std::optional<std::string> stage_code;
  double pct = 0;
  friend bool operator==(const ReportRunning&, const ReportRunning&) = default;
};

struct ReportDone {
  // Nested under a key of its own, so the payload's keys stay apart from the "state" tag, which
  // shares the outer object.
  ReportPayload report;
  friend bool operator==(const ReportDone&, const ReportDone&) = default;
};

struct ReportFailed {
  std::string error;
  std::optional<ErrorBody> refusal;  // preferred over `error` when present
  friend bool operator==(const ReportFailed&, const ReportFailed&) = default;
};

struct ReportCancelled {
  // Has no members because the word says it all: the whole message is {"state":"cancelled"}.
  friend bool operator==(const ReportCancelled&, const ReportCancelled&) = default;
};

// The server no longer remembers the report.
struct ReportGone {
  friend bool operator==(const ReportGone&, const ReportGone&) = default;
};

using ReportStatus =
    std::variant<ReportRunning, ReportDone, ReportFailed, ReportCancelled, ReportGone>;

template <>
struct TaggedNames<ReportStatus> {
  // The tag sits among the alternative's own keys, so no alternative may have a field called
  // "state"; a second one would be taken for a duplicate tag.
  static constexpr std::string_view tag = "state";
  // The order must match the alternatives of ReportStatus, since the position is the only link
  // between word and type. Writing a ReportFailed takes index 2 and gives "failed"; reading
  // "failed" finds index 2 and fills a ReportFailed. Swapping two words here would still compile
  // but exchange their meanings.
  static constexpr std::array<std::string_view, 5> names = {"running", "done", "failed",
                                                            "cancelled", "gone"};
  static constexpr std::string_view expected = "internally tagged enum ReportStatus";
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::ReportTicket> {
  using T = proto::ReportTicket;
  static constexpr std::string_view name = "ReportTicket";
  static constexpr auto fields = std::tuple{required("report_id", &T::report_id)};
};

template <>
struct Record<proto::ReportSummary> {
  using T = proto::ReportSummary;
  static constexpr std::string_view name = "ReportSummary";
  // The order of the entries is also the order of values in the array form, so moving one changes
  // what an array means. That form needs 12 values, through `trades_total`; the five defaulted
  // entries after it may be missing.
  static constexpr auto fields =
      std::tuple{optional("row", &T::row),
                 required("days", &T::days),
                 required("return_pct_per_month", &T::return_pct_per_month),
                 optional("avg_win", &T::avg_win),
                 optional("avg_loss", &T::avg_loss),
                 optional("best_trade", &T::best_trade),
                 optional("worst_trade", &T::worst_trade),
                 optional("avg_trade_ms", &T::avg_trade_ms),
                 optional("peak_load_pct", &T::peak_load_pct),
                 optional("peak_orders_filled", &T::peak_orders_filled),
                 required("orders", &T::orders),
                 required("trades_total", &T::trades_total),
                 defaulted("deposit", &T::deposit).omit_if_none(),
                 defaulted("mmr", &T::mmr).omit_if_none(),
                 defaulted("mmr_fallback", &T::mmr_fallback),
                 defaulted("lot", &T::lot).omit_if_none(),
                 defaulted("lot_fallback", &T::lot_fallback)};
};

template <>
struct Record<proto::KorrivaneReport> {
  using T = proto::KorrivaneReport;
  static constexpr std::string_view name = "KorrivaneReport";
  // An array may stop after `entries`, the third value.
  static constexpr auto fields =
      std::tuple{required("metrics", &T::metrics), required("trades", &T::trades),
                 required("entries", &T::entries), defaulted("open_at_end", &T::open_at_end)};
};

template <>
struct Record<proto::ReportPayload> {
  using T = proto::ReportPayload;
  static constexpr std::string_view name = "ReportPayload";
  // The array form needs 13 values, through `skipped`: the null for an absent `open_at_end` must
  // hold its place, while `truncated` and `korrivane` may be missing. An object leaves `korrivane`
  // out when the run has none.
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol),
                                            required("interval", &T::interval),
                                            required("from_ms", &T::from_ms),
                                            required("to_ms", &T::to_ms),
                                            required("first_bar_ms", &T::first_bar_ms),
                                            required("last_bar_ms", &T::last_bar_ms),
                                            required("bars", &T::bars),
                                            required("summary", &T::summary),
                                            required("trades", &T::trades),
                                            required("grid_adds", &T::grid_adds),
                                            required("equity", &T::equity),
                                            optional("open_at_end", &T::open_at_end),
                                            required("skipped", &T::skipped),
                                            defaulted("truncated", &T::truncated),
                                            defaulted("korrivane", &T::korrivane).omit_if_none()};
};

template <>
struct Record<proto::ReportRunning> {
  using T = proto::ReportRunning;
  static constexpr std::string_view name = "ReportRunning";
  // In an object an absent `stage_code` is left out, but an array must keep its place with null
  // because `pct` follows: ["running","Loading",null,12.5].
  static constexpr auto fields =
      std::tuple{required("stage", &T::stage),
                 optional("stage_code", &T::stage_code).omit_if_none(), required("pct", &T::pct)};
};

template <>
struct Record<proto::ReportDone> {
  using T = proto::ReportDone;
  static constexpr std::string_view name = "ReportDone";
  static constexpr auto fields = std::tuple{required("report", &T::report)};
};

template <>
struct Record<proto::ReportFailed> {
  using T = proto::ReportFailed;
  static constexpr std::string_view name = "ReportFailed";
  // `error` stays required even when a refusal is sent along, so a reader that does not use the
  // refusal still has a text to show.
  static constexpr auto fields =
      std::tuple{required("error", &T::error), defaulted("refusal", &T::refusal).omit_if_none()};
};

template <>
struct Record<proto::ReportCancelled> {
  using T = proto::ReportCancelled;
  static constexpr std::string_view name = "ReportCancelled";
  // An empty table is still needed: write_members treats a type without a record as a nested
  // tagged variant and would look for its TaggedNames.
  static constexpr auto fields = std::tuple{};
};

template <>
struct Record<proto::ReportGone> {
  using T = proto::ReportGone;
  static constexpr std::string_view name = "ReportGone";
  static constexpr auto fields = std::tuple{};
};

// Inherits both read and write, so the codec handles a status like any other type. The TaggedNames
// specialisation above supplies the tag and the words, and must be visible wherever a status is
// read or written.
template <>
struct Codec<proto::ReportStatus> : proto::TaggedCodec<proto::ReportStatus> {};

}  // namespace talvor::json
