#include "ui_scale.h"

#include <algorithm>
#include <cmath>

namespace getid {
namespace {

// Products such as 1.15 × 1 land a hair below the half in binary; the nudge puts them back.
constexpr double kRoundingSlack = 1e-9;

}  // namespace

double windowScale(double monitorScaling, double userScale) {
  if (!(userScale > 0) || !std::isfinite(userScale)) userScale = 1.0;
  if (!(monitorScaling > 0) || !std::isfinite(monitorScaling)) monitorScaling = 1.0;
  const double tenths = std::round(monitorScaling * userScale * 10.0 + kRoundingSlack);
  // A product below 0.05 would round to nothing; the smallest scale is one tenth.
  return std::max(tenths, 1.0) / 10.0;
}

double unitFactor(double scale, double devicePixelRatio) {
  if (!(devicePixelRatio > 0)) devicePixelRatio = 1.0;
  return scale / devicePixelRatio;
}

int unitsToPixels(double units, double factor) {
  return static_cast<int>(std::ceil(units * factor - kRoundingSlack));
}

}  // namespace getid
