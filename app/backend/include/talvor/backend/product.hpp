#pragma once
// The product's identity, shared by the window, the directories and the
// commands that report it.

#include <string_view>

namespace talvor::backend::product {

inline constexpr std::string_view name = "OSTEL Talvor";
inline constexpr std::string_view version = TALVOR_VERSION;  // from the build's project version
inline constexpr std::string_view identifier = "com.ostel.talvor";

}  // namespace talvor::backend::product
