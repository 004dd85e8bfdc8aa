// Latency of one coins-listing GET to the stand-in over pinned TLS on
// loopback, with a fresh client per call (so every call pays the TLS
// handshake, as each command does): our DaemonClient beside libcurl with
// CURLOPT_PINNEDPUBLICKEY. Both decode the reply the same way.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <array>
#include <memory>
#include <string>

#include "daemon_state.hpp"
#include "standin.hpp"
#include "talvor/client/api_coins.hpp"

namespace {

constexpr const char* kToken = "bench-token";

// Five running coins with twelve-order grids in position: a coins listing of
// the size a user with a few coins sees.
void seed_coins(talvor::standin::Standin& server) {
  std::lock_guard lock(server.state().mutex);
  for (int i = 0; i < 5; ++i) {
    talvor::proto::CoinStatusView coin;
    coin.symbol = "COIN" + std::to_string(i) + "USDT";
    coin.state = "running";
    coin.in_position = true;
    coin.avg_entry = 98.25;
    coin.qty = 1.5;
    coin.tp_price = 101.5;
    for (int j = 0; j < 12; ++j) {
      coin.grid_prices.push_back(100.0 - j * 1.5);
      coin.grid_qty.push_back(0.125 * (j + 1));
    }
    coin.grid_total = 12;
    coin.grid_filled = 3;
    coin.config.symbol = coin.symbol;
    coin.config.margin = 100;
    coin.config.leverage = 3;
    coin.config.orders = 12;
    coin.config.coverage_pct = 18;
    server.state().coins.push_back(std::move(coin));
  }
}

talvor::standin::Standin& standin() {
  static talvor::standin::Standin* server = [] {
    auto* s = new talvor::standin::Standin({.token = kToken});
    seed_coins(*s);
    s->start(2);
    return s;
  }();
  return *server;
}

// libcurl wants the pin as "sha256//" and the digest in base64.
std::string curl_pin(const std::string& hex) {
  std::array<unsigned char, 32> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    digest[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  std::array<unsigned char, 64> base64{};
  EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
  return "sha256//" + std::string(reinterpret_cast<const char*>(base64.data()));
}

void BM_DaemonClientPinnedGet(benchmark::State& state) {
  auto& server = standin();
  const talvor::client::DaemonEndpoint endpoint{"127.0.0.1", talvor::json::Secret(kToken),
                                                server.pin(), server.port()};
  boost::asio::io_context io;
  for (auto _ : state) {
    auto client = talvor::client::DaemonClient::create(endpoint);
    auto reply =
        boost::asio::co_spawn(io, talvor::client::coins(*client, talvor::client::CoinsOf::Primary),
                              boost::asio::use_future);
    io.restart();
    io.run();
    auto coins = reply.get();
    if (!coins) state.SkipWithError(coins.error().display().c_str());
    benchmark::DoNotOptimize(coins);
  }
}
BENCHMARK(BM_DaemonClientPinnedGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_CurlPinnedGet(benchmark::State& state) {
  auto& server = standin();
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/v1/coins";
  const std::string pin = curl_pin(server.pin());
  const std::string authorization = std::string("Authorization: Bearer ") + kToken;
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "OSTEL-Talvor/1.6.1");
    // The key pin replaces the authority check, as in our client.
    curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pin.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) state.SkipWithError(curl_easy_strerror(result));
    auto coins = talvor::json::from_text<talvor::proto::CoinsResponse>(body);
    benchmark::DoNotOptimize(coins);
  }
}
BENCHMARK(BM_CurlPinnedGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
