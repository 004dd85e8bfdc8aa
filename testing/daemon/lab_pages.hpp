#pragma once
// A page of a sweep's rows as the server answers a rows request: the rows that
// pass the query's filters (profitable only, passed only, fewest trades, the
// column ranges of "f"), sorted by the query's key, then cut at offset and
// limit. A query the server cannot apply is refused with 400.

#include <span>

#include "api_routes.hpp"
#include "lab_work.hpp"

namespace talvor::standin {

// `rows` are those the job has made so far; `total` is their count.
Reply talvor_page(std::span<const proto::SweepRowView> rows, const Call& call);
Reply korrivane_page(std::span<const proto::KorrivaneRowView> rows, const KorrivaneRows& made,
                     const Call& call);

}  // namespace talvor::standin
