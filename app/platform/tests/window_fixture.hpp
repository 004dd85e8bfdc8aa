#pragma once
// The real window for a test: the application's own framework and invoke
// handler in this process, a data folder of the test's own, the page driven
// by script and what it shows written to PNG files beside the test binary.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "talvor/backend/invoke.hpp"
#include "talvor/platform/gtk_framework.hpp"

namespace talvor::platform::test {

// Runs the main loop until `done` holds; false when `limit` passed first.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit);

// Removes a test's data folder. The page's web process can still be writing
// its shader cache there for a moment after the window has gone, so a folder
// that keeps filling is tried again briefly and then left for the next run.
void remove_data_folder(const std::filesystem::path& folder);

// A name on the session bus of this test's own, so windows of tests that
// run at the same time do not take each other's launches.
std::string test_application_id();

// The desktop keychain's slots are the application's own, shared by every test
// on this session bus: a window reads the sign-in and the pairing from them, so
// each window test holds the turn from before its window opens until it has
// ended, and one test's tokens never show in another's window. Waits for it.
class KeychainTurn {
 public:
  KeychainTurn();
  ~KeychainTurn();
  KeychainTurn(const KeychainTurn&) = delete;
  KeychainTurn& operator=(const KeychainTurn&) = delete;

 private:
  int fd_ = -1;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override { open_window(test_application_id()); }
  void TearDown() override;

  // Opens the window and waits until the interface shows its first screen.
  // The page's policy lets it reach `account_site_origin`.
  void open_window(const std::string& application_id,
                   const std::string& account_site_origin = "https://talvor.ostel.app");

  // Runs an async function body in the page and answers its result as JSON,
  // written by the page itself so objects keep their keys' order.
  std::string js(const std::string& body);

  // Writes what the window shows to a PNG beside the test, after two frames.
  void snapshot(const std::string& name);

  // The screen the interface shows, as JSON text ("login", "setup", ...).
  std::string screen();

  // The rejection or result of a call from the page, as the page sees it.
  std::string call_from_page(const std::string& command, const std::string& args_json);

  // Pairs the window with a server on loopback by its pairing code, as the
  // interface does; the token goes to the session's keyring.
  void pair_with(std::uint16_t port, const std::string& pin, const std::string& token);

  // Opens the live stream from the page, which keeps its `live://status`
  // events in window.__status, and waits for the first of them.
  void connect_live();

  // Runs `pass` (a stretch of a test that starts by loading the page) and
  // reports its failures, unless WebKit's page process crashed meanwhile:
  // that pass is run once more on the page the window loads again. A crash
  // of WebKit's own is rare and no fault of the page's, and the window's
  // recovery from it has a test of its own.
  void run_once_more_after_a_page_crash(const std::function<void()>& pass);

  std::filesystem::path data_home_;
  bool keep_data_ = false;                     // a data folder made before the window opens
  std::optional<KeychainTurn> keychain_turn_;  // taken early by a test that writes slots first
  // The addresses handed to the system's browser instead of opened.
  std::vector<std::string> opened_;
  backend::Runtime runtime_{2};
  std::optional<GtkFramework> framework_;
  std::optional<backend::InvokeHandler> handler_;
  int page_crashes_ = 0;  // of WebKit's page process, since the window opened
};

}  // namespace talvor::platform::test
