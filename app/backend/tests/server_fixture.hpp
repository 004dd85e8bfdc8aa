#pragma once
// The application's side of a paired server: a data folder whose settings
// name a stand-in server on a loopback port over real TLS, its access token
// in a keychain in memory, and the invoke handler the interface calls. The
// stand-in starts with the demo's believable state: connection 0 (Bybit, the
// primary) and 1 (Hyperliquid), coins running on both, an archive and a
// trade journal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "daemon_state.hpp"
#include "demo_state.hpp"
#include "standin.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/backend/test_support/answer.hpp"
#include "talvor/backend/test_support/bare_host.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

namespace talvor::backend::test_support {

class ServerCommandTest : public testing::Test {
 protected:
  static constexpr const char* kToken = "tok-5b0e2d47-server-access";

  ServerCommandTest() : standin_({.token = kToken}) {
    standin_.start();
    change_state([](standin::DaemonState& state) { standin::seed_demo(state, state.now_ms); });
    store_ = *Store::create(data_dir_.path(), keychain_);
    pair();
    handler_.manage(AppState{store_});
  }

  // Records the stand-in as the paired server, with its token in the keychain.
  void pair() {
    Settings settings;
    settings.vps = VpsRecord{"127.0.0.1", 22, standin_.port(), "", standin_.pin(), ""};
    if (!store_->save(settings)) throw std::runtime_error("settings not saved");
    keychain_->put(Slot::DaemonPairingToken, kToken);
  }

  // One IPC call through the invoke handler, run to its answer.
  Answer call(std::string name, std::string_view args_json = "{}") {
    return call_through(handler_, std::move(name), args_json);
  }

  // Changes the stand-in's state under its lock (its threads read it).
  template <class F>
  void change_state(F&& change) {
    std::lock_guard lock(standin_.state().mutex);
    change(standin_.state());
  }

  // What the stand-in's state answers, read under its lock.
  template <class F>
  auto read_state(F&& read) {
    std::lock_guard lock(standin_.state().mutex);
    return read(standin_.state());
  }

  standin::Standin standin_;
  TempDir data_dir_;
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Store> store_;
  BareHost host_;
  Runtime runtime_{2};
  InvokeHandler handler_{host_, runtime_.executor()};
};

}  // namespace talvor::backend::test_support
