// The desktop entry scripts/run installs: it keeps the entry's rules
// (desktop-file-validate), and after it the desktop's own URL opener (GIO, as
// `gio open` and every GTK desktop use it) starts the binary with an ostel://
// link, however the binary's path is spelled; a path no entry can carry is
// refused and leaves no entry behind.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Ran {
  int status = -1;
  std::string err;
};

// Runs `argv` with only the environment given, all of it inside `home`.
Ran run_in(const fs::path& home, std::vector<std::string> argv) {
  const std::vector<std::string> env_text = {
      "PATH=/usr/bin:/bin",
      "HOME=" + (home / "home").string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      // No system folders: only the entry under test can handle the scheme.
      "XDG_DATA_DIRS=" + (home / "none").string(),
      "XDG_CONFIG_DIRS=" + (home / "none").string(),
  };
  std::vector<char*> args, env;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env_copy = env_text;
  for (std::string& e : env_copy) env.push_back(e.data());
  env.push_back(nullptr);
  Ran ran;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, args.data(), env.data(),
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, &err, &status, &error)) {
    ran.err = error->message;
    g_error_free(error);
    return ran;
  }
  ran.err = err != nullptr ? err : "";
  g_free(err);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string install_script() {
  const char* source = std::getenv("TALVOR_SOURCE_DIR");
  return (fs::path(source != nullptr ? source : ".") / "scripts" / "install-desktop-entry")
      .string();
}

// A stand-in binary that writes its arguments, one a line, beside itself.
fs::path recorder_in(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path binary = dir / "talvor";
  std::ofstream(binary)
      << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/launched-with\"\n";
  fs::permissions(binary, fs::perms::owner_all);
  return binary;
}

std::string wait_for(const fs::path& file) {
  for (int i = 0; i < 200 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer finish
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DesktopEntry : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("talvor-entry-" + std::to_string(::getpid()));
    fs::remove_all(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path entry() const { return home_ / "data" / "applications" / "com.ostel.talvor.desktop"; }

  fs::path home_;
};

TEST_F(DesktopEntry, TheDesktopOpensShareLinksWithTheBinary) {
  // Every character the entry must quote, and a space.
  for (const char* folder : {"plain", "a b\"c$d`e\\f&g;h'i"}) {
    const fs::path binary = recorder_in(home_ / folder);
    const Ran installed = run_in(home_, {install_script(), binary.string()});
    ASSERT_EQ(installed.status, 0) << installed.err;
    // GLib forgives some quoting faults that other desktops do not.
    const Ran valid = run_in(home_, {"desktop-file-validate", entry().string()});
    EXPECT_EQ(valid.status, 0) << valid.err;
    EXPECT_EQ(valid.err, "");
    const Ran opened = run_in(home_, {"gio", "open", "ostel://cfg/abcde12345?x=1"});
    ASSERT_EQ(opened.status, 0) << folder << ": " << opened.err;
    EXPECT_EQ(wait_for(binary.parent_path() / "launched-with"), "ostel://cfg/abcde12345?x=1\n")
        << folder;
  }
}

TEST_F(DesktopEntry, APathNoEntryCanCarryIsRefused) {
  for (const char* folder : {"100%u", "line\nbreak"}) {
    const fs::path binary = recorder_in(home_ / folder);
    const Ran installed = run_in(home_, {install_script(), binary.string()});
    EXPECT_EQ(installed.status, 1) << folder;
    EXPECT_NE(installed.err.find("ostel:// links will not open the application"), std::string::npos)
        << installed.err;
    EXPECT_FALSE(fs::exists(entry())) << folder;
  }
}

}  // namespace
