#include "talvor/client/live_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>

#include <optional>

#include "dial.hpp"
#include "talvor/client/url.hpp"
#include "talvor/client/user_agent.hpp"
#include "talvor/https/dial.hpp"

namespace talvor::client {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using Clock = std::chrono::steady_clock;
using namespace boost::asio::experimental::awaitable_operators;

struct LiveStream::Shared {
  explicit Shared(const net::any_io_executor& executor)
      : strand(net::make_strand(executor)),
        ops(std::make_shared<StreamOpChannel>(executor, kStreamOpCapacity)) {}
  net::strand<net::any_io_executor> strand;
  std::shared_ptr<StreamOpChannel> ops;
  net::cancellation_signal abort;  // emitted on the strand only
};

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
using WebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One connection attempt: its own TLS configuration around a copy of the pin
// (the check must outlive the context that points at it) and the socket.
struct Connection {
  https::PeerCheck check;
  ssl::context tls{ssl::context::tls_client};
  std::string rejection;  // the verifier's text when it refused the certificate
  std::optional<WebSocket> ws;

  Connection(const net::any_io_executor& executor, const std::string& pin)
      : check(detail::pinned_key(pin)) {
    // A pinned key needs no trust store, so configuring cannot fail.
    (void)https::configure_tls(tls.native_handle(), check);
    ws.emplace(executor, tls);
    https::set_rejection_sink(ws->next_layer().native_handle(), &rejection);
  }
};

// What the task keeps across connections.
struct TaskState {
  DaemonEndpoint endpoint;
  LiveStreamSettings settings;
  std::optional<proto::WsClientOp> last_op;
  // An op taken from the channel whose connection ended before the pump got
  // it: sent first on the next connection, after last_op, so none is lost.
  std::optional<proto::WsClientOp> carried_op;
  Clock::time_point idle_deadline;
};

// The inputs of one connection's pump, each from its own producer; one
// channel so that the pump waits on one thing and no ready input is dropped.
struct FrameInput {
  bool text = false;
  std::string payload;
};
struct ReadEnded {
  std::string reason;
};
struct IdleFired {};
struct PingDue {};
struct OpInput {
  proto::WsClientOp op;
};
struct OpsClosed {};
using PumpInput = std::variant<FrameInput, ReadEnded, IdleFired, PingDue, OpInput, OpsClosed>;
using InputChannel =
    net::experimental::concurrent_channel<void(boost::system::error_code, PumpInput)>;

std::string step_failure(std::string_view step, const beast::error_code& ec,
                         const std::string& rejection) {
  if (!rejection.empty()) return rejection;
  return std::string(step) + ": " + ec.message();
}

net::awaitable<bool> aborted() {
  const auto state = co_await net::this_coro::cancellation_state;
  co_return state.cancelled() != net::cancellation_type::none;
}

net::awaitable<std::expected<std::unique_ptr<Connection>, std::string>> connect(
    const TaskState& task) {
  const DaemonEndpoint& e = task.endpoint;
  const auto deadline = Clock::now() + task.settings.connect_limit;
  const std::string url = "wss://" + e.host + ":" + std::to_string(e.port) + "/v1/ws";
  // Only a plain host name or IP address makes a URL: nothing from the stored
  // record can add user info, a path or a query.
  if (!is_valid_host(e.host) || !boost::urls::parse_absolute_uri(url)) {
    co_return std::unexpected("invalid URL: " + url);
  }
  const auto authorization = detail::bearer_authorization(e.token);
  if (!authorization) co_return std::unexpected(authorization.error().full_text());

  auto executor = co_await net::this_coro::executor;
  auto connection = std::make_unique<Connection>(executor, e.pin);
  WebSocket& ws = *connection->ws;
  const std::string host(bare_host(e.host));
  if (auto named = https::name_server(ws.next_layer().native_handle(), host, connection->check);
      !named) {
    co_return std::unexpected(detail::failure_chain(named.error()).full_text());
  }
  auto endpoints = co_await https::resolve(host, e.port, deadline);
  if (!endpoints) co_return std::unexpected(detail::failure_chain(endpoints.error()).full_text());

  // The TCP stream's expiry bounds TCP, TLS and the opening handshake together.
  auto& tcp_layer = beast::get_lowest_layer(ws);
  tcp_layer.expires_at(deadline);
  if (auto [ec, _] = co_await tcp_layer.async_connect(*endpoints, use_tuple); ec) {
    co_return std::unexpected(step_failure("tcp connect", ec, connection->rejection));
  }
  if (auto [ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client, use_tuple);
      ec) {
    co_return std::unexpected(step_failure("tls handshake", ec, connection->rejection));
  }
  ws.read_message_max(task.settings.message_limit);
  ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
    request.set(beast::http::field::authorization, *authorization);
    request.set(beast::http::field::user_agent, kUserAgent);
  }));
  websocket::response_type response;
  if (auto [ec] = co_await ws.async_handshake(response, e.host + ":" + std::to_string(e.port),
                                              "/v1/ws", use_tuple);
      ec) {
    std::string reason = step_failure("websocket handshake", ec, connection->rejection);
    if (response.result_int() != 0)
      reason += " (HTTP " + std::to_string(response.result_int()) + ")";
    co_return std::unexpected(std::move(reason));
  }
  // From here the task's own ping and idle rules watch the connection: the
  // stream's expiry must not cut it, and Beast adds no timers of its own.
  tcp_layer.expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = task.settings.connect_limit;
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  co_return connection;
}

// Where a helper rests once it has handed over an input that ends the
// connection: it must not finish first, or it would win the pump's race.
net::awaitable<void> until_cancelled() {
  net::steady_timer never(co_await net::this_coro::executor, Clock::time_point::max());
  co_await never.async_wait(use_tuple);
}

// Reads frames until the stream fails or ends, handing each to the pump.
net::awaitable<void> read_frames(WebSocket& ws, InputChannel& inputs) {
  beast::flat_buffer buffer;
  while (true) {
    auto [ec, _] = co_await ws.async_read(buffer, use_tuple);
    PumpInput input;
    if (ec == websocket::error::closed || ec == net::error::eof ||
        ec == ssl::error::stream_truncated) {
      input = ReadEnded{"сервер закрыл соединение"};
    } else if (ec) {
      input = ReadEnded{ec.message()};
    } else {
      input = FrameInput{ws.got_text(), beast::buffers_to_string(buffer.data())};
    }
    buffer.consume(buffer.size());
    const bool ended = ec.failed();
    auto [send_ec] = co_await inputs.async_send({}, std::move(input), use_tuple);
    if (send_ec) co_return;
    if (ended) {
      co_await until_cancelled();
      co_return;
    }
  }
}

net::awaitable<void> watch_idle(TaskState& task, InputChannel& inputs) {
  net::steady_timer timer(co_await net::this_coro::executor);
  while (true) {
    timer.expires_at(task.idle_deadline);
    if (auto [ec] = co_await timer.async_wait(use_tuple); ec) co_return;
    if (Clock::now() >= task.idle_deadline) {
      PumpInput fired = IdleFired{};
      co_await inputs.async_send({}, std::move(fired), use_tuple);
      co_await until_cancelled();
      co_return;
    }
  }
}

// Ticks every interval, the first one interval from now; ticks that fell due
// while the pump was held up come one after another.
net::awaitable<void> tick_pings(std::chrono::milliseconds interval, InputChannel& inputs) {
  net::steady_timer timer(co_await net::this_coro::executor);
  auto next = Clock::now() + interval;
  while (true) {
    timer.expires_at(next);
    if (auto [ec] = co_await timer.async_wait(use_tuple); ec) co_return;
    next += interval;
    PumpInput tick = PingDue{};
    if (auto [ec] = co_await inputs.async_send({}, std::move(tick), use_tuple); ec) co_return;
  }
}

net::awaitable<void> forward_ops(StreamOpChannel& ops, TaskState& task, InputChannel& inputs) {
  while (true) {
    auto [ec, op] = co_await ops.async_receive(use_tuple);
    if (ec == net::experimental::error::channel_closed) {
      PumpInput closed = OpsClosed{};
      co_await inputs.async_send({}, std::move(closed), use_tuple);
      co_await until_cancelled();
      co_return;
    }
    if (ec) co_return;
    // Named first: g++ 12 destroys an aggregate temporary inside co_await twice.
    PumpInput input = OpInput{op};
    if (auto [send_ec] = co_await inputs.async_send({}, std::move(input), use_tuple); send_ec) {
      task.carried_op = std::move(op);
      co_return;
    }
  }
}

// How a write of the task ended.
enum class Written : std::uint8_t { Done, Failed, TimedOut };

// Runs one write that must end within `limit`: a server that stops reading
// would otherwise hold the write, and with it the pump (which then hears
// neither its silence nor anything else), for good. When the limit passes
// first, the socket is closed, which ends the write.
template <class Write>
net::awaitable<Written> write_within(WebSocket& ws, std::chrono::milliseconds limit, Write write) {
  auto ended = std::make_shared<bool>(false);
  auto timed_out = std::make_shared<bool>(false);
  net::steady_timer watchdog(co_await net::this_coro::executor, limit);
  watchdog.async_wait([&ws, ended, timed_out](const boost::system::error_code& ec) {
    if (ec || *ended) return;
    *timed_out = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  });
  const beast::error_code ec = co_await write();
  *ended = true;
  watchdog.cancel();
  if (*timed_out) co_return Written::TimedOut;
  co_return ec ? Written::Failed : Written::Done;
}

net::awaitable<Written> send_op(WebSocket& ws, const TaskState& task, const proto::WsClientOp& op) {
  ws.text(true);
  const std::string text = json::to_text(op);
  co_return co_await write_within(
      ws, task.settings.idle_limit, [&]() -> net::awaitable<beast::error_code> {
        auto [ec, _] = co_await ws.async_write(net::buffer(text), use_tuple);
        co_return ec;
      });
}

net::awaitable<Written> send_ping(WebSocket& ws, const TaskState& task) {
  co_return co_await write_within(ws, task.settings.idle_limit,
                                  [&]() -> net::awaitable<beast::error_code> {
                                    auto [ec] = co_await ws.async_ping({}, use_tuple);
                                    co_return ec;
                                  });
}

// The reason a failed write gives for the connection's end.
std::string write_failure(Written written, std::string_view failed) {
  if (written == Written::TimedOut) return "сервер не принимает данные";
  return std::string(failed);
}

void log_unknown_frame(const TaskState& task, const std::string& error) {
  if (task.settings.log) {
    task.settings.log({"debug", "talvor_client::ws", "ws: unknown frame", error});
  }
}

// Serves the pump's inputs until one of them ends the connection.
net::awaitable<std::string> serve(WebSocket& ws, TaskState& task, InputChannel& inputs,
                                  StreamEventChannel& events) {
  while (true) {
    auto [ec, input] = co_await inputs.async_receive(use_tuple);
    if (ec) co_return "клиент остановлен";
    if (auto* frame = std::get_if<FrameInput>(&input)) {
      task.idle_deadline = Clock::now() + task.settings.idle_limit;
      if (!frame->text) continue;
      auto event = json::from_text<proto::WsServerEvent>(frame->payload);
      if (!event) {
        log_unknown_frame(task, event.error().message);
        continue;
      }
      StreamEvent out = std::make_shared<const proto::WsServerEvent>(std::move(*event));
      if (auto [send_ec] = co_await events.async_send({}, std::move(out), use_tuple); send_ec) {
        co_return "получатель событий закрыт";
      }
    } else if (auto* ended = std::get_if<ReadEnded>(&input)) {
      co_return ended->reason;
    } else if (std::holds_alternative<IdleFired>(input)) {
      co_return "сервер не отвечает";
    } else if (std::holds_alternative<PingDue>(input)) {
      if (const Written w = co_await send_ping(ws, task); w != Written::Done) {
        co_return write_failure(w, "не удалось отправить пинг");
      }
    } else if (auto* op = std::get_if<OpInput>(&input)) {
      task.last_op = op->op;
      if (const Written w = co_await send_op(ws, task, op->op); w != Written::Done) {
        co_return write_failure(w, "не удалось отправить команду");
      }
    } else {
      co_return "клиент остановлен";
    }
  }
}

net::awaitable<std::string> serve_then_close(WebSocket& ws, TaskState& task, InputChannel& inputs,
                                             StreamEventChannel& events) {
  std::string reason = co_await serve(ws, task, inputs, events);
  // Dropped without a closing handshake; closing the socket also ends the
  // pending read, so the reader finishes.
  beast::error_code ignored;
  beast::get_lowest_layer(ws).socket().close(ignored);
  co_return reason;
}

net::awaitable<std::string> pump(WebSocket& ws, TaskState& task, StreamOpChannel& ops,
                                 StreamEventChannel& events) {
  if (task.last_op) {
    if (const Written w = co_await send_op(ws, task, *task.last_op); w != Written::Done) {
      co_return write_failure(w, "не удалось восстановить подписку");
    }
  }
  if (task.carried_op) {
    task.last_op = std::exchange(task.carried_op, std::nullopt);
    if (const Written w = co_await send_op(ws, task, *task.last_op); w != Written::Done) {
      co_return write_failure(w, "не удалось отправить команду");
    }
  }
  task.idle_deadline = Clock::now() + task.settings.idle_limit;
  // A pong answers the task's own ping, so the server still reads; a ping of
  // the server's own proves nothing of the kind (a server that sends pings
  // without pause and reads nothing would otherwise never fall silent).
  ws.control_callback([&task](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) {
      task.idle_deadline = Clock::now() + task.settings.idle_limit;
    }
  });

  InputChannel inputs(co_await net::this_coro::executor, 0);
  auto outcome =
      co_await (serve_then_close(ws, task, inputs, events) || read_frames(ws, inputs) ||
                watch_idle(task, inputs) || tick_pings(task.settings.ping_interval, inputs) ||
                forward_ops(ops, task, inputs));
  if (outcome.index() != 0) co_return "клиент остановлен";  // the helpers end only when cancelled
  co_return std::get<0>(std::move(outcome));
}

// Closes the op channel when the task ends, however it ends, so that a send
// on a stopped stream fails instead of waiting forever: the sends waiting for
// room are cancelled first (closing alone leaves them waiting), then the
// channel is closed to every later one.
struct CloseOnExit {
  std::shared_ptr<StreamOpChannel> ops;
  ~CloseOnExit() {
    ops->cancel();
    ops->close();
  }
};

// `keep_alive` holds the handle's shared part, whose cancellation slot the
// task is bound to, for as long as the task runs.
net::awaitable<void> run_forever([[maybe_unused]] std::shared_ptr<const void> keep_alive,
                                 std::shared_ptr<StreamOpChannel> ops, TaskState task,
                                 std::shared_ptr<StreamEventChannel> events) {
  CloseOnExit closer{ops};
  auto backoff = task.settings.first_backoff;
  net::steady_timer sleeper(co_await net::this_coro::executor);
  while (true) {
    std::string reason;
    auto connection = co_await connect(task);
    if (co_await aborted()) co_return;
    if (!connection) {
      reason = std::move(connection).error();
    } else {
      backoff = task.settings.first_backoff;
      StreamEvent connected = StreamConnected{};
      co_await events->async_send({}, std::move(connected), use_tuple);
      if (co_await aborted()) co_return;
      reason = co_await pump(*(*connection)->ws, task, *ops, *events);
      connection->reset();
      if (co_await aborted()) co_return;
    }
    StreamEvent disconnected = StreamDisconnected{std::move(reason)};
    co_await events->async_send({}, std::move(disconnected), use_tuple);
    if (co_await aborted()) co_return;
    sleeper.expires_after(backoff);
    co_await sleeper.async_wait(use_tuple);
    if (co_await aborted()) co_return;
    backoff = std::min(backoff * 2, task.settings.longest_backoff);
  }
}

}  // namespace

LiveStream::LiveStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
LiveStream::LiveStream(LiveStream&&) noexcept = default;

LiveStream::~LiveStream() {
  if (!shared_) return;
  // The signal belongs to the strand the task runs on; the task keeps Shared alive.
  net::dispatch(shared_->strand,
                [shared = shared_] { shared->abort.emit(net::cancellation_type::terminal); });
}

LiveStream LiveStream::spawn(net::any_io_executor executor, DaemonEndpoint endpoint,
                             std::shared_ptr<StreamEventChannel> events,
                             LiveStreamSettings settings) {
  auto shared = std::make_shared<Shared>(executor);
  TaskState task{std::move(endpoint), std::move(settings), std::nullopt, std::nullopt, {}};
  net::co_spawn(shared->strand,
                run_forever(shared, shared->ops, std::move(task), std::move(events)),
                net::bind_cancellation_slot(shared->abort.slot(), net::detached));
  return LiveStream(std::move(shared));
}

namespace {

net::awaitable<std::expected<void, std::string>> send_on(std::shared_ptr<StreamOpChannel> ops,
                                                         proto::WsClientOp op) {
  auto [ec] = co_await ops->async_send({}, std::move(op), use_tuple);
  if (ec) co_return std::unexpected(std::string("поток данных остановлен"));
  co_return std::expected<void, std::string>{};
}

}  // namespace

net::awaitable<std::expected<void, std::string>> LiveStream::send(proto::WsClientOp op) const {
  // The channel is taken now, not when the operation first runs: the handle
  // may be gone by then.
  return send_on(shared_->ops, std::move(op));
}

}  // namespace talvor::client
