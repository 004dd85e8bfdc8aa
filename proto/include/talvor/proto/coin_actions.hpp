#pragma once
// The bodies of the requests that act on one running coin: stop it, move its
// stop or take-profit, close part of its position. Only ever written.

#include <optional>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"
#include "talvor/proto/enums.hpp"

namespace talvor::proto {

struct StopCoinRequest {
  StopKind kind = StopKind::CloseAndContinue;
  friend bool operator==(const StopCoinRequest&, const StopCoinRequest&) = default;
};

struct MoveStopRequest {
  double price = 0;
  friend bool operator==(const MoveStopRequest&, const MoveStopRequest&) = default;
};

struct MoveTakeRequest {
  std::optional<double> price;  // none: back to the price the coin's settings give
  friend bool operator==(const MoveTakeRequest&, const MoveTakeRequest&) = default;
};

struct PartialCloseRequest {
  double percent = 0;  // share of the position to close; 50 closes half
  friend bool operator==(const PartialCloseRequest&, const PartialCloseRequest&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::StopCoinRequest> {
  using T = proto::StopCoinRequest;
  static constexpr std::string_view name = "StopCoinRequest";
  static constexpr auto fields = std::tuple{required("kind", &T::kind)};
};

template <>
struct Record<proto::MoveStopRequest> {
  using T = proto::MoveStopRequest;
  static constexpr std::string_view name = "MoveStopRequest";
  static constexpr auto fields = std::tuple{required("price", &T::price)};
};

template <>
struct Record<proto::MoveTakeRequest> {
  using T = proto::MoveTakeRequest;
  static constexpr std::string_view name = "MoveTakeRequest";
  static constexpr auto fields = std::tuple{optional("price", &T::price)};
};

template <>
struct Record<proto::PartialCloseRequest> {
  using T = proto::PartialCloseRequest;
  static constexpr std::string_view name = "PartialCloseRequest";
  static constexpr auto fields = std::tuple{required("percent", &T::percent)};
};

}  // namespace talvor::json
