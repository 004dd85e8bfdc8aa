/*
 * Accepts a link only if it parses as an absolute URI with the https scheme and a non-empty host.
 */
#include "talvor/cabinet/link.hpp"

#include <boost/url/parse.hpp>

namespace talvor::cabinet {

bool is_https_link(std::string_view link) {
  const auto parsed = boost::urls::parse_absolute_uri(link);
  return parsed && parsed->scheme_id() == boost::urls::scheme::https &&
         !parsed->encoded_host().empty();
}

}  // namespace talvor::cabinet
