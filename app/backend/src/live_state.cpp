#include "talvor/backend/live_state.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>
#include <thread>
#include <utility>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/markers.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::backend {

namespace net = boost::asio;

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

struct StatusPayload {
  bool connected = false;
  std::optional<std::string> reason;
};

// The forwarder's stop signal. The forwarder runs on `strand`, and the signal
// is emitted there too, so a stop never falls between the forwarder's look at
// its state and its next wait.
struct Forwarder {
  explicit Forwarder(const net::any_io_executor& loop) : strand(net::make_strand(loop)) {}
  net::strand<net::any_io_executor> strand;
  net::cancellation_signal stop;

  void finish(std::shared_ptr<Forwarder> self) {
    net::dispatch(strand,
                  [self = std::move(self)] { self->stop.emit(net::cancellation_type::terminal); });
  }
};

}  // namespace

}  // namespace talvor::backend

template <>
struct talvor::json::Record<talvor::backend::StatusPayload> {
  using T = backend::StatusPayload;
  static constexpr std::string_view name = "LiveStatus";
  static constexpr auto fields =
      std::tuple{required("connected", &T::connected), optional("reason", &T::reason)};
};

namespace talvor::backend {

struct LiveState::Current {
  client::LiveStream stream;
  std::shared_ptr<Forwarder> forwarder;

  ~Current() {
    // The stream's destructor (after this body) aborts its task; the
    // forwarder then emits what is buffered and ends.
    forwarder->finish(forwarder);
  }
};

namespace {

// Emits every event of one stream, in order, until it is told to stop; then
// emits what the channel still holds and ends. A failed emission is the
// host's affair: the loop goes on.
net::awaitable<void> forward(std::shared_ptr<Forwarder> keep_alive, Host& app,
                             std::shared_ptr<client::StreamEventChannel> events) {
  (void)keep_alive;
  while (true) {
    std::optional<client::StreamEvent> event;
    events->try_receive(
        [&event](boost::system::error_code, client::StreamEvent e) { event = std::move(e); });
    if (!event) {
      const auto state = co_await net::this_coro::cancellation_state;
      if (state.cancelled() != net::cancellation_type::none) co_return;
      auto [ec, received] = co_await events->async_receive(use_tuple);
      if (ec) continue;  // stopped: drain what is left, then end
      event = std::move(received);
    }
    InterfaceEvent out = interface_event(*event);
    app.emit(out.name, std::move(out.payload));
  }
}

void log_stream_line(const client::StreamLogLine& line) {
  log::debug(line.target, line.message, {{"error", line.error}});
}

}  // namespace

InterfaceEvent interface_event(const client::StreamEvent& event) {
  if (std::holds_alternative<client::StreamConnected>(event)) {
    return {"live://status", json::to_text(StatusPayload{true, std::nullopt})};
  }
  if (const auto* gone = std::get_if<client::StreamDisconnected>(&event)) {
    return {"live://status", json::to_text(StatusPayload{false, gone->reason})};
  }
  const proto::WsServerEvent& server_event = *std::get<client::StreamServerEvent>(event);
  return {"live://" + std::string(proto::type_of(server_event)), json::to_text(server_event)};
}

LiveState::LiveState(client::LiveStreamSettings settings) : settings_(std::move(settings)) {
  if (!settings_.log) settings_.log = log_stream_line;
}

// The context itself lives as long as the LiveState: a stream's channels
// belong to it, and a caller elsewhere may let go of one only after the
// stream has ended.
struct LiveState::Loop {
  net::io_context context{1};
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::thread thread;

  bool running() const { return work.has_value(); }

  void start() {
    context.restart();
    work.emplace(context.get_executor());
    thread = std::thread([this] { context.run(); });
  }

  // Runs until what was started on the loop has ended.
  void finish() {
    work.reset();
    if (thread.joinable()) thread.join();
  }

  ~Loop() {
    // The streams are dropped by now; what their tasks still wait for (a
    // resolver, a dial) is not waited for: the loop stops and its handlers go.
    context.stop();
    if (thread.joinable()) thread.join();
  }
};

LiveState::~LiveState() {
  stop();
}

net::any_io_executor LiveState::loop_executor() {
  std::lock_guard lock(loop_mutex_);
  if (!loop_) loop_ = std::make_unique<Loop>();
  if (!loop_->running()) loop_->start();
  return loop_->context.get_executor();
}

void LiveState::connect(Host& app, client::DaemonEndpoint endpoint) {
  const net::any_io_executor loop = loop_executor();
  auto events = std::make_shared<client::StreamEventChannel>(loop, client::kStreamEventCapacity);
  auto stream = client::LiveStream::spawn(loop, std::move(endpoint), events, settings_);
  auto forwarder = std::make_shared<Forwarder>(loop);
  // The forwarder starts before the handle is stored, so a stop that follows
  // at once always finds it listening for its signal; events that arrive
  // before then wait in the channel.
  net::co_spawn(forwarder->strand, forward(forwarder, app, std::move(events)),
                net::bind_cancellation_slot(forwarder->stop.slot(), net::detached));
  auto next = std::make_shared<Current>(std::move(stream), std::move(forwarder));
  std::shared_ptr<Current> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(current_, std::move(next));
  }
  // `replaced` goes here, outside the lock: its task is aborted.
}

void LiveState::stop() {
  std::shared_ptr<Current> dropped;
  std::lock_guard lock(mutex_);
  dropped = std::exchange(current_, nullptr);
}

void LiveState::close() {
  stop();
  std::lock_guard lock(loop_mutex_);
  if (loop_) loop_->finish();
}

bool LiveState::is_active() const {
  std::lock_guard lock(mutex_);
  return current_ != nullptr;
}

net::awaitable<Chained<void>> LiveState::watch_chart(proto::WatchChart watch) {
  std::optional<net::awaitable<std::expected<void, std::string>>> handed;
  {
    std::lock_guard lock(mutex_);
    if (!current_) co_return std::unexpected(ErrorChain::of(StreamNotConnected{}));
    // The operation holds the stream's channel, not the stream: dropping the
    // stream while this waits ends its task, which fails the wait.
    handed.emplace(current_->stream.send(proto::WsClientOp{std::move(watch)}));
  }
  auto sent = co_await std::move(*handed);
  if (!sent) co_return std::unexpected(ErrorChain::message(std::move(sent).error()));
  co_return Chained<void>{};
}

}  // namespace talvor::backend
