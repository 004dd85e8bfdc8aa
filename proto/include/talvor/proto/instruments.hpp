#pragma once
// Instruments: search results, one instrument's order rules, and the symbol a
// connection trades a given instrument under. A symbol is plain text here; the
// interface gives the "spot:" prefix its meaning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"
#include "talvor/proto/enums.hpp"

namespace talvor::proto {

struct InstrumentItem {
  std::string symbol;
  AssetKind kind = AssetKind::Crypto;
  std::optional<std::string> name;
  std::optional<std::int64_t> listed_ms;  // when the exchange listed it
  friend bool operator==(const InstrumentItem&, const InstrumentItem&) = default;
};

struct InstrumentsResponse {
  std::vector<std::string> symbols;
  std::vector<InstrumentItem> items;  // the same search with kinds and names; may be empty
  friend bool operator==(const InstrumentsResponse&, const InstrumentsResponse&) = default;
};

struct InstrumentView {
  std::string symbol;
  double qty_step = 0;
  double min_order_qty = 0;
  double price_tick = 0;
  std::optional<double> min_notional;  // none: the exchange sets no minimum order value
  std::optional<double> max_leverage;
  std::optional<double> last_price;
  std::optional<double> max_market_qty;
  friend bool operator==(const InstrumentView&, const InstrumentView&) = default;
};

struct ResolvedInstrument {
  std::string symbol;
  friend bool operator==(const ResolvedInstrument&, const ResolvedInstrument&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::InstrumentItem> {
  using T = proto::InstrumentItem;
  static constexpr std::string_view name = "InstrumentItem";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("kind", &T::kind),
                 defaulted("name", &T::name).omit_if_none(),
                 defaulted("listed_ms", &T::listed_ms).omit_if_none()};
};

template <>
struct Record<proto::InstrumentsResponse> {
  using T = proto::InstrumentsResponse;
  static constexpr std::string_view name = "InstrumentsResponse";
  static constexpr auto fields =
      std::tuple{required("symbols", &T::symbols), defaulted("items", &T::items)};
};

template <>
struct Record<proto::InstrumentView> {
  using T = proto::InstrumentView;
  static constexpr std::string_view name = "InstrumentView";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol),
                 required("qty_step", &T::qty_step),
                 required("min_order_qty", &T::min_order_qty),
                 required("price_tick", &T::price_tick),
                 optional("min_notional", &T::min_notional),
                 optional("max_leverage", &T::max_leverage),
                 optional("last_price", &T::last_price),
                 defaulted("max_market_qty", &T::max_market_qty).omit_if_none()};
};

template <>
struct Record<proto::ResolvedInstrument> {
  using T = proto::ResolvedInstrument;
  static constexpr std::string_view name = "ResolvedInstrument";
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol)};
};

}  // namespace talvor::json
