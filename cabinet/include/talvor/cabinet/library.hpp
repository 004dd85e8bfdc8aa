/*
 * Describes the replies and bodies for the shared library, share links, profile and release check,
 * each struct again paired with a Record that the codec looks up by type. Small records nest
 * inside larger ones, as ShareWindow and ShareSim do in SharedSetting, and a failure in a nested
 * required field fails the outer record. Strictness differs by purpose: library entries and
 * releases tolerate gaps, whereas a shared setting must arrive nearly complete.
 */
#pragma once
// The strategy library, share links, the user's profile and the terminal's
// latest release, as the account site answers them. Read into declared fields
// and written back whole, like the favourite records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "talvor/cabinet/favorites.hpp"
#include "talvor/cabinet/lenient.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::cabinet {

// Metrics are lenient as in Favorite, so one unreadable value does not lose the entry. An entry
// carries no strategy_id, so it can't fill a FavoriteIdentity by itself.
struct LibraryEntry {
  std::int64_t favorite_id = 0;
  Text symbol;
  MaybeText timeframe;
  std::int64_t optimization_period_days = 0;
  json::OpaqueValue params;
  std::int64_t saved_count = 0;
  Numericish net_profit;
  Numericish profit_per_month;
  Numericish return_pct;
  Numericish return_pct_per_month;
  Numericish win_rate_pct;
  Numericish max_drawdown_pct;
  // A missing key reads as false, so an entry counts as the user's own only when the site says so.
  bool is_mine = false;
};

struct LibraryPage {
  std::vector<LibraryEntry> data;
  json::OpaqueValue meta;
};

// added may be missing and then reads as false, while favorite_id must be present; false therefore
// does not prove that the site sent a refusal.
struct AddToLibrary {
  bool added = false;
  std::int64_t favorite_id = 0;
};

// The body of adding a favourite to the library.
struct AddToLibraryBody {
  std::int64_t favorite_id = 0;
};

// The reply to creating a share. Its code is the kind of value that OpenShareBody carries when a
// setting is opened.
struct ShareLink {
  Text code;
  Text url;
};

// The body of opening a shared setting by its code.
struct OpenShareBody {
  Text code;
};

// Both bounds are required, but their order is not checked here; code that computes a length must
// handle to_ms at or before from_ms.
struct ShareWindow {
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
};

struct ShareSim {
  double margin = 0;
  double leverage = 0;
  // Absent and 0 are different values here, so test for presence before using it as an amount.
  std::optional<double> deposit;
};

// Everything needed to rebuild a setting. Only the deposit inside sim may be missing; a reply
// without window, for example, fails as a whole instead of yielding a window from 0 to 0.
struct SharedSetting {
  Text code;
  Text strategy_id;
  Text symbol;
  Text candle_type;
  Text timeframe;
  std::int64_t optimization_period_days = 0;
  json::OpaqueValue params;
  ShareWindow window;
  ShareSim sim;
};

// Each platform's entry is independent, and an empty object reads with all four absent, so a
// release may exist without a download for the running platform.
struct ReleaseDownloads {
  MaybeText macos_arm;
  MaybeText macos_intel;
  MaybeText windows;
  MaybeText linux;
};

// Only version is required. Missing notes become empty text, whereas a missing pub_date stays
// distinguishable from an empty one.
struct TerminalRelease {
  Text version;
  Text notes;
  MaybeText pub_date;
  ReleaseDownloads downloads;
};

struct UserInfo {
  std::int64_t id = 0;
  MaybeText name;
  MaybeText email;
  MaybeText locale;
};

}  // namespace talvor::cabinet

namespace talvor::json {

template <>
struct Record<cabinet::LibraryEntry> {
  using T = cabinet::LibraryEntry;
  static constexpr std::string_view name = "LibraryEntry";
  static constexpr auto fields =
      std::tuple{required("favorite_id", &T::favorite_id),
                 required("symbol", &T::symbol),
                 defaulted("timeframe", &T::timeframe),
                 defaulted("optimization_period_days", &T::optimization_period_days),
                 defaulted("params", &T::params),
                 defaulted("saved_count", &T::saved_count),
                 defaulted("net_profit", &T::net_profit),
                 defaulted("profit_per_month", &T::profit_per_month),
                 defaulted("return_pct", &T::return_pct),
                 defaulted("return_pct_per_month", &T::return_pct_per_month),
                 defaulted("win_rate_pct", &T::win_rate_pct),
                 defaulted("max_drawdown_pct", &T::max_drawdown_pct),
                 defaulted("is_mine", &T::is_mine)};
};

template <>
struct Record<cabinet::LibraryPage> {
  using T = cabinet::LibraryPage;
  static constexpr std::string_view name = "LibraryPage";
  static constexpr auto fields =
      std::tuple{defaulted("data", &T::data), defaulted("meta", &T::meta)};
};

template <>
struct Record<cabinet::AddToLibrary> {
  using T = cabinet::AddToLibrary;
  static constexpr std::string_view name = "AddToLibrary";
  // Although added is defaulted, only the object form can omit it: in an array the required
  // favorite_id comes after it, so [true,5] reads but [5] does not.
  static constexpr auto fields =
      std::tuple{defaulted("added", &T::added), required("favorite_id", &T::favorite_id)};
};

template <>
struct Record<cabinet::AddToLibraryBody> {
  using T = cabinet::AddToLibraryBody;
  static constexpr std::string_view name = "AddToLibraryBody";
  static constexpr auto fields = std::tuple{required("favorite_id", &T::favorite_id)};
};

template <>
struct Record<cabinet::ShareLink> {
  using T = cabinet::ShareLink;
  static constexpr std::string_view name = "ShareLink";
  static constexpr auto fields = std::tuple{required("code", &T::code), required("url", &T::url)};
};

template <>
struct Record<cabinet::OpenShareBody> {
  using T = cabinet::OpenShareBody;
  static constexpr std::string_view name = "OpenShareBody";
  static constexpr auto fields = std::tuple{required("code", &T::code)};
};

template <>
struct Record<cabinet::ShareWindow> {
  using T = cabinet::ShareWindow;
  static constexpr std::string_view name = "ShareWindow";
  static constexpr auto fields =
      std::tuple{required("from_ms", &T::from_ms), required("to_ms", &T::to_ms)};
};

template <>
struct Record<cabinet::ShareSim> {
  using T = cabinet::ShareSim;
  static constexpr std::string_view name = "ShareSim";
  static constexpr auto fields =
      std::tuple{required("margin", &T::margin), required("leverage", &T::leverage),
                 defaulted("deposit", &T::deposit)};
};

template <>
struct Record<cabinet::SharedSetting> {
  using T = cabinet::SharedSetting;
  static constexpr std::string_view name = "SharedSetting";
  static constexpr auto fields =
      std::tuple{required("code", &T::code),
                 required("strategy_id", &T::strategy_id),
                 required("symbol", &T::symbol),
                 required("candle_type", &T::candle_type),
                 required("timeframe", &T::timeframe),
                 required("optimization_period_days", &T::optimization_period_days),
                 required("params", &T::params),
                 required("window", &T::window),
                 required("sim", &T::sim)};
};

template <>
struct Record<cabinet::ReleaseDownloads> {
  using T = cabinet::ReleaseDownloads;
  static constexpr std::string_view name = "ReleaseDownloads";
  static constexpr auto fields =
      std::tuple{defaulted("macos_arm", &T::macos_arm), defaulted("macos_intel", &T::macos_intel),
                 defaulted("windows", &T::windows), defaulted("linux", &T::linux)};
};

template <>
struct Record<cabinet::TerminalRelease> {
  using T = cabinet::TerminalRelease;
  static constexpr std::string_view name = "TerminalRelease";
  static constexpr auto fields =
      std::tuple{required("version", &T::version), defaulted("notes", &T::notes),
                 defaulted("pub_date", &T::pub_date), defaulted("downloads", &T::downloads)};
};

template <>
struct Record<cabinet::UserInfo> {
  using T = cabinet::UserInfo;
  static constexpr std::string_view name = "UserInfo";
  // name and email may be missing from an object but must keep their places in an array, while
  // locale may be left off its end: [7,null,null] reads with no locale, and [7] fails.
  static constexpr auto fields =
      std::tuple{required("id", &T::id), optional("name", &T::name), optional("email", &T::email),
                 defaulted("locale", &T::locale)};
};

}  // namespace talvor::json
