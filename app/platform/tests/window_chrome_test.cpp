// The window as an application: a context menu with editing items only, and
// Ctrl+Q to quit under any keyboard layout.
#include <gtest/gtest.h>

#include <vector>

#include "talvor/platform/window_chrome.hpp"

using namespace talvor::platform;

namespace {

// Marks a separator in the lists of actions. WebKit's stock actions have no negative values, so -1
// cannot be mistaken for one.
constexpr int separator = -1;

class WindowChrome : public testing::Test {
 protected:
  // gtk_init_check reports a missing display by returning false, where gtk_init would end the
  // process. GTK has to be initialised before the tests build menus or ask for the display's
  // keymap.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

// Flattens a menu into plain numbers, so that a whole menu can be compared with one expectation.
// Separators are recognised first, since they have no stock action to report. The list belongs to
// the menu and must not be freed here.
std::vector<int> actions_of(WebKitContextMenu* menu) {
  std::vector<int> out;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    out.push_back(webkit_context_menu_item_is_separator(item)
                      ? separator
                      : static_cast<int>(webkit_context_menu_item_get_stock_action(item)));
  }
  return out;
}

struct MenuCase {
  const char* name;
  std::vector<int> offered;
  std::vector<int> kept;
};

TEST_F(WindowChrome, KeepsOnlyEditingInTheContextMenu) {
  // In the last row, taking out both Reload items and Go Back leaves separator, separator, Copy,
  // three separators, Paste, separator. Leading and trailing separators then go and the run in the
  // middle shrinks to one: Copy, separator, Paste.
  const std::vector<MenuCase> cases{
      {"a page's browser menu goes whole",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {}},
      {"a text field keeps its editing",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, separator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, separator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE}},
      {"selected text in a link keeps only Copy",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, separator,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"separators only between kept items",
       {separator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, separator, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        separator, separator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, separator,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, separator, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, separator, WEBKIT_CONTEXT_MENU_ACTION_PASTE}},
  };
  for (const auto& c : cases) {
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (int action : c.offered) {
      webkit_context_menu_append(menu, action == separator
                                           ? webkit_context_menu_item_new_separator()
                                           : webkit_context_menu_item_new_from_stock_action(
                                                 static_cast<WebKitContextMenuAction>(action)));
    }
    // The function edits the menu in place and returns true when nothing is left in it, so both
    // the answer and the remaining items are checked.
    EXPECT_EQ(keep_only_editing(menu), c.kept.empty()) << c.name;
    EXPECT_EQ(actions_of(menu), c.kept) << c.name;
    g_object_unref(menu);
  }
}

// Builds a key press without a window or a keyboard; fields not set here are zero. The default
// keycode 0 serves cases that should not match by physical key.
GdkEventKey key(guint keyval, guint state, guint16 keycode = 0) {
  GdkEventKey event{};
  event.type = GDK_KEY_PRESS;
  event.keyval = keyval;
  event.state = state;
  event.hardware_keycode = keycode;
  return event;
}

TEST_F(WindowChrome, QuitsOnControlQInAnyLayout) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // The keycode of Q depends on the display's keymap, so it is looked up and not written down as a
  // number. GDK allocates the array, and its first entry is copied out before the array is freed.
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(keymap, GDK_KEY_q, &keys, &n) && n > 0);
  const auto q_key = static_cast<guint16>(keys[0].keycode);
  g_free(keys);

  struct KeyCase {
    const char* name;
    GdkEventKey event;
    bool quits;
  };
  // The Й row has a different key symbol but the keycode of Q, so only a comparison by physical
  // key can accept it. Caps Lock in the state must not matter, while Shift or Alt (GDK_MOD1_MASK)
  // makes it another shortcut.
  const std::vector<KeyCase> cases{
      {"Ctrl+Q", key(GDK_KEY_q, GDK_CONTROL_MASK, q_key), true},
      {"Ctrl+Q with Caps Lock", key(GDK_KEY_Q, GDK_CONTROL_MASK | GDK_LOCK_MASK, q_key), true},
      {"Ctrl+Й on the same key", key(GDK_KEY_Cyrillic_shorti, GDK_CONTROL_MASK, q_key), true},
      {"Q alone", key(GDK_KEY_q, 0, q_key), false},
      {"Ctrl+Shift+Q", key(GDK_KEY_Q, GDK_CONTROL_MASK | GDK_SHIFT_MASK, q_key), false},
      {"Ctrl+Alt+Q", key(GDK_KEY_q, GDK_CONTROL_MASK | GDK_MOD1_MASK, q_key), false},
      {"Ctrl+W", key(GDK_KEY_w, GDK_CONTROL_MASK), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_quit_key(c.event), c.quits) << c.name;
}

}  // namespace
