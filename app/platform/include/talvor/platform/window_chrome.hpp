#pragma once
// What makes the window an application rather than a browser: its context
// menu offers editing only (cut, copy, paste and their kin), never Back,
// Forward, Reload or opening a link, and Ctrl+Q quits, as Cmd+Q does on the
// target platform.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace talvor::platform {

// Drops every item of the page's context menu but the editing ones, and the
// separators left with nothing to separate. True when nothing is left, so no
// menu is shown at all.
bool keep_only_editing(WebKitContextMenu* menu);

// Ctrl+Q, and under another keyboard layout (Russian: Ctrl+Й) the same key.
bool is_quit_key(const GdkEventKey& key);

// Connects both to the window and its web view.
void make_window_an_application(GtkWindow* window, WebKitWebView* view);

}  // namespace talvor::platform
