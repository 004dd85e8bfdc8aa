// The transport's failures on a runtime of several threads, as the product
// runs it (the window's shared runtime, the headless runner): many requests
// at once, each of which must fail with its own kind every time. Unserialised,
// a stalled reply's time-out came back as a cancelled read about half the time.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <vector>

#include "case_name.hpp"
#include "standin_fixture.hpp"

namespace client = talvor::client;
namespace json = talvor::json;
namespace net = boost::asio;
namespace standin = talvor::standin;
using namespace std::chrono_literals;

namespace {

constexpr const char* kProbe = "/v1/probe";
constexpr int kThreads = 4;
constexpr int kAtOnce = 24;
constexpr int kRounds = 4;

// A port that takes TCP connections and never says a word: every TLS
// handshake on it stalls.
class SilentPort {
 public:
  SilentPort() : acceptor_(io_, {net::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SilentPort() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, net::ip::tcp::socket socket) {
      if (ec) return;
      held_.push_back(std::move(socket));
      accept();
    });
  }

  net::io_context io_;
  net::ip::tcp::acceptor acceptor_;
  std::vector<net::ip::tcp::socket> held_;
  std::thread thread_;
};

std::uint16_t closed_port() {
  net::io_context io;
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

struct ThreadedCase {
  const char* name;
  enum class Aim { Standin, SilentPort, ClosedPort } aim = Aim::Standin;
  std::optional<standin::Fault> fault;
  std::string code;
  // Short where the case waits the limit out; long enough elsewhere for two
  // dozen handshakes at once on a loaded machine.
  std::chrono::milliseconds limit = 20s;
  friend void PrintTo(const ThreadedCase& c, std::ostream* os) { *os << c.name; }
};

class OnManyThreads : public StandinTest, public testing::WithParamInterface<ThreadedCase> {};

TEST_P(OnManyThreads, EveryRequestFailsWithItsOwnKind) {
  const auto& c = GetParam();
  if (c.fault) standin_.script("GET", kProbe, *c.fault);
  SilentPort silent;
  auto target = endpoint();
  if (c.aim == ThreadedCase::Aim::SilentPort) target.port = silent.port();
  if (c.aim == ThreadedCase::Aim::ClosedPort) target.port = closed_port();
  auto made = client::DaemonClient::create(target, {.request = c.limit});
  ASSERT_TRUE(made);

  net::thread_pool runtime(kThreads);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::future<std::expected<json::Value, client::ClientError>>> replies;
    for (int i = 0; i < kAtOnce; ++i) {
      replies.push_back(net::co_spawn(runtime, made->get<json::Value>(kProbe), net::use_future));
    }
    for (auto& reply : replies) {
      const auto outcome = reply.get();
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().to_body().code, c.code)
          << "round " << round << ": " << outcome.error().to_body().message;
    }
  }
  runtime.join();
}

INSTANTIATE_TEST_SUITE_P(
    Transport, OnManyThreads,
    testing::Values(
        ThreadedCase{"stalled reply", ThreadedCase::Aim::Standin, standin::Fault{.delay = 120s},
                     "transport_timeout", 300ms},
        ThreadedCase{
            "stalled handshake", ThreadedCase::Aim::SilentPort, {}, "transport_timeout", 300ms},
        ThreadedCase{"closed port", ThreadedCase::Aim::ClosedPort, {}, "transport_refused"},
        ThreadedCase{"cut reply", ThreadedCase::Aim::Standin,
                     standin::Fault{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\""},
                     "transport"}),
    CaseName{});

}  // namespace
