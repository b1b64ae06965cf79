#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "error.h"
#include "qr_image.h"

namespace getid {

// Receives the PNG's bytes piece by piece; the first failing write ends the output and its
// error becomes the encoder's.
using PngSink = std::function<std::expected<void, Error>(std::span<const std::uint8_t>)>;

// Indexed colour at the smallest bit depth for the palette, unfiltered rows, zlib level 6.
std::expected<void, Error> encodePng(const IndexedImage& image, const PngSink& sink);
std::expected<std::string, Error> encodePngBytes(const IndexedImage& image);

// The palette must hold 2^depth colours.
std::expected<std::string, Error> encodePngBytes(const PackedImage& image);

}  // namespace getid
