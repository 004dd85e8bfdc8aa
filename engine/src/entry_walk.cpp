#include "talvor/engine/entry_walk.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace talvor::engine::entry_walk {

namespace {

// Counts inside a group grow past 64 bits before they are summed; they are
// kept in 128 bits and saturate there.
__extension__ using U128 = unsigned __int128;
__extension__ using I128 = __int128;
constexpr U128 u128_max = ~U128{0};

U128 add(U128 a, U128 b) {
  U128 out = 0;
  return __builtin_add_overflow(a, b, &out) ? u128_max : out;
}

U128 mul(U128 a, U128 b) {
  U128 out = 0;
  return __builtin_mul_overflow(a, b, &out) ? u128_max : out;
}

U128 gcd(U128 a, U128 b) {
  while (b != 0) {
    const U128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// C(a, t) for t = 0 .. last, exact until it saturates. Each step divides by
// the common divisor first, so every division is exact without 256 bits.
std::vector<U128> binomials(U128 a, std::size_t last) {
  std::vector<U128> out{1};
  U128 c = 1;
  for (std::size_t k = 0; k < last; ++k) {
    if (c != u128_max) {
      const U128 next = k + 1;
      const U128 g = gcd(c, next);
      c = mul(c / g, (a - k) / (next / g));
    }
    out.push_back(c);
  }
  return out;
}

enum class Survivor : std::uint8_t { Lowest, Highest, One };

// Which threshold remains when filters of one group share a key.
Survivor survivor_of(const CondAxes& cond) {
  switch (cond.index()) {
    case 0:  // rsi
    case 2:  // stoch
    case 4:  // roc
      return Survivor::Lowest;
    case 3:  // sma: no threshold, the filters are one
      return Survivor::One;
    case 5:  // atr_pct
    case 8:  // adx
      return kinds::compares_above(cond) ? Survivor::Highest : Survivor::Lowest;
    default:  // macd, dump, turtle
      return Survivor::Highest;
  }
}

// One distinct axis of a group, with its value lists and how many slots hold it.
struct Inst {
  const FilterAxes* axis;
  std::vector<std::vector<double>> keys;  // the key ranges' values, ascending
  std::vector<double> thresholds;         // the last range's values; empty for sma
  std::uint32_t multiplicity = 1;

  explicit Inst(const FilterAxes& a) : axis(&a) {
    auto labelled = ranges(a.cond);
    if (survivor_of(a.cond) != Survivor::One) {
      thresholds = labelled.back().range.enumerate();
      labelled.pop_back();
    }
    for (const auto& r : labelled) keys.push_back(r.range.enumerate());
  }
};

bool contains(const std::vector<double>& sorted, double v) {
  return std::binary_search(sorted.begin(), sorted.end(), v);
}

// A polynomial in one variable per distinct axis whose exponent of x_j never
// exceeds m_j: terms beyond a bound are dropped. Coefficients are dense, at
// index sum(exponent_j * stride_j).
class Poly {
 public:
  static Poly one(const std::vector<std::uint32_t>& bounds) {
    Poly p;
    p.bounds_ = bounds;
    std::size_t size = 1;
    for (auto m : bounds) {
      p.strides_.push_back(size);
      size *= m + 1;
    }
    p.coef_.assign(size, 0);
    p.coef_[0] = 1;
    return p;
  }

  std::size_t stride(std::size_t j) const { return strides_[j]; }
  void add_term(std::size_t index, U128 c) { coef_[index] = add(coef_[index], c); }

  Poly mul(const Poly& other) const {
    Poly out = *this;
    std::fill(out.coef_.begin(), out.coef_.end(), U128{0});
    for (std::size_t i = 0; i < coef_.size(); ++i) {
      if (coef_[i] == 0) continue;
      for (std::size_t k = 0; k < other.coef_.size(); ++k) {
        if (other.coef_[k] == 0 || !fits(i, k)) continue;
        out.coef_[i + k] = add(out.coef_[i + k], entry_walk::mul(coef_[i], other.coef_[k]));
      }
    }
    return out;
  }

  Poly& operator+=(const Poly& other) {
    for (std::size_t i = 0; i < coef_.size(); ++i) coef_[i] = add(coef_[i], other.coef_[i]);
    return *this;
  }
  Poly scaled(U128 c) const {
    Poly out = *this;
    for (auto& v : out.coef_) v = entry_walk::mul(v, c);
    return out;
  }

  // The sum of the coefficients of the terms in which every variable occurs.
  U128 sum_of_full_terms() const {
    U128 sum = 0;
    for (std::size_t i = 0; i < coef_.size(); ++i) {
      bool full = true;
      for (std::size_t j = 0; j < bounds_.size() && full; ++j) full = exponent(i, j) >= 1;
      if (full) sum = add(sum, coef_[i]);
    }
    return sum;
  }

 private:
  std::size_t exponent(std::size_t index, std::size_t j) const {
    return index / strides_[j] % (bounds_[j] + 1);
  }
  bool fits(std::size_t a, std::size_t b) const {
    for (std::size_t j = 0; j < bounds_.size(); ++j) {
      if (exponent(a, j) + exponent(b, j) > bounds_[j]) return false;
    }
    return true;
  }

  std::vector<std::uint32_t> bounds_;
  std::vector<std::size_t> strides_;
  std::vector<U128> coef_;
};

// T[S]: how many keys every axis of S can produce.
U128 shared_keys(const std::vector<Inst>& insts, unsigned mask) {
  const auto first = static_cast<std::size_t>(__builtin_ctz(mask));
  std::uint16_t tfs = insts[first].axis->tfs.mask;
  for (std::size_t j = 0; j < insts.size(); ++j) {
    if ((mask >> j) & 1U) tfs &= insts[j].axis->tfs.mask;
  }
  U128 product = static_cast<unsigned>(__builtin_popcount(tfs));
  for (std::size_t r = 0; r < insts[first].keys.size() && product != 0; ++r) {
    U128 shared = 0;
    for (double v : insts[first].keys[r]) {
      bool everywhere = true;
      for (std::size_t j = first + 1; j < insts.size() && everywhere; ++j) {
        if ((mask >> j) & 1U) everywhere = contains(insts[j].keys[r], v);
      }
      if (everywhere) ++shared;
    }
    product = mul(product, shared);
  }
  return product;
}

// B[R]: how many different thresholds a key shared by exactly the axes of R ends with.
U128 merged_thresholds(const std::vector<Inst>& insts, unsigned mask, Survivor survivor) {
  if (survivor == Survivor::One) return 1;
  std::vector<double> merged;
  double bound = survivor == Survivor::Lowest ? std::numeric_limits<double>::infinity()
                                              : -std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < insts.size(); ++j) {
    if (!((mask >> j) & 1U)) continue;
    const auto& t = insts[j].thresholds;
    merged.insert(merged.end(), t.begin(), t.end());
    bound = survivor == Survivor::Lowest ? std::min(bound, t.back()) : std::max(bound, t.front());
  }
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  const auto kept = std::count_if(merged.begin(), merged.end(), [&](double v) {
    return survivor == Survivor::Lowest ? v <= bound : v >= bound;
  });
  return static_cast<U128>(kept);
}

// N for a group of two or more axes with no empty range and none above the limit.
U128 group_count(const std::vector<const FilterAxes*>& group) {
  std::vector<Inst> insts;
  for (const FilterAxes* axis : group) {
    const auto same = std::find_if(insts.begin(), insts.end(), [&](const Inst& i) {
      return i.axis->cond == axis->cond && i.axis->tfs == axis->tfs;
    });
    if (same != insts.end()) {
      ++same->multiplicity;
    } else {
      insts.emplace_back(*axis);
    }
  }
  const std::size_t e = insts.size();
  const unsigned masks = 1U << e;
  const Survivor survivor = survivor_of(group.front()->cond);

  std::vector<U128> shared(masks, 0);
  std::vector<U128> thresholds(masks, 0);
  for (unsigned s = 1; s < masks; ++s) {
    shared[s] = shared_keys(insts, s);
    thresholds[s] = merged_thresholds(insts, s, survivor);
  }

  std::vector<std::uint32_t> bounds;
  std::size_t total_slots = 0;
  for (const auto& inst : insts) {
    bounds.push_back(inst.multiplicity);
    total_slots += inst.multiplicity;
  }
  Poly product = Poly::one(bounds);
  for (unsigned m = 1; m < masks; ++m) {
    // A[M]: the keys that the axes of M, and no other axis, can produce.
    I128 owners = 0;
    for (unsigned k = m; k < masks; ++k) {
      if ((k & m) != m) continue;
      const auto t = static_cast<I128>(shared[k]);
      owners += (__builtin_popcount(k & ~m) % 2 == 0) ? t : -t;
    }
    if (owners <= 0) continue;
    const auto a = static_cast<U128>(owners);

    Poly q = Poly::one(bounds).scaled(0);
    for (unsigned r = m;; r = (r - 1) & m) {  // every non-empty subset of m
      if (r == 0) break;
      std::size_t index = 0;
      for (std::size_t j = 0; j < e; ++j) {
        if ((r >> j) & 1U) index += q.stride(j);
      }
      q.add_term(index, thresholds[r]);
    }
    const std::size_t last = static_cast<std::size_t>(std::min<U128>(total_slots, a));
    const auto choose = binomials(a, last);
    Poly w = Poly::one(bounds);
    Poly power = Poly::one(bounds);
    for (std::size_t t = 1; t <= last; ++t) {
      power = power.mul(q);
      w += power.scaled(choose[t]);
    }
    product = product.mul(w);
  }
  return product.sum_of_full_terms();
}

std::uint64_t to_u64(U128 v) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  return v > max ? max : static_cast<std::uint64_t>(v);
}

}  // namespace

std::uint64_t count(const EntryAxes& axes) {
  std::uint64_t acc = 1;
  for (std::size_t kind = 0; kind < kind_names.size(); ++kind) {
    for (bool above : {false, true}) {
      std::vector<const FilterAxes*> group;
      for (const FilterAxes& axis : axes.items()) {
        if (axis.cond.index() == kind && kinds::compares_above(axis.cond) == above) {
          group.push_back(&axis);
        }
      }
      if (group.empty()) continue;
      std::uint64_t plain = 1;
      bool walkable = group.size() > 1;
      for (const FilterAxes* axis : group) {
        plain = saturating_mul(plain, axis->combinations());
        for (const auto& r : ranges(axis->cond))
          walkable = walkable && r.range.count() <= max_walked_values;
      }
      acc = saturating_mul(acc, walkable && plain != 0 ? to_u64(group_count(group)) : plain);
    }
  }
  return acc;
}

}  // namespace talvor::engine::entry_walk
