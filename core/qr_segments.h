#pragma once
#include <cstdint>
#include <vector>

#include "qr_symbol.h"

namespace getid {

// Level-M data capacity of a version (1–40) in codewords.
int qrDataCodewords(int version);

// The data codewords for a plan: its segments, terminator, byte alignment and the pad
// codewords EC 11 alternately, exactly filling the version's level-M capacity.
std::vector<std::uint8_t> qrDataStream(const QrPlan& plan);

}  // namespace getid
