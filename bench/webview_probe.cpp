/*
 * Lets straight-line benchmark code wait on a webview by turning the main loop itself until a flag
 * or a time is reached. A script's answer arrives in a callback run by that same loop. Memory is
 * summed from /proc.
 */
#include "webview_probe.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

void iterate_until(const std::function<bool()>& done) {
  while (!done()) {
    // FALSE means do not block. The pause of 200 microseconds comes only when nothing was ready,
    // so a burst of events is handled without delay.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
  }
}

std::string run_js(WebKitWebView* view, const std::string& body) {
  struct State {
    bool done = false;
    std::string text;
  } state;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* v, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), res, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          s->text = text;
          g_free(text);
          g_object_unref(value);
        } else if (error != nullptr) {
          s->text = std::string("error: ") + error->message;
          g_error_free(error);
        }
        // Set on failure too, or the wait below would never end.
        s->done = true;
      },
      &state);
  // The callback writes into state on this stack frame, so the function must not return before it
  // has run.
  iterate_until([&] { return state.done; });
  return state.text;
}

long tree_rss_kb() {
  std::set<int> tree{getpid()};
  bool grew = true;
  // A child may be listed before its parent, so passes repeat until one adds nothing.
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The name in parentheses may itself hold spaces or brackets, so the last one counts: "812
      // (Web Content) S 640" gives state S and parent 640.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      int ppid = 0;
      rest >> state >> ppid;
      const int pid = std::stoi(name);
      if (tree.contains(ppid) && !tree.contains(pid)) grew = tree.insert(pid).second;
    }
  }
  long total = 0;
  for (int pid : tree) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmRSS:")) total += std::stol(line.substr(6));
    }
  }
  return total;
}
