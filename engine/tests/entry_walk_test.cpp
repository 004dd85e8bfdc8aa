// The entry combination count: the worked examples as a table, and a property
// test against a brute-force enumeration of every slot's choices on many small
// random axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "talvor/engine/entry_walk.hpp"

using namespace talvor::engine;

namespace {

// Timeframe sets are bit masks, so these two constants are bits 0 and 4. A set of 1 | m15 holds
// two choices and doubles a slot's count.
constexpr std::uint16_t none_only = 1;
constexpr std::uint16_t m15 = 16;

// The default set holds one timeframe, so the count of such a slot comes from its two ranges
// alone.
FilterAxes rsi(ParamRange period, ParamRange entry, std::uint16_t tfs = none_only) {
  return {RsiAxes{period, entry}, TfAxis{tfs}};
}

EntryAxes axes_of(std::initializer_list<FilterAxes> list) {
  EntryAxes out;
  // A refused push is reported as a test failure but the loop goes on, because the ASSERT macros
  // can't be used in a function that returns a value.
  for (const auto& a : list) EXPECT_TRUE(out.push(a));
  return out;
}

struct Case {
  const char* name;
  EntryAxes axes;
  std::uint64_t count;
  // gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
  // struct.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class WalkExamples : public testing::TestWithParam<Case> {};

TEST_P(WalkExamples, Count) {
  EXPECT_EQ(entry_walk::count(GetParam().axes), GetParam().count);
}

// A range whose ends are equal holds one value, which lets a case vary one dimension at a time.
const ParamRange p14{14, 14, 1};
const ParamRange e30{30, 30, 1};

// With two identical slots over periods 14 and 21 and thresholds 30 and 40, a shared period leaves
// 2 surviving thresholds, so 4 outcomes for the two periods. Split periods leave 2 * 2 more, and
// swapping equal slots changes nothing, which gives 8. Overlapping but different axes stay
// distinguishable, so 3 periods against 2 give the full 6. For n = 10000 equal values the count is
// n + n(n-1)/2; one value more switches to n * n.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkExamples,
    testing::Values(
        Case{"no_slots", {}, 1},
        Case{"single_axis_is_its_combinations", axes_of({rsi({10, 20, 5}, {20, 40, 10}, 1 | m15)}),
             3 * 3 * 2},
        Case{"different_kinds_multiply",
             axes_of({rsi(p14, {20, 30, 5}), {SmaAxes{{10, 50, 10}}, TfAxis{}}}), 3 * 5},
        Case{"atr_above_and_below_multiply",
             axes_of({{AtrPctAxes{p14, {1, 2, 1}, false}, TfAxis{}},
                      {AtrPctAxes{p14, {1, 2, 1}, true}, TfAxis{}}}),
             2 * 2},
        Case{"identical_rsi_merge_to_the_lowest", axes_of({rsi(p14, {30, 40, 10}), rsi(p14, {30, 40, 10})}),
             2},
        Case{"identical_rsi_two_periods", axes_of({rsi({14, 21, 7}, {30, 40, 10}),
                                                   rsi({14, 21, 7}, {30, 40, 10})}),
             8},
        Case{"thresholds_30_and_40_keep_30", axes_of({rsi(p14, e30), rsi(p14, {40, 40, 1})}), 1},
        Case{"thresholds_30_40_and_35", axes_of({rsi(p14, {30, 40, 10}), rsi(p14, {35, 35, 1})}),
             2},
        Case{"overlapping_periods", axes_of({rsi({14, 28, 7}, e30), rsi({14, 21, 7}, e30)}), 6},
        Case{"disjoint_timeframes_multiply", axes_of({rsi(p14, e30), rsi(p14, e30, m15)}), 1},
        Case{"empty_timeframe_set_is_zero", axes_of({rsi(p14, e30), rsi(p14, e30, 0)}), 0},
        Case{"empty_range_is_zero", axes_of({rsi(p14, {40, 30, 1}), rsi(p14, e30)}), 0},
        Case{"ten_thousand_values_are_walked",
             axes_of({rsi({1, 10000, 1}, e30), rsi({1, 10000, 1}, e30)}), 10000 + 49'995'000},
        Case{"above_ten_thousand_values_is_the_plain_product",
             axes_of({rsi({1, 10001, 1}, e30), rsi({1, 10001, 1}, e30)}), 10001ULL * 10001},
        Case{"saturates", [] {
               // One slot already exceeds 64 bits: 1000001 cubed, times 2 thresholds, times 10
               // timeframe bits is about 2.0e19, above the maximum of about 1.8e19. The expected
               // count is that maximum, not a wrapped product.
               EntryAxes a;
               for (int i = 0; i < 3; ++i)
                 EXPECT_TRUE(a.push({MacdAxes{{0, 1e6, 1}, {0, 1e6, 1}, {0, 1e6, 1}, {0, 1, 1}},
                                     TfAxis{1023}}));
               return a;
             }(),
             std::numeric_limits<std::uint64_t>::max()}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- brute force: every choice of every slot, merged as the server merges them

enum class Keep { Lowest, Highest, One };

// The case labels are positions in the CondAxes variant, so reordering its alternatives changes
// these rules without a compile error. An index with no label falls to Highest.
Keep keep_of(const CondAxes& c) {
  switch (c.index()) {
    case 0:
    case 2:
    case 4:
      return Keep::Lowest;
    case 3:
      return Keep::One;
    case 5:
    case 8:
      return kinds::compares_above(c) ? Keep::Highest : Keep::Lowest;
    default:
      return Keep::Highest;
  }
}

struct Choice {
  std::vector<double> key;  // the timeframe bit, then the key ranges' values
  // Stays 0 for a kind without a threshold, so it adds nothing that could tell two outcomes apart.
  double threshold = 0;
};

// Builds the full product for one slot: 2 timeframes, 3 periods and 2 thresholds give 12 choices.
std::vector<Choice> choices_of(const FilterAxes& a) {
  auto labelled = ranges(a.cond);
  std::vector<std::vector<double>> key_values;
  std::vector<double> thresholds{0};
  if (keep_of(a.cond) != Keep::One) {
    // The threshold is taken to be the last range by position. It is removed from the list so that
    // it never becomes part of the key, since slots differing only in threshold have to meet on
    // the same key.
    thresholds = labelled.back().range.enumerate();
    labelled.pop_back();
  }
  std::vector<Choice> out;
  // An empty timeframe set leaves no seeds here, so the result stays empty and brute_force returns
  // 0.
  for (const auto& tf : a.tfs.values()) out.push_back({{double(TfAxis::bit(tf))}, 0});
  for (const auto& r : labelled) {
    std::vector<Choice> next;
    for (const auto& c : out) {
      for (double v : r.range.enumerate()) {
        Choice n = c;
        n.key.push_back(v);
        next.push_back(n);
      }
    }
    out = next;
  }
  std::vector<Choice> with_thresholds;
  for (const auto& c : out) {
    for (double t : thresholds) with_thresholds.push_back({c.key, t});
  }
  return with_thresholds;
}

// Outcomes tell apart which distinct axes cover a key: per group and key, the
// set of distinct axes whose slots chose it and the threshold that survives.
std::uint64_t brute_force(const EntryAxes& axes) {
  const auto items = axes.items();
  std::vector<std::vector<Choice>> choices;
  std::vector<std::size_t> distinct(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    choices.push_back(choices_of(items[i]));
    // Equal slots share the index of the first of them: slots A, B, A get 0, 1, 0. This makes
    // swapping two identical slots produce the same outcome.
    distinct[i] = i;
    for (std::size_t j = 0; j < i; ++j) {
      if (items[j] == items[i]) {
        distinct[i] = distinct[j];
        break;
      }
    }
  }
  using Key = std::tuple<std::size_t, bool, std::vector<double>>;  // kind, above, key
  // A set of whole outcomes, so different picks that merge to the same result count once.
  std::set<std::map<Key, std::pair<unsigned, double>>> outcomes;
  std::vector<std::size_t> pick(items.size(), 0);
  // Has to come before the walk, which reads element 0 of each slot's choices at once.
  for (const auto& c : choices) {
    if (c.empty()) return 0;
  }
  while (true) {
    std::map<Key, std::pair<unsigned, double>> outcome;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Choice& c = choices[i][pick[i]];
      const Key key{items[i].cond.index(), kinds::compares_above(items[i].cond), c.key};
      auto [it, fresh] = outcome.try_emplace(key, 0U, c.threshold);
      // One bit per distinct axis: a key covered by axes 0 and 1 holds 3, which differs from a key
      // covered by axis 0 alone.
      it->second.first |= 1U << distinct[i];
      // The first slot on a key keeps its own threshold; later ones fold in by the kind's rule.
      // Under Lowest, 30 then 35 leaves 30, while 40 then 35 leaves 35.
      if (!fresh) {
        const Keep keep = keep_of(items[i].cond);
        if (keep == Keep::Lowest) it->second.second = std::min(it->second.second, c.threshold);
        if (keep == Keep::Highest) it->second.second = std::max(it->second.second, c.threshold);
      }
    }
    outcomes.insert(outcome);
    // Advances the picks like an odometer, slot 0 fastest. With 2 and 3 choices it goes (0,0),
    // (1,0), (0,1) and so on. When the last slot wraps, i reaches the size and the walk ends. With
    // no slots it ends after one empty outcome, giving 1.
    std::size_t i = 0;
    while (i < items.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
    if (i == items.size()) break;
  }
  return outcomes.size();
}

// Values are multiples of 0.5, which doubles hold exactly, so keys can be compared for equality. A
// minimum of 2, step 0.5 and 3 values give 2, 2.5 and 3.
ParamRange small_range(std::mt19937& rng) {
  const double min = std::uniform_int_distribution<int>(1, 3)(rng);
  const double step = std::uniform_int_distribution<int>(1, 2)(rng) * 0.5;
  const int values = std::uniform_int_distribution<int>(1, 3)(rng);
  return {min, min + step * (values - 1), step};
}

FilterAxes random_axis(std::mt19937& rng) {
  // The masks overlap in part, so slots of one kind may share some, all or none of their
  // timeframes.
  static constexpr std::uint16_t tf_choices[] = {1, 16, 1 | 16, 16 | 64, 1 | 64};
  const TfAxis tfs{tf_choices[std::uniform_int_distribution<int>(0, 4)(rng)]};
  const bool above = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  // RSI takes two of the six draws, which makes slots of the same kind meet more often.
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:
    case 1:
      return {RsiAxes{small_range(rng), small_range(rng)}, tfs};
    case 2:
      return {SmaAxes{small_range(rng)}, tfs};
    case 3:
      return {DumpAxes{small_range(rng)}, tfs};
    case 4:
      return {AdxAxes{small_range(rng), small_range(rng), above}, tfs};
    default:
      return {MacdAxes{small_range(rng), {26, 26, 1}, small_range(rng), small_range(rng)}, tfs};
  }
}

TEST(WalkProperty, MatchesBruteForceOnRandomSmallAxes) {
  // A fixed seed makes a failing round repeatable with the same standard library; the
  // distributions may give other numbers under a different one.
  std::mt19937 rng(20261217);
  int compared = 0;
  for (int round = 0; round < 250; ++round) {
    EntryAxes axes;
    const int slots = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int s = 0; s < slots; ++s) {
      // Repeat an earlier slot now and then, so identical axes meet.
      const bool repeat = axes.len() > 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0;
      const FilterAxes axis = repeat ? axes.items()[rng() % axes.len()] : random_axis(rng);
      ASSERT_TRUE(axes.push(axis));
    }
    std::uint64_t plain = 1;
    for (const auto& a : axes.items()) plain *= a.combinations();
    // The brute force visits this whole product and builds a map for each pick, so large draws are
    // skipped to keep the test quick.
    if (plain > 3'000) continue;
    ++compared;
    ASSERT_EQ(entry_walk::count(axes), brute_force(axes)) << "round " << round;
  }
  // Without this floor, a change to the generator could skip nearly every round and the test would
  // still pass.
  EXPECT_GT(compared, 120);
}

}  // namespace
