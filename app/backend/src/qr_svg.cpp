/*
 * Turns a text into a QR code and draws it as one SVG string. The text goes through libqrencode,
 * whose grid of modules is then walked row by row, and each dark module becomes a small closed
 * square in a single path over a light background. When the encoder fails, its errno is turned
 * into an error chain and no SVG is built.
 */
#include "talvor/backend/qr_svg.hpp"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "talvor/json/error.hpp"

namespace talvor::backend {

namespace {

// Counted in modules and added on each of the four sides.
constexpr int quiet_zone = 4;
constexpr int smallest_image = 240;
constexpr std::string_view dark = "#0b0c0f";
constexpr std::string_view light = "#ffffff";

struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using Code = std::unique_ptr<QRcode, FreeCode>;

// libqrencode sets ERANGE when the input does not fit the largest symbol; the system's own text
// for it speaks of numerical results, so it is replaced.
std::string encoder_error(int error) {
  if (error == ERANGE) return "data too long";
  return std::strerror(error);
}

Chained<Code> encode(std::string_view text) {
  const std::string bytes(text);
  // The encoder returns null on failure and leaves the cause in errno, so a value left by an
  // earlier call must not be there to be mistaken for it.
  errno = 0;
  // The string encoder picks the cheapest mix of numeric, alphanumeric and
  // byte segments, but stops at a NUL; a text holding one goes in as bytes.
  Code code(bytes.find('\0') == std::string::npos
                ? QRcode_encodeString(bytes.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)
                : QRcode_encodeData(static_cast<int>(bytes.size()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                                    QR_ECLEVEL_M));
  if (!code) {
    return std::unexpected(
        ErrorChain::message(encoder_error(errno)).context("не удалось построить QR-код"));
  }
  return code;
}

}  // namespace

Chained<std::string> qr_svg(std::string_view text) {
  const Code code = TALVOR_TRY(encode(text));
  const int width = code->width;
  const int span = width + 2 * quiet_zone;
  // Rounds up, so the image is never smaller than smallest_image. A code 21 modules wide spans 29
  // with its margins: (240 + 28) / 29 gives 9, and the image is 261 on a side.
  const int module = std::max(1, (smallest_image + span - 1) / span);
  const std::string size = std::to_string(span * module);
  const std::string step = std::to_string(module);

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + size +
                    "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size +
                    "\" shape-rendering=\"crispEdges\"><rect width=\"" + size + "\" height=\"" +
                    size + "\" fill=\"" + std::string(light) + "\"/><path fill=\"" +
                    std::string(dark) + "\" d=\"";
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      // The encoder marks a dark module in the lowest bit.
      if ((code->data[y * width + x] & 1) == 0) continue;
      // One absolute move to the top left corner, then relative strokes right, down and left. With
      // a module of 9, the one at 0, 0 is "M36 36h9v9h-9z".
      svg += 'M' + std::to_string((x + quiet_zone) * module) + ' ' +
             std::to_string((y + quiet_zone) * module) + 'h' + step + 'v' + step + "h-" + step +
             'z';
    }
  }
  svg += "\"/></svg>";
  return svg;
}

}  // namespace talvor::backend
