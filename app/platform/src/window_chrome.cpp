/*
 * Makes a web view's window behave like an application's: its context menu keeps just the editing
 * commands, and Ctrl+Q closes it. make_window_an_application connects two signal handlers that
 * pass each menu to keep_only_editing and each key press to is_quit_key. Their return values tell
 * GTK whether the event is finished or goes on to its usual handling.
 */
#include "talvor/platform/window_chrome.hpp"

#include <vector>

namespace talvor::platform {

namespace {

bool is_editing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return true;
    // Items added by the page's side or without a stock action land here too, and are removed.
    default:
      return false;
  }
}

std::vector<WebKitContextMenuItem*> items_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> items;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(l->data));
  }
  return items;
}

}  // namespace

// Returns true when nothing is left; the signal handler passes that on, and WebKit then shows no
// menu at all.
bool keep_only_editing(WebKitContextMenu* menu) {
  // Collected first: removing an item frees it and changes the menu's list.
  for (WebKitContextMenuItem* item : items_of(menu)) {
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (!is_editing(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    }
  }
  // A separator stays only between two kept items.
  std::vector<WebKitContextMenuItem*> loose;
  WebKitContextMenuItem* pending = nullptr;
  bool after_item = false;
  // From separator, Copy, separator, separator, Paste, separator, the first and fourth are loose
  // at once, the third is kept when Paste arrives, and the last is still pending at the end and
  // goes too. Copy, separator, Paste remain.
  for (WebKitContextMenuItem* item : items_of(menu)) {
    if (!webkit_context_menu_item_is_separator(item)) {
      pending = nullptr;
      after_item = true;
    } else if (after_item && pending == nullptr) {
      pending = item;
    } else {
      loose.push_back(item);
    }
  }
  if (pending != nullptr) loose.push_back(pending);
  for (WebKitContextMenuItem* item : loose) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

bool is_quit_key(const GdkEventKey& key) {
  // The mask drops Caps Lock and Num Lock but keeps Shift and Alt, so Ctrl+Shift+Q does not quit.
  if ((key.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
  if (gdk_keyval_to_lower(key.keyval) == GDK_KEY_q) return true;
  // The key that is Q in the first layout, whatever layout is active now.
  guint first_layout = 0;
  // With a Latin layout first and a Cyrillic one active, the key's own value is a Cyrillic letter;
  // translating its hardware code in group 0 still gives q.
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  return keymap != nullptr &&
         gdk_keymap_translate_keyboard_state(keymap, key.hardware_keycode, GdkModifierType{}, 0,
                                             &first_layout, nullptr, nullptr, nullptr) &&
         gdk_keyval_to_lower(first_layout) == GDK_KEY_q;
}

void make_window_an_application(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer) -> gboolean { return keep_only_editing(menu) ? TRUE : FALSE; }),
      nullptr);
  // Before the web view sees the key: the page cannot take Ctrl+Q for itself.
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* key, gpointer) -> gboolean {
                     if (!is_quit_key(*key)) return FALSE;
                     // Asks for a close as the title bar's button does, so handlers of the
                     // window's delete event still have their say.
                     gtk_window_close(GTK_WINDOW(widget));
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace talvor::platform
