// The sweep_combinations command's arguments as the command reads them: the
// forms of `minGapPct`, and each refusal naming the argument it refuses.
#include <gtest/gtest.h>

#include <string>

#include "talvor/backend/commands/sweep_combinations.hpp"

using namespace talvor::backend;

namespace {

// The JSON the command resolves with, or its rejection as the interface gets it.
std::string answer(const std::string& args_json) {
  // The parse result is dereferenced unchecked, so `args_json` must be well-formed JSON; the cases
  // vary its shape and types, not its syntax.
  Call call{.command = "sweep_combinations",
            .args = talvor::json::to_tree(*talvor::json::parse_text(args_json))};
  const Reply reply = commands::sweep_combinations_now(call);
  return reply ? *reply : reply.error().to_json();
}

// Orders 5, coverage 10 %, even spacing: four levels 2.5 % apart.
const std::string kAxes =
    R"({"rsi_period":[14,14,1],"rsi_entry":[30,30,1],"tp_pct":[1,1,1],"orders":[5,5,1],)"
    R"("coverage_pct":[10,10,1],"multiplier_pct":[10,10,1],"log_coef":[1,1,1]})";

// Each axis holds one value, so the total is 1 and the combination lands in either kept or
// dropped. Its gap is 10 / (5 - 1) = 2.5: a minimum of 2 keeps it, 3 drops it, and an absent, null
// or negative minimum drops nothing.
TEST(SweepCombinationsArgs, MinGapAbsentNullOrNumber) {
  struct Case {
    std::string gap;
    const char* result;
  };
  for (const Case& c : {
           Case{"", R"({"total":1,"kept":1,"dropped":0})"},
           Case{R"(,"minGapPct":null)", R"({"total":1,"kept":1,"dropped":0})"},
           Case{R"(,"minGapPct":2)", R"({"total":1,"kept":1,"dropped":0})"},
           Case{R"(,"minGapPct":3)", R"({"total":1,"kept":0,"dropped":1})"},
           Case{R"(,"minGapPct":-1.5)", R"({"total":1,"kept":1,"dropped":0})"},
       }) {
    // The gap text is spliced in between the axes and the closing brace, so a non-empty one has to
    // bring its own leading comma.
    EXPECT_EQ(answer(R"({"axes":)" + kAxes + c.gap + "}"), c.result) << c.gap;
  }
}

TEST(SweepCombinationsArgs, RefusalsNameTheArgument) {
  // The rejection is itself a JSON string, hence the opening quote here, the closing quote at the
  // end of each expected text and the escaped quotes inside.
  const std::string prefix = R"("invalid args `)";
  // An array has no keys, so `[]` is refused just like `{}`. The last case needs valid axes, or
  // the refusal would name `axes` before reaching `minGapPct`.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", R"(axes` for command `sweep_combinations`: command sweep_combinations missing )"
             R"(required key axes")"},
      {"[]", R"(axes` for command `sweep_combinations`: command sweep_combinations missing )"
             R"(required key axes")"},
      {R"({"axes":"x"})", R"(axes` for command `sweep_combinations`: invalid type: string )"
                          R"(\"x\", expected struct TalvorAxes")"},
      {R"({"axes":{}})", R"(axes` for command `sweep_combinations`: missing field `rsi_period`")"},
      {R"({"axes":)" + kAxes + R"(,"minGapPct":"1"})",
       R"(minGapPct` for command `sweep_combinations`: invalid type: string \"1\", expected f64")"},
  };
  for (const auto& [args, rejection] : cases) EXPECT_EQ(answer(args), prefix + rejection) << args;
}

}  // namespace
