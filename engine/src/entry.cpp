/*
 * Converts entry filters between a list and the slot form, in memory and in JSON. Reading accepts
 * an array of filters or a slots object; writing prefers the object and falls back to the array
 * when to_slots() gives none, as the slots have no place for a filter's own timeframe.
 */
#include "talvor/engine/entry.hpp"

namespace talvor::engine {

bool EntryFilters::fits_slots() const {
  return kinds::fit_slots(items(), [](const EntryFilter& f) { return !f.tf.has_value(); });
}

std::optional<Slots> EntryFilters::to_slots() const {
  if (!fits_slots()) return std::nullopt;
  return kinds::to_slots<Slots>(items());
}

EntryFilters EntryFilters::from_slots(const Slots& slots) {
  return kinds::from_slots<EntryFilters>(slots);
}

}  // namespace talvor::engine

namespace talvor::json {

using engine::EntryFilter;
using engine::EntryFilters;

Result<void> Codec<EntryFilter>::read(Source& src, EntryFilter& out) {
  return engine::kinds::read_tagged(src, out, expected, "tf", &EntryFilter::tf);
}

void Codec<EntryFilter>::write(Writer& w, const EntryFilter& v) {
  w.begin_object();
  engine::kinds::write_tag_and_fields(w, v.cond);
  if (v.tf) {
    w.key("tf");
    Codec<engine::Timeframe>::write(w, *v.tf);
  }
  w.end_object();
}

Result<void> Codec<EntryFilters>::read(Source& src, EntryFilters& out) {
  // Cleared first, so filters already in a reused destination do not survive the read.
  out = EntryFilters{};
  switch (TALVOR_TRY(src.peek())) {
    case Kind::Array:
      return engine::kinds::read_list(src, out, Codec<EntryFilter>::read);
    case Kind::Object: {
      // An array already means a filter list here, so the slots are read in object form only.
      engine::Slots slots;
      TALVOR_TRY(read_record(src, slots, Forms::ObjectOnly));
      out = EntryFilters::from_slots(slots);
      return {};
    }
    default:
      return std::unexpected(src.invalid_type(expected));
  }
}

void Codec<EntryFilters>::write(Writer& w, const EntryFilters& v) {
  // The form that was read is not remembered: a list that fits the slots is written as an object.
  if (const auto slots = v.to_slots()) {
    Codec<engine::Slots>::write(w, *slots);
    return;
  }
  w.begin_array();
  for (const EntryFilter& f : v.items()) Codec<EntryFilter>::write(w, f);
  w.end_array();
}

}  // namespace talvor::json
