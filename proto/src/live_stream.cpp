/*
 * Finds an event's tag name by its variant index, so the name table must keep the order of the
 * alternatives.
 */
#include "talvor/proto/live_stream.hpp"

namespace talvor::proto {

std::string_view type_of(const WsServerEvent& event) {
  return TaggedNames<WsServerEvent>::names[event.index()];
}

}  // namespace talvor::proto
