#pragma once
// The plain enumerations of the wire protocol, each written as its word.

#include <array>
#include <cstdint>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::proto {

// How a coin is stopped.
enum class StopKind : std::uint8_t {
  CloseAndContinue,  // close at market; the strategy opens a new cycle on the next signal
  CloseAndStop,      // close at market; the coin goes to the archive
  KeepPosition,      // archive the coin and leave its position on the exchange, unmanaged
  AfterCycle,        // no new entries; the coin stops when its cycle closes
};

// The kind of asset an instrument tracks. Any word that is none of the first
// five reads as Other, so a kind a newer server names is never refused.
enum class AssetKind : std::uint8_t { Crypto, Stock, Etf, Commodity, Index, Other };

enum class PositionSide : std::uint8_t { Long, Short };

enum class ExchangeId : std::uint8_t { Bybit, Hyperliquid };

// The strategy a coin runs: the averaging grid, or the trend strategy.
enum class StrategyKind : std::uint8_t { Talvor, Korrivane };

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct EnumNames<proto::StopKind> {
  static constexpr std::array<std::string_view, 4> names = {"close_and_continue", "close_and_stop",
                                                            "keep_position", "after_cycle"};
};
template <>
struct EnumNames<proto::AssetKind> {
  static constexpr std::array<std::string_view, 6> names = {"crypto",    "stock", "etf",
                                                            "commodity", "index", "other"};
  static constexpr proto::AssetKind fallback = proto::AssetKind::Other;
};
template <>
struct EnumNames<proto::PositionSide> {
  static constexpr std::array<std::string_view, 2> names = {"long", "short"};
};
template <>
struct EnumNames<proto::ExchangeId> {
  static constexpr std::array<std::string_view, 2> names = {"bybit", "hyperliquid"};
};
template <>
struct EnumNames<proto::StrategyKind> {
  static constexpr std::array<std::string_view, 2> names = {"talvor", "korrivane"};
};

}  // namespace talvor::json
