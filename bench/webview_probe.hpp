#pragma once
// What the benchmarks that drive a real webview share: the main loop run
// until a condition holds, a script run in the page for its result, and the
// memory of the whole process tree (WebKit draws in helper processes).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

// Polls rather than blocks: a blocking iteration would sleep until some event
// comes, however long after `done` turned true.
void iterate_until(const std::function<bool()>& done);

// Runs an async function body in the page; its result as text, or "error: …".
std::string run_js(WebKitWebView* view, const std::string& body);

// The resident memory of this process and every process below it, in KiB.
long tree_rss_kb();
