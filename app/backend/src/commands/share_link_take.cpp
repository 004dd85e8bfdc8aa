/*
 * Answers with whatever share_links->take() returns; it reads no arguments.
 */
#include "talvor/backend/commands/share_link_take.hpp"

#include "talvor/backend/share_link.hpp"

namespace talvor::backend::commands {

Reply share_link_take(const Call& call) {
  return resolve(call.share_links->take());
}

}  // namespace talvor::backend::commands
