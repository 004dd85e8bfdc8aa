// A new user's first journey in the real window, against the stand-ins the
// way a user meets the real peers: the account site over TLS with its own CA
// (trusted through OpenSSL's trust-store variable, as a system CA would be),
// the desktop's keychain on the Secret Service, and a throw-away server with
// a real OpenSSH on 127.0.0.2. Signed out, the window shows a device code;
// once the site approves it, the set-up screen installs the server program
// through its form, the progress steps arrive one by one, and the terminal
// screen names the server and reaches it. Each stage is kept as a PNG beside the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin.hpp"
#include "test_host.hpp"
#include "window_fixture.hpp"

namespace fs = std::filesystem;
using talvor::platform::test::iterate_until;
using talvor::platform::test::test_application_id;
using talvor::platform::test::WindowTest;

namespace {

// Sets a text field of the page as typing into it would (the interface's
// models follow the input event).
std::string type_into(const std::string& selector, const std::string& text) {
  return "{ const field = document.querySelector(" + talvor::json::to_text(selector) +
         "); field.focus(); field.value = " + talvor::json::to_text(text) +
         "; field.dispatchEvent(new Event('input', {bubbles: true})); }";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FirstJourney : public WindowTest {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test starts Xvfb)";
    if (::geteuid() != 0) GTEST_SKIP() << "the test host needs root (namespaces and mounts)";
    site_ = std::make_unique<standin::StandIn>();
    // The application reaches the site the environment names and trusts the
    // certificate authorities OpenSSL is pointed at.
    setenv("TALVOR_CABINET_ORIGIN", site_->origin().c_str(), 1);
    setenv("SSL_CERT_FILE", site_->ca_file().c_str(), 1);
    open_window(test_application_id(), site_->origin());
  }

  void TearDown() override {
    WindowTest::TearDown();
    host_.reset();
    site_.reset();
    unsetenv("TALVOR_CABINET_ORIGIN");
    unsetenv("SSL_CERT_FILE");
  }

  bool shows(const std::string& screen_name, std::chrono::seconds limit) {
    return iterate_until([&] { return screen() == "\"" + screen_name + "\""; }, limit);
  }

  std::string page_text() { return js("return document.body.innerText"); }

  int polls_seen() {
    int polls = 0;
    for (const standin::Seen& seen : site_->requests()) polls += seen.target == "/oauth/token";
    return polls;
  }

  std::unique_ptr<standin::StandIn> site_;
  std::unique_ptr<testhost::TestHost> host_;
};

TEST_F(FirstJourney, SignsInOnTheSiteThenInstallsOnTheTestHostAndReachesTheTerminal) {
  // Signed out: the sign-in card.
  ASSERT_TRUE(shows("login", std::chrono::seconds(10))) << page_text();
  snapshot("journey-1-signed-out.png");

  // The device code the site issued, shown in the window.
  js("document.querySelector('.login button.primary').click(); return true");
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return document.querySelector('[data-test=user-code]') !== null") == "true";
      },
      std::chrono::seconds(20)))
      << page_text();
  std::string user_code =
      js("return document.querySelector('[data-test=user-code]').textContent.trim()");
  ASSERT_GT(user_code.size(), 2U);
  user_code = user_code.substr(1, user_code.size() - 2);  // the JSON string's quotes
  snapshot("journey-2-device-code.png");

  // The confirmation page goes to the browser with the code filled in.
  js("[...document.querySelectorAll('.login button.primary')].at(-1).click(); return true");
  ASSERT_TRUE(iterate_until([this] { return !opened_.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(opened_.back(), site_->origin() + "/device?user_code=" + user_code);

  // Approved on the site: the next poll signs in and the set-up screen
  // follows. The site paces the polls by their arrival, so on a loaded
  // machine a poll may come in early and widen the interval by 5 s.
  site_->device(user_code, "approve");
  ASSERT_TRUE(shows("setup", std::chrono::seconds(120)))
      << page_text() << "\n"
      << polls_seen() << " polls reached the site";
  const std::string status = call_from_page("session_status", "{}");
  EXPECT_NE(status.find(R"("logged_in":true)"), std::string::npos) << status;
  snapshot("journey-3-set-up.png");

  // The form filled in for the test host and sent. The interface installs
  // the program on port 8443, so the test host is reached on an address of
  // its own where that port leads to the program, as on a server of one's own.
  host_ = std::make_unique<testhost::TestHost>(
      "plain", std::vector<std::string>{"--address", "127.0.0.3", "--daemon-port", "8443"});
  js("window.__steps = [];"
     "window.__TALVOR__.listen('install://progress', p => window.__steps.push(p.step));" +
     type_into(".setup__form input[placeholder='203.0.113.10']", host_->address()) +
     type_into(".setup__form input[inputmode=decimal]", std::to_string(host_->ssh_port())) +
     type_into(".setup__form input[placeholder=root]", "root") +
     type_into(".setup__form input[type=password]", host_->root_password()) + "return true");
  snapshot("journey-4-install-form.png");
  js("document.querySelector('.setup__form button[type=submit]').click(); return true");

  // The steps appear as the installer reaches them; the last long one is
  // the health check. A failure ends the wait at once.
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return window.__steps.includes('healthcheck') || "
                  "document.querySelector('.msg--error') !== null") == "true";
      },
      std::chrono::seconds(240)));
  ASSERT_EQ(js("return document.querySelector('.msg--error')?.textContent ?? null"), "null");
  snapshot("journey-5-installing.png");

  ASSERT_TRUE(shows("terminal", std::chrono::seconds(180))) << page_text();
  EXPECT_EQ(js("return window.__steps"),
            R"(["connecting","preflight","maintenance_key","provision","deliver_binary",)"
            R"("identity","systemd","firewall","healthcheck","done"])");
  EXPECT_EQ(js("return document.querySelector('.terminal__host')?.textContent"),
            "\"" + host_->address() + "\"");
  // The terminal reaches the new server over the pinned connection with the
  // token the installation stored.
  const std::string sync = call_from_page("daemon_sync", "{}");
  EXPECT_TRUE(sync.starts_with(R"({"ok":{"version":)")) << sync;
  EXPECT_NE(sync.find(R"("protocol_ok":true)"), std::string::npos) << sync;
  snapshot("journey-6-terminal.png");

  // What the installation left on this device: the server's record with the
  // host key the test host holds, and the maintenance key in the keychain.
  const std::string settings = read_file(data_home_ / "com.ostel.talvor" / "settings.json");
  EXPECT_NE(settings.find("\"" + host_->address() + "\""), std::string::npos) << settings;
  EXPECT_NE(settings.find(host_->fingerprint()), std::string::npos) << settings;
  EXPECT_EQ(call_from_page("pairing_has_maintenance_key", "{}"), R"({"ok":true})");

  // Signing out from the terminal's settings forgets the server on this
  // device and shows the sign-in card again; the terminal's timers and its
  // stream end with it, so nothing is under way when the window closes.
  // Sign-out stands on the settings' application tab.
  js("document.querySelector('.terminal__gear').click(); return true");
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return document.querySelector('[data-test=settings-tab-app]') !== null") ==
               "true";
      },
      std::chrono::seconds(10)));
  js("document.querySelector('[data-test=settings-tab-app]').click(); return true");
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return document.querySelector('[data-test=logout]') !== null") == "true";
      },
      std::chrono::seconds(10)));
  js("document.querySelector('[data-test=logout]').click(); return true");
  ASSERT_TRUE(shows("login", std::chrono::seconds(30))) << page_text();
  snapshot("journey-7-signed-out-again.png");
  EXPECT_EQ(call_from_page("pairing_has_maintenance_key", "{}"), R"({"ok":false})");
  const std::string signed_out = read_file(data_home_ / "com.ostel.talvor" / "settings.json");
  EXPECT_EQ(signed_out.find(host_->address()), std::string::npos) << signed_out;
  iterate_until([] { return false; }, std::chrono::seconds(1));
}

}  // namespace
