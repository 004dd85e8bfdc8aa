#pragma once
// The server's long computations (sweeps, calculator jobs) as the job list
// shows them, and the answer to a request that starts one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::proto {

// Named values for the placeholders of a stage's text, ordered by key.
using StageParams = std::map<std::string, json::Value>;

struct JobView {
  std::int64_t id = 0;
  std::string kind;     // "sweep", "sweep_korrivane", "calc", or another word
  std::string status;   // "queued", "running", "done", "failed", "cancelled", "interrupted"
  double progress = 0;  // percent
  std::string stage;
  std::optional<std::string> stage_code;
  std::optional<StageParams> stage_params;
  std::int64_t created_ms = 0;
  std::optional<std::int64_t> started_ms;
  std::optional<std::int64_t> finished_ms;
  std::optional<std::string> error;
  std::optional<ErrorBody> refusal;
  std::string params_json;  // the job's request as the server keeps it, carried as text
  std::optional<std::int64_t> rows;
  std::optional<double> best_return_pct;
  std::optional<double> best_oos_return_pct;
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
  std::optional<std::int64_t> insample_to_ms;
  std::optional<std::int64_t> data_from_ms;
  friend bool operator==(const JobView&, const JobView&) = default;
};

struct JobsResponse {
  std::vector<JobView> jobs;
  bool has_more = false;
  friend bool operator==(const JobsResponse&, const JobsResponse&) = default;
};

struct JobCreated {
  std::int64_t id = 0;
  friend bool operator==(const JobCreated&, const JobCreated&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

// The array form needs the first 18 values, through `to_ms`.
template <>
struct Record<proto::JobView> {
  using T = proto::JobView;
  static constexpr std::string_view name = "JobView";
  static constexpr auto fields =
      std::tuple{required("id", &T::id),
                 required("kind", &T::kind),
                 required("status", &T::status),
                 required("progress", &T::progress),
                 required("stage", &T::stage),
                 optional("stage_code", &T::stage_code).omit_if_none(),
                 optional("stage_params", &T::stage_params).omit_if_none(),
                 required("created_ms", &T::created_ms),
                 optional("started_ms", &T::started_ms),
                 optional("finished_ms", &T::finished_ms),
                 optional("error", &T::error),
                 optional("refusal", &T::refusal).omit_if_none(),
                 required("params_json", &T::params_json),
                 optional("rows", &T::rows),
                 optional("best_return_pct", &T::best_return_pct),
                 optional("best_oos_return_pct", &T::best_oos_return_pct),
                 optional("from_ms", &T::from_ms),
                 optional("to_ms", &T::to_ms),
                 defaulted("insample_to_ms", &T::insample_to_ms),
                 defaulted("data_from_ms", &T::data_from_ms)};
};

template <>
struct Record<proto::JobsResponse> {
  using T = proto::JobsResponse;
  static constexpr std::string_view name = "JobsResponse";
  static constexpr auto fields =
      std::tuple{required("jobs", &T::jobs), defaulted("has_more", &T::has_more)};
};

template <>
struct Record<proto::JobCreated> {
  using T = proto::JobCreated;
  static constexpr std::string_view name = "JobCreated";
  static constexpr auto fields = std::tuple{required("id", &T::id)};
};

}  // namespace talvor::json
