/*
 * Pairs plain structs with the descriptions the JSON codec needs to turn them into text and back.
 * Each struct has a Record specialization listing its keys with pointers to its members, and
 * nested types are handled through their own Record, so a page leads to its rows and a reply to
 * its candles. A new field needs both a member and an entry in the list.
 */
#pragma once
// Makes large replies of the shapes the server sends: a list of candles and a
// page of sweep rows, with the records to read them into.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace bench {

// An aggregate that make_klines_reply fills by position. The six prices and amounts share one
// type, so swapping two members would still compile and put values under the wrong keys.
struct Kline {
  std::int64_t start_ts_ms = 0;
  double open = 0, high = 0, low = 0, close = 0, volume = 0, turnover = 0;
};

// The interval is text, not a number: the made reply holds "15" for candles a quarter of an hour
// apart.
struct KlinesReply {
  std::string symbol;
  std::string interval;
  std::vector<Kline> klines;
};

// Also filled by position, so a new member belongs in the same place in make_sweep_page's list.
struct SweepRow {
  std::uint64_t id = 0;
  std::string tf;
  std::uint32_t orders = 0;
  double coverage_pct = 0, log_coef = 0, tp_pct = 0, pnl_pct = 0, max_dd_pct = 0, win_rate = 0;
  std::uint32_t trades = 0;
  // In made pages this is set where the id is a multiple of 7 and empty in the other rows, so a
  // reader meets both cases.
  std::optional<double> liquidated_at;
  bool trailing = false;
};

struct SweepPage {
  std::vector<SweepRow> rows;
  // Made pages set this and total to the number of rows.
  std::uint64_t filtered = 0;
  std::uint64_t total = 0;
};

// About `bytes` of JSON text each, from a fixed seed.
std::string make_klines_reply(std::size_t bytes);
// A size of zero gives an empty string, not a page without rows.
std::string make_sweep_page(std::size_t bytes);

}  // namespace bench

namespace talvor::json {

// A specialization has to be declared before the first use that would instantiate the template for
// its type, so these stay in the header beside the structs.
template <>
struct Record<bench::Kline> {
  using T = bench::Kline;
  static constexpr std::string_view name = "Kline";
  // The key is the quoted string, not the member's name: renaming a member leaves the JSON as it
  // was, while changing the string changes the format.
  static constexpr auto fields = std::tuple{required("start_ts_ms", &T::start_ts_ms),
                                            required("open", &T::open),
                                            required("high", &T::high),
                                            required("low", &T::low),
                                            required("close", &T::close),
                                            required("volume", &T::volume),
                                            required("turnover", &T::turnover)};
};

template <>
struct Record<bench::KlinesReply> {
  using T = bench::KlinesReply;
  static constexpr std::string_view name = "KlinesReply";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval),
                 required("klines", &T::klines)};
};

template <>
struct Record<bench::SweepRow> {
  using T = bench::SweepRow;
  static constexpr std::string_view name = "SweepRow";
  // Two entries differ from the rest: liquidated_at is marked optional, to go with its
  // std::optional member, and trailing is marked defaulted, with false as its member's initial
  // value.
  static constexpr auto fields = std::tuple{required("id", &T::id),
                                            required("tf", &T::tf),
                                            required("orders", &T::orders),
                                            required("coverage_pct", &T::coverage_pct),
                                            required("log_coef", &T::log_coef),
                                            required("tp_pct", &T::tp_pct),
                                            required("pnl_pct", &T::pnl_pct),
                                            required("max_dd_pct", &T::max_dd_pct),
                                            required("win_rate", &T::win_rate),
                                            required("trades", &T::trades),
                                            optional("liquidated_at", &T::liquidated_at),
                                            defaulted("trailing", &T::trailing)};
};

template <>
struct Record<bench::SweepPage> {
  using T = bench::SweepPage;
  static constexpr std::string_view name = "SweepPage";
  static constexpr auto fields = std::tuple{
      required("rows", &T::rows), required("filtered", &T::filtered), required("total", &T::total)};
};

}  // namespace talvor::json
