// The watch list, the trade journal and candles.
#include <algorithm>
#include <tuple>

#include "api_routes.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/proto/watchlist.hpp"

namespace talvor::standin {
namespace {

// Every watch list route that isn't refused ends here, so a client gets the whole list back after
// a change and needn't read it again.
Reply watchlist_of(DaemonState& state, std::int64_t connection) {
  return ok(proto::WatchlistResponse{state.watchlists[connection]});
}

// A route on the watch list of the connection a bound request names.
template <class Change>
Route on_watchlist(DaemonState& state, Change change) {
  // The change gets the connection's list by reference and edits it in place. A reply it returns
  // is a refusal and is sent as it stands; no reply means the list as it is now is the answer. A
  // change must therefore refuse before it edits, since nothing here undoes an edit.
  return on_connection(state, [&state, change](std::int64_t connection, const Call& call) {
    if (std::optional<Reply> refused = change(state.watchlists[connection], call)) return *refused;
    return watchlist_of(state, connection);
  });
}

// One page of a connection's journal, newest first; the cursor is the
// (time, id) of the last trade the caller holds, and the page goes on after it.
Reply trades_page(const DaemonState& state, const Call& call, std::int64_t connection) {
  const std::string* before_ts = call.param("before_ts");
  const std::string* before_id = call.param("before_id");
  // The cursor is a pair because several trades can share one time: the time alone could not tell
  // which of them the caller already holds. Half a pair is refused rather than guessed at.
  if ((before_ts == nullptr) != (before_id == nullptr)) {
    return refuse(400, proto::ErrorCode::TradesCursorPair,
                  "курсор журнала задаётся парой before_ts и before_id");
  }
  const auto limit = static_cast<std::size_t>(number_param(call, "limit", 200));
  const std::string* symbol = call.param("symbol");
  // Without since_ms the bound is the lowest possible time, so no trade is too old. A trade at
  // exactly since_ms is kept.
  const std::int64_t since = number_param(call, "since_ms", INT64_MIN);
  std::vector<proto::TradeView> matching;
  for (const auto& trade : state.trades) {
    if (trade.connection != connection || trade.ts_ms < since) continue;
    if (symbol != nullptr && trade.symbol != *symbol) continue;
    // Tuples compare by time first and by id on equal times. With the cursor (1000, 7), the trades
    // (1000, 7) and (1000, 8) are skipped as already held, while (1000, 6) and (999, 50) go on the
    // page.
    if (before_ts != nullptr &&
        std::tuple(trade.ts_ms, trade.id) >=
            std::tuple(number_param(call, "before_ts", 0), number_param(call, "before_id", 0))) {
      continue;
    }
    matching.push_back(trade);
  }
  // The order must use the same (time, id) pair as the cursor test above; otherwise the next page
  // could repeat trades or miss some.
  std::ranges::sort(matching, [](const auto& a, const auto& b) {
    return std::tuple(a.ts_ms, a.id) > std::tuple(b.ts_ms, b.id);
  });
  proto::TradesResponse out;
  // Taken before the cut, while the size still counts all matches: 201 matches with a limit of 200
  // give true and a page of 200, exactly 200 give false.
  out.has_more = matching.size() > limit;
  if (out.has_more) matching.resize(limit);
  out.trades = std::move(matching);
  return ok(out);
}

}  // namespace

void add_market_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/watchlist",
             on_watchlist(state, [](auto&, const Call&) { return std::optional<Reply>(); }));

  router.add("POST", "/v1/watchlist", [&state](const Call& call) {
    // The body is parsed before the connection is looked at, so a malformed one is refused first.
    auto add = body_of<proto::WatchlistAdd>(call);
    if (!add) return add.error();
    // The change refers to the local `add`, so the route is built and called within this handler.
    // Stored for later, it would hold a dangling reference.
    return on_watchlist(state, [&](auto& list, const Call&) -> std::optional<Reply> {
      if (state.find_instrument(add->symbol) == nullptr) return symbol_not_listed(add->symbol);
      // Adding a symbol twice is no error: the list stays as it is, in its order, and is the
      // answer.
      if (std::ranges::find(list, add->symbol) == list.end()) list.push_back(add->symbol);
      return std::nullopt;
    })(call);
  });

  router.add("DELETE", "/v1/watchlist/{}", on_watchlist(state, [](auto& list, const Call& call) {
               // A symbol that isn't on the list removes nothing and still gets the list as its
               // answer, so a repeated delete does no harm.
               std::erase(list, call.captures[0]);
               return std::optional<Reply>();
             }));

  router.add("GET", "/v1/trades",
             on_connection(state, [&state](std::int64_t connection, const Call& call) {
               return trades_page(state, call, connection);
             }));

  router.add("GET", "/v1/trades/symbols",
             on_connection(state, [&state](std::int64_t connection, const Call&) {
               proto::TradeSymbolsResponse out;
               for (const auto& t : state.trades) {
                 // Each symbol is listed once, in the order the journal first names it, and only
                 // from this connection's trades.
                 if (t.connection == connection &&
                     std::ranges::find(out.symbols, t.symbol) == out.symbols.end())
                   out.symbols.push_back(t.symbol);
               }
               return ok(out);
             }));

  // The journal of a live account is the user's record of real money and is
  // never cleared; otherwise the server clears it and answers with no content.
  router.add("POST", "/v1/reset/trades", [&state](const Call&) {
    // This route isn't bound to a connection, so it takes the mutex itself and holds it from the
    // check through the clearing.
    std::lock_guard lock(state.mutex);
    // One mainnet connection is enough to refuse, because the clearing below empties the journal
    // of all connections at once.
    if (std::ranges::any_of(state.connections, [](const auto& c) { return c.mode == "mainnet"; })) {
      return refuse(409, proto::ErrorCode::JournalResetForbidden,
                    "журнал боевого счёта не очищается");
    }
    state.trades.clear();
    return Reply{204, ""};
  });

  router.add("GET", "/v1/klines", on_connection(state, [&state](std::int64_t, const Call& call) {
               const std::string* symbol = call.param("symbol");
               const std::string* interval = call.param("interval");
               // A missing interval and an unknown one both end as no timeframe, so a single test
               // below refuses either.
               const auto tf = interval ? engine::parse_timeframe(*interval) : std::nullopt;
               if (symbol == nullptr || !tf) {
                 return refuse(400, proto::ErrorCode::Refused, "нужны symbol и interval");
               }
               // This has to follow the null test above, as it dereferences the symbol.
               if (state.find_instrument(*symbol) == nullptr) return symbol_not_listed(*symbol);
               const auto limit = static_cast<std::uint32_t>(number_param(call, "limit", 600));
               // Without an end the page reaches the candle that is open now.
               const std::int64_t end =
                   number_param(call, "end_ms", state.now_ms + interval_ms(*tf));
               return ok(proto::KlinesResponse{
                   *symbol, *tf, state.klines(*symbol, interval_ms(*tf), limit, end)});
             }));
}

}  // namespace talvor::standin
