#pragma once
// The archive of stopped coins, each with its result and the configuration it
// ran with, so the interface can start it again the same way.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"
#include "talvor/proto/coin_config.hpp"

namespace talvor::proto {

struct ArchivedCoinView {
  std::int64_t id = 0;  // the entry's id, which deleting it names
  std::int64_t connection = 0;
  std::string symbol;
  CoinConfig config;
  std::int64_t started_at_ms = 0;
  std::int64_t stopped_at_ms = 0;
  // Free text: "kept", "manual", "manual_kept" or an ordinary stop; not the
  // StopKind of the stop request.
  std::string stop_kind;
  double realized_pnl = 0;
  friend bool operator==(const ArchivedCoinView&, const ArchivedCoinView&) = default;
};

struct ArchiveResponse {
  std::vector<ArchivedCoinView> coins;
  friend bool operator==(const ArchiveResponse&, const ArchiveResponse&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::ArchivedCoinView> {
  using T = proto::ArchivedCoinView;
  static constexpr std::string_view name = "ArchivedCoinView";
  static constexpr auto fields = std::tuple{required("id", &T::id),
                                            defaulted("connection", &T::connection),
                                            required("symbol", &T::symbol),
                                            required("config", &T::config),
                                            required("started_at_ms", &T::started_at_ms),
                                            required("stopped_at_ms", &T::stopped_at_ms),
                                            required("stop_kind", &T::stop_kind),
                                            required("realized_pnl", &T::realized_pnl)};
};

template <>
struct Record<proto::ArchiveResponse> {
  using T = proto::ArchiveResponse;
  static constexpr std::string_view name = "ArchiveResponse";
  static constexpr auto fields = std::tuple{required("coins", &T::coins)};
};

}  // namespace talvor::json
