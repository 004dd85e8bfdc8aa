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

#include "standin.hpp"
#include "talvor/client/daemon_client.hpp"

namespace {

constexpr const char* kToken = "bench-token";

// A reply of the size a coins listing with five coins has (about 8 KB).
std::string coins_sized_body() {
  std::string body = R"({"coins":[)";
  for (int i = 0; i < 5; ++i) {
    if (i > 0) body += ',';
    body += R"({"symbol":"COIN)" + std::to_string(i) + R"(USDT","orders":[)";
    for (int j = 0; j < 12; ++j) {
      if (j > 0) body += ',';
      body += R"({"price":)" + std::to_string(100.0 - j * 1.5) +
              R"(,"qty":0.125,"filled":false,"kind":"grid"})";
    }
    body += R"(],"position":{"qty":1.5,"avg_price":98.25,"pnl":-1.75}})";
  }
  return body + "]}";
}

talvor::standin::Standin& standin() {
  static talvor::standin::Standin* server = [] {
    auto* s = new talvor::standin::Standin({.token = kToken});
    s->script("GET", "/v1/coins", {.status = 200, .body = coins_sized_body()});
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
    auto reply = boost::asio::co_spawn(io, client->get<talvor::json::Value>("/v1/coins"),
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
    auto coins = talvor::json::from_text<talvor::json::Value>(body);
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
