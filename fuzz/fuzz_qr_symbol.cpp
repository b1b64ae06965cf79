// The QR segmenter and symbol builder on arbitrary QR texts (node IDs and binding links).
// Checked against the QR library's own encoder: our segments, at our version and mask, must
// give the library's symbol module for module, and our segmenting never needs a larger version
// than one segment for the whole text.
#include <qrcodegen/qrcodegen.hpp>

#include <exception>

#include "fuzz_support.h"
#include "qr_segments.h"
#include "qr_symbol.h"

namespace {

using getid::QrMode;
using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// Longer texts cannot fit version 40 anyway and only slow the search down.
constexpr std::size_t kMaxText = 3000;

bool fitsMode(QrMode mode, std::string_view text) {
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool alnum = digit || (c >= 'A' && c <= 'Z') ||
                       std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
    if (mode == QrMode::Numeric && !digit) return false;
    if (mode == QrMode::Alphanumeric && !alnum) return false;
  }
  return true;
}

QrSegment librarySegment(QrMode mode, const std::string& text) {
  switch (mode) {
    case QrMode::Numeric: return QrSegment::makeNumeric(text.c_str());
    case QrMode::Alphanumeric: return QrSegment::makeAlphanumeric(text.c_str());
    case QrMode::Byte: break;
  }
  return QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The smallest version the library finds for the whole text as one segment of its highest
// class; 0 when none holds it.
int singleSegmentVersion(const std::string& text) {
  QrMode highest = QrMode::Numeric;
  if (!fitsMode(QrMode::Numeric, text)) highest = QrMode::Alphanumeric;
  if (!fitsMode(QrMode::Alphanumeric, text)) highest = QrMode::Byte;
  try {
    return QrCode::encodeSegments({librarySegment(highest, text)}, QrCode::Ecc::MEDIUM, 1, 40, 0,
                                  false)
        .getVersion();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxText) return 0;
  const std::string text(getid::fuzz::asText(data, size));

  const auto plan = getid::planQrSymbol(text);
  const auto symbol = getid::makeQrSymbol(text);
  const int libraryVersion = text.empty() ? 0 : singleSegmentVersion(text);
  if (!plan) {
    const std::string& message = plan.error().message;
    FUZZ_CHECK(message == "no data to encode" || message == "content too long to encode" ||
               message == "length too long to be represented");
    FUZZ_CHECK((message == "no data to encode") == text.empty());
    FUZZ_CHECK(libraryVersion == 0);
    FUZZ_CHECK(!symbol && symbol.error().message == message);
    return 0;
  }

  FUZZ_CHECK(plan->version >= 1 && plan->version <= 40);
  FUZZ_CHECK(libraryVersion == 0 || plan->version <= libraryVersion);
  // The planned version holds the data bits, and its stream fills that version exactly.
  FUZZ_CHECK(plan->dataBits > 0 && plan->dataBits <= getid::qrDataCodewords(plan->version) * 8);
  FUZZ_CHECK(static_cast<int>(getid::qrDataStream(*plan).size()) ==
             getid::qrDataCodewords(plan->version));

  std::string joined;
  std::vector<QrSegment> segments;
  for (const auto& segment : plan->segments) {
    FUZZ_CHECK(!segment.text.empty());
    FUZZ_CHECK(fitsMode(segment.mode, segment.text));
    joined += segment.text;
    segments.push_back(librarySegment(segment.mode, segment.text));
  }
  FUZZ_CHECK(joined == text);
  FUZZ_CHECK(QrSegment::getTotalBits(segments, plan->version) == plan->dataBits);

  FUZZ_CHECK(symbol.has_value());
  FUZZ_CHECK(symbol->version == plan->version);
  FUZZ_CHECK(symbol->mask >= 0 && symbol->mask <= 7);
  FUZZ_CHECK(symbol->size == 17 + 4 * symbol->version);
  FUZZ_CHECK(symbol->modules.size() == static_cast<std::size_t>(symbol->size) * symbol->size);
  const QrCode reference = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, plan->version,
                                                  plan->version, symbol->mask, false);
  for (int y = 0; y < symbol->size; ++y)
    for (int x = 0; x < symbol->size; ++x)
      FUZZ_CHECK(symbol->isDark(x, y) == reference.getModule(x, y));
  return 0;
}
