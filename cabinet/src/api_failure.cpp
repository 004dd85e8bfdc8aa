// The texts and kinds of the account site's error replies, and ApiError's own texts.

#include "talvor/cabinet/api.hpp"

namespace talvor::cabinet {

namespace {

// {"error", "retry_at"} of a 409 reply, or the same two as an array.
struct RefusalBody {
  // When it is absent, refusal() uses "refused" in its place.
  std::optional<std::string> error;
  // Passed on as the site's text; nothing here reads it as a time.
  std::optional<std::string> retry_at;
};

// {"error"} of another failed reply, or the same one as an array.
struct NamedRefusalBody {
  std::optional<std::string> error;
};

// Counted in characters, not bytes: 300 Cyrillic letters take 600 bytes in UTF-8.
constexpr std::size_t failure_text_limit = 300;

}  // namespace

}  // namespace talvor::cabinet

// Stands between two blocks of talvor::cabinet because a specialization cannot be declared inside
// that namespace, and before refusal(), whose use of from_text needs it.
template <>
struct talvor::json::Record<talvor::cabinet::RefusalBody> {
  using T = talvor::cabinet::RefusalBody;
  static constexpr std::string_view name = "RefusalBody";
  // Keep this order: the array form of the reply has no names to tell the two apart.
  static constexpr auto fields =
      std::tuple{optional("error", &T::error), optional("retry_at", &T::retry_at)};
};

template <>
struct talvor::json::Record<talvor::cabinet::NamedRefusalBody> {
  using T = talvor::cabinet::NamedRefusalBody;
  static constexpr std::string_view name = "NamedRefusalBody";
  static constexpr auto fields = std::tuple{optional("error", &T::error)};
};

namespace talvor::cabinet {

// Picks the text to show for a failed reply: a fixed sentence for a markup page, else the
// "message" of a JSON object, else the start of the raw text. An empty reply gives an empty
// string.
std::string readable_failure(std::string_view text) {
  const std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.starts_with('<')) {
    return "сервер ответил страницей, а не данными — запрос не дошёл до кабинета";
  }
  if (auto value = json::parse_text(trimmed); value && value->kind() == json::Kind::Object) {
    const json::Value* message = value->find("message");
    if (message != nullptr && message->kind() == json::Kind::String) {
      const std::string_view m = trim_unicode_space(message->as_string());
      // A message that is blank or not a string falls through, so {"message":""} is shown as that
      // JSON text. A usable message is returned whole, without the length limit.
      if (!m.empty()) return std::string(m);
    }
  }
  // cut is a byte offset that falls between characters, or npos when the text fits. A text of 301
  // letters comes out as its first 300 and "…".
  const std::size_t cut = json::prefix_of_scalars(trimmed, failure_text_limit);
  if (cut != std::string_view::npos) return std::string(trimmed.substr(0, cut)) + "…";
  return std::string(trimmed);
}

// Gives a usable refusal for any text: {"error":"busy"} yields the kind "busy" and a message
// ending in it, and a body that does not parse yields "refused" with no retry_at.
ApiError::Refused refusal(std::string_view text) {
  ApiError::Refused out;
  if (auto body = json::from_text<RefusalBody>(text)) {
    out.kind = body->error.value_or("refused");
    out.retry_at = body->retry_at;
  } else {
    out.kind = "refused";
  }
  out.message = "кабинет отказал: " + out.kind;
  return out;
}

std::optional<std::string> named_refusal(std::uint16_t status, std::string_view text) {
  const auto body = json::from_text<NamedRefusalBody>(text);
  // The status and the name must both match; the same name under a 400 stays an ordinary server
  // error. An absent error compares unequal.
  if (body && status == 404 && body->error == "share_not_found") return "share_not_found";
  return std::nullopt;
}

std::string ApiError::display() const {
  struct DisplayText {
    std::string operator()(const Transport& e) const {
      return "нет связи с сайтом OSTEL: " + e.error.message;
    }
    std::string operator()(const Unauthorized&) const { return "сессия истекла"; }
    std::string operator()(const Server& e) const {
      return "сайт вернул " + std::to_string(e.status) + ": " + e.message;
    }
    std::string operator()(const Refused& e) const { return e.message; }
    std::string operator()(const Decode& e) const {
      return "не удалось разобрать ответ сайта: " + e.message;
    }
  };
  // DisplayText has an overload for each kind, so a new kind in the variant does not compile until
  // it gets a text; the same holds for debug().
  return std::visit(DisplayText{}, kind);
}

// Texts from outside go through json::to_text, which quotes and escapes them, so a line break in a
// site's message does not split a log line.
std::string ApiError::debug() const {
  struct DebugText {
    std::string operator()(const Transport& e) const {
      return "Transport(" + json::to_text(e.error.message) + ")";
    }
    std::string operator()(const Unauthorized&) const { return "Unauthorized"; }
    std::string operator()(const Server& e) const {
      return "Server { status: " + std::to_string(e.status) +
             ", message: " + json::to_text(e.message) + " }";
    }
    std::string operator()(const Refused& e) const {
      return "Refused { kind: " + json::to_text(e.kind) +
             ", retry_at: " + (e.retry_at ? "Some(" + json::to_text(*e.retry_at) + ")" : "None") +
             ", message: " + json::to_text(e.message) + " }";
    }
    std::string operator()(const Decode& e) const {
      return "Decode(" + json::to_text(e.message) + ")";
    }
  };
  return std::visit(DebugText{}, kind);
}

// The pointer leads into this ApiError: it is null for kinds other than Transport and must not be
// kept longer than the error.
const TransportError* ApiError::source() const {
  const auto* transport = std::get_if<Transport>(&kind);
  return transport != nullptr ? &transport->error : nullptr;
}

}  // namespace talvor::cabinet
