#pragma once
// Share links: ostel://cfg/<ten letters or digits> opens a shared setting. The
// desktop hands such a link to the running application (or launches it with
// one); the code waits in ShareLinks until the interface takes it, the window
// comes to the front and the interface hears `share-link`.

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "talvor/backend/host.hpp"

namespace talvor::backend {

// The pending share code: only the latest link is kept until it is taken.
class ShareLinks {
 public:
  void store(std::string code);
  // The pending code, leaving none.
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> pending_;
};

namespace share_link {

inline constexpr std::string_view event = "share-link";

// The share code of `url` in capitals, or none when it is no share link: the
// scheme `ostel` and host `cfg` (any letter case), and a path of exactly one
// segment of 10 ASCII letters or digits; a query or fragment does not matter.
std::optional<std::string> code_of(std::string_view url);

// Stores the code of the first share link in `urls`, raises the window and
// tells the interface; later URLs are not looked at.
void accept(Host& host, ShareLinks& links, std::span<const std::string> urls);

// Subscribes to the links the desktop opens while the application runs, then
// accepts the URLs it was launched with.
void listen(Host& host, ShareLinks& links);

}  // namespace share_link

}  // namespace talvor::backend
