#include "qr_symbol.h"

#include <exception>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>

#include "qr_mask.h"
#include "qr_segments.h"

namespace getid {
namespace {

QrSymbol toSymbol(const qrcodegen::QrCode& code, int version, int mask) {
  QrSymbol symbol;
  symbol.version = version;
  symbol.mask = mask;
  symbol.size = code.getSize();
  symbol.modules.resize(static_cast<size_t>(symbol.size) * symbol.size);
  for (int y = 0; y < symbol.size; ++y)
    for (int x = 0; x < symbol.size; ++x)
      symbol.modules[static_cast<size_t>(y) * symbol.size + x] = code.getModule(x, y) ? 1 : 0;
  return symbol;
}

}  // namespace

std::expected<QrSymbol, Error> makeQrSymbol(std::string_view text) {
  const std::expected<QrPlan, Error> plan = planQrSymbol(text);
  if (!plan) return std::unexpected(plan.error());
  const std::vector<std::uint8_t> codewords = qrDataStream(*plan);

  // The library places our codewords once, under mask 0; the other seven placements follow
  // from that one, and the choice among them is ours. It throws only when the codewords do not
  // fill the version, which the plan rules out.
  std::optional<QrSymbol> first;
  try {
    first = toSymbol(qrcodegen::QrCode(plan->version, qrcodegen::QrCode::Ecc::MEDIUM, codewords, 0),
                     plan->version, 0);
  } catch (const std::exception& e) {
    return std::unexpected(Error{e.what()});
  }
  QrSymbol best = *std::move(first);
  int bestPenalty = maskPenalty(ModuleGrid{best.size, best.modules});
  const QrMasking masking(plan->version, best.modules, 0);
  std::vector<std::uint8_t> candidate;
  for (int mask = 1; mask < 8; ++mask) {
    masking.apply(mask, candidate);
    const int penalty = maskPenalty(ModuleGrid{best.size, candidate});
    if (penalty < bestPenalty) {
      best.modules.swap(candidate);
      best.mask = mask;
      bestPenalty = penalty;
    }
  }
  return best;
}

}  // namespace getid
