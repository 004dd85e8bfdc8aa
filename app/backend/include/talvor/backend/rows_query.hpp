#pragma once
// The page request of a sweep's result rows as the interface sends it, the
// `query` argument of the two rows commands: an object of snake_case keys, or
// an array of the values in the order below, seven of them (no column
// filters) or eight. It is the server client's own page query, so a command
// passes it on field by field unchanged.

#include <string_view>
#include <tuple>

#include "talvor/client/api_lab.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::backend {

using RowsQuery = client::SweepPageQuery;

}  // namespace talvor::backend

// Only a missing `ranges` means none: null is refused like any value that is no list.
template <>
struct talvor::json::Record<talvor::client::SweepPageQuery> {
  using T = client::SweepPageQuery;
  static constexpr std::string_view name = "RowsQuery";
  static constexpr auto fields = std::tuple{required("sort", &T::sort),
                                            required("desc", &T::desc),
                                            required("offset", &T::offset),
                                            required("limit", &T::limit),
                                            required("only_profitable", &T::only_profitable),
                                            required("only_passed", &T::only_passed),
                                            required("min_trades", &T::min_trades),
                                            defaulted("ranges", &T::ranges)};
};
