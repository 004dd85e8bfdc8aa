// The watch list, the trade journal and candles.
#include <algorithm>

#include "api_routes.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/proto/watchlist.hpp"

namespace talvor::standin {
namespace {

Reply watchlist_of(DaemonState& state, std::int64_t connection) {
  return ok(proto::WatchlistResponse{state.watchlists[connection]});
}

}  // namespace

void add_market_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/watchlist", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    return watchlist_of(state, connection_of(call));
  });

  router.add("POST", "/v1/watchlist", [&state](const Call& call) {
    auto add = body_of<proto::WatchlistAdd>(call);
    if (!add) return add.error();
    std::lock_guard lock(state.mutex);
    if (state.find_instrument(add->symbol) == nullptr) {
      return refuse(400, proto::ErrorCode::SymbolInvalid, "неизвестный символ");
    }
    auto& list = state.watchlists[connection_of(call)];
    if (std::ranges::find(list, add->symbol) == list.end()) list.push_back(add->symbol);
    return watchlist_of(state, connection_of(call));
  });

  router.add("DELETE", "/v1/watchlist/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    std::erase(state.watchlists[connection_of(call)], call.captures[0]);
    return watchlist_of(state, connection_of(call));
  });

  router.add("GET", "/v1/trades", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto limit = static_cast<std::size_t>(number_param(call, "limit", 200));
    const std::string* symbol = call.param("symbol");
    const std::int64_t since = number_param(call, "since_ms", 0);
    const std::int64_t connection = connection_of(call);
    proto::TradesResponse out;
    for (auto it = state.trades.rbegin(); it != state.trades.rend(); ++it) {
      if (it->connection != connection || it->ts_ms < since) continue;
      if (symbol != nullptr && it->symbol != *symbol) continue;
      if (out.trades.size() == limit) {
        out.has_more = true;
        break;
      }
      out.trades.push_back(*it);
    }
    return ok(out);
  });

  router.add("GET", "/v1/trades/symbols", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    proto::TradeSymbolsResponse out;
    for (const auto& t : state.trades) {
      if (t.connection == connection_of(call) &&
          std::ranges::find(out.symbols, t.symbol) == out.symbols.end())
        out.symbols.push_back(t.symbol);
    }
    return ok(out);
  });

  router.add("POST", "/v1/reset/trades", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    state.trades.clear();
    return Reply{200, R"({"ok":true})"};
  });

  router.add("GET", "/v1/klines", [&state](const Call& call) {
    const std::string* symbol = call.param("symbol");
    const std::string* interval = call.param("interval");
    const auto tf = interval ? engine::parse_timeframe(*interval) : std::nullopt;
    if (symbol == nullptr || !tf) {
      return refuse(400, proto::ErrorCode::Refused, "нужны symbol и interval");
    }
    std::lock_guard lock(state.mutex);
    if (state.find_instrument(*symbol) == nullptr) {
      return refuse(400, proto::ErrorCode::SymbolInvalid, "неизвестный символ");
    }
    const auto limit = static_cast<std::uint32_t>(number_param(call, "limit", 600));
    const std::int64_t end = number_param(call, "end_ms", 1'760'000'000'000);
    return ok(
        proto::KlinesResponse{*symbol, *tf, state.klines(*symbol, interval_ms(*tf), limit, end)});
  });
}

}  // namespace talvor::standin
