#pragma once
// The QR image of a text (the pairing code), drawn as an SVG document.

#include <string>
#include <string_view>

#include "talvor/backend/error_chain.hpp"

namespace talvor::backend {

// Error correction level M in the smallest standard version that holds the
// text, a quiet zone of 4 modules, square modules of
// max(1, ceil(240 / (width + 8))) pixels: the image is at least 240 pixels
// wide. Fails with the context "не удалось построить QR-код" when no version
// holds the text.
Chained<std::string> qr_svg(std::string_view text);

}  // namespace talvor::backend
