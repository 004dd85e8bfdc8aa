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

// The exponent bounds m_j of a group's polynomials (one variable per distinct
// axis), with every pair of terms whose product stays within them: at most
// 3^8 pairs, so a product visits only the terms it keeps.
struct PolyShape {
  std::vector<std::size_t> bounds;
  std::vector<std::size_t> strides;
  std::size_t size = 1;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;

  explicit PolyShape(const std::vector<std::size_t>& m) : bounds(m) {
    std::vector<std::pair<std::size_t, std::size_t>> fitting{{0, 0}};
    for (std::size_t bound : bounds) {
      std::vector<std::pair<std::size_t, std::size_t>> next;
      for (const auto& [a, b] : fitting) {
        for (std::size_t x = 0; x <= bound; ++x) {
          for (std::size_t y = 0; x + y <= bound; ++y)
            next.emplace_back(a + x * size, b + y * size);
        }
      }
      fitting = std::move(next);
      strides.push_back(size);
      size *= bound + 1;
    }
    for (const auto& [a, b] : fitting) {
      pairs.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
    }
  }

  std::size_t exponent(std::size_t index, std::size_t j) const {
    return index / strides[j] % (bounds[j] + 1);
  }
};

// A polynomial of a shape: terms whose exponent of x_j would exceed m_j are
// dropped. Coefficients are dense, at index sum(exponent_j * stride_j).
class Poly {
 public:
  static Poly zero(const PolyShape& shape) { return Poly(shape); }
  static Poly one(const PolyShape& shape) {
    Poly p(shape);
    p.coef_[0] = 1;
    return p;
  }

  void add_term(std::size_t index, U128 c) { coef_[index] = add(coef_[index], c); }

  Poly mul(const Poly& other) const {
    Poly out(*shape_);
    for (const auto& [i, k] : shape_->pairs) {
      if (coef_[i] == 0 || other.coef_[k] == 0) continue;
      out.coef_[i + k] = add(out.coef_[i + k], entry_walk::mul(coef_[i], other.coef_[k]));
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
      for (std::size_t j = 0; j < shape_->bounds.size() && full; ++j) {
        full = shape_->exponent(i, j) >= 1;
      }
      if (full) sum = add(sum, coef_[i]);
    }
    return sum;
  }

 private:
  explicit Poly(const PolyShape& shape) : shape_(&shape), coef_(shape.size, 0) {}

  const PolyShape* shape_;
  std::vector<U128> coef_;
};

// For one key range, per mask S of distinct axes: how many entries of the
// list of S's first axis occur in the same range's list of every axis of S.
// Each value is tagged with the set of axes holding it; a sum over supersets
// then answers every S at once.
std::vector<U128> shared_values(const std::vector<Inst>& insts, std::size_t range) {
  const std::size_t masks = std::size_t{1} << insts.size();
  std::vector<std::pair<double, std::size_t>> entries;  // value, axis
  for (std::size_t j = 0; j < insts.size(); ++j) {
    for (double v : insts[j].keys[range]) entries.emplace_back(v, j);
  }
  std::sort(entries.begin(), entries.end());
  // held[j][M]: entries of axis j whose value is held by exactly the axes of M.
  std::vector<std::vector<U128>> held(insts.size(), std::vector<U128>(masks, 0));
  for (std::size_t from = 0; from < entries.size();) {
    std::size_t to = from;
    unsigned holders = 0;
    while (to < entries.size() && entries[to].first == entries[from].first) {
      holders |= 1U << entries[to++].second;
    }
    for (std::size_t i = from; i < to; ++i) ++held[entries[i].second][holders];
    from = to;
  }
  std::vector<U128> out(masks, 0);
  for (std::size_t j = 0; j < insts.size(); ++j) {
    auto& h = held[j];
    for (std::size_t bit = 1; bit < masks; bit <<= 1) {
      for (std::size_t m = 0; m < masks; ++m) {
        if ((m & bit) == 0) h[m] += h[m | bit];
      }
    }
    for (std::size_t m = 1; m < masks; ++m) {
      if (static_cast<std::size_t>(__builtin_ctzll(m)) == j) out[m] = h[m];
    }
  }
  return out;
}

// T[S]: how many keys every axis of S can produce.
std::vector<U128> shared_keys(const std::vector<Inst>& insts) {
  const std::size_t masks = std::size_t{1} << insts.size();
  std::vector<U128> out(masks, 0);
  for (std::size_t m = 1; m < masks; ++m) {
    std::uint16_t tfs = 0x3FF;
    for (std::size_t j = 0; j < insts.size(); ++j) {
      if ((m >> j) & 1U) tfs &= insts[j].axis->tfs.mask;
    }
    out[m] = static_cast<unsigned>(__builtin_popcount(tfs));
  }
  for (std::size_t r = 0; r < insts.front().keys.size(); ++r) {
    const auto shared = shared_values(insts, r);
    for (std::size_t m = 1; m < masks; ++m) out[m] = mul(out[m], shared[m]);
  }
  return out;
}

// Which of the group's threshold values each distinct axis holds, as bits
// over all of them in ascending order, so a merged list is an OR of bits.
class ThresholdSets {
 public:
  explicit ThresholdSets(const std::vector<Inst>& insts) {
    for (const auto& inst : insts)
      all_.insert(all_.end(), inst.thresholds.begin(), inst.thresholds.end());
    std::sort(all_.begin(), all_.end());
    all_.erase(std::unique(all_.begin(), all_.end()), all_.end());
    const std::size_t words = (all_.size() + 63) / 64;
    for (const auto& inst : insts) {
      std::vector<std::uint64_t> bits(words, 0);
      for (double v : inst.thresholds) {
        const auto at =
            static_cast<std::size_t>(std::lower_bound(all_.begin(), all_.end(), v) - all_.begin());
        bits[at / 64] |= std::uint64_t{1} << (at % 64);
      }
      bits_.push_back(std::move(bits));
    }
  }

  // B[R]: how many different thresholds a key shared by exactly the axes of R
  // ends with: of the merged values, those at most the smallest of the axes'
  // largest thresholds (the lowest survives), or at least the largest of their
  // smallest ones (the highest survives).
  U128 merged(const std::vector<Inst>& insts, unsigned mask, Survivor survivor) const {
    if (survivor == Survivor::One) return 1;
    const bool lowest = survivor == Survivor::Lowest;
    double bound =
        lowest ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    std::vector<std::uint64_t> merged(all_.empty() ? 0 : bits_.front().size(), 0);
    for (std::size_t j = 0; j < insts.size(); ++j) {
      if (!((mask >> j) & 1U)) continue;
      const auto& t = insts[j].thresholds;
      bound = lowest ? std::min(bound, t.back()) : std::max(bound, t.front());
      for (std::size_t w = 0; w < merged.size(); ++w) merged[w] |= bits_[j][w];
    }
    // The merged values in [from, to) of the ascending list count.
    const auto at = [&](auto it) { return static_cast<std::size_t>(it - all_.begin()); };
    const std::size_t from = lowest ? 0 : at(std::lower_bound(all_.begin(), all_.end(), bound));
    const std::size_t to =
        lowest ? at(std::upper_bound(all_.begin(), all_.end(), bound)) : all_.size();
    U128 count = 0;
    for (std::size_t i = from; i < to;) {
      const std::size_t take = std::min<std::size_t>(64 - i % 64, to - i);  // bits of this word
      const std::uint64_t window = take == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
      count += static_cast<unsigned>(__builtin_popcountll((merged[i / 64] >> (i % 64)) & window));
      i += take;
    }
    return count;
  }

 private:
  std::vector<double> all_;
  std::vector<std::vector<std::uint64_t>> bits_;
};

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

  const ThresholdSets threshold_sets(insts);
  const std::vector<U128> shared = shared_keys(insts);
  std::vector<U128> thresholds(masks, 0);
  for (unsigned s = 1; s < masks; ++s) thresholds[s] = threshold_sets.merged(insts, s, survivor);

  std::vector<std::size_t> bounds;
  std::size_t total_slots = 0;
  for (const auto& inst : insts) {
    bounds.push_back(inst.multiplicity);
    total_slots += inst.multiplicity;
  }
  const PolyShape shape(bounds);
  Poly product = Poly::one(shape);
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

    Poly q = Poly::zero(shape);
    for (unsigned r = m;; r = (r - 1) & m) {  // every non-empty subset of m
      if (r == 0) break;
      std::size_t index = 0;
      for (std::size_t j = 0; j < e; ++j) {
        if ((r >> j) & 1U) index += shape.strides[j];
      }
      q.add_term(index, thresholds[r]);
    }
    const std::size_t last = static_cast<std::size_t>(std::min<U128>(total_slots, a));
    const auto choose = binomials(a, last);
    Poly w = Poly::one(shape);
    Poly power = Poly::one(shape);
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
