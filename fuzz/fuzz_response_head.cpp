// The response-head reader: finding the end of a head in a growing buffer, then parsing the
// status line and fields. Messages built from device bytes must stay printable and valid UTF-8,
// and parsed values must hold nothing that could split a later request.
#include "fuzz_support.h"
#include "response_head.h"
#include "status_line.h"

namespace {

using namespace getid::device;

bool isPrintableMessage(std::string_view message) {
  if (!getid::fuzz::isValidUtf8(message)) return false;
  for (const char c : message) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

void checkStatusLine(std::string_view line) {
  const auto status = parseStatusLine(line);
  if (!status) {
    FUZZ_CHECK(isPrintableMessage(status.error()));
    return;
  }
  FUZZ_CHECK(status->code >= 0 && status->code <= 999);
  FUZZ_CHECK(status->text.size() >= 3);
  FUZZ_CHECK(line.ends_with(status->text));
  // The code is the number its three characters form, a sign included ("+20" is 20).
  const std::string_view code = std::string_view(status->text).substr(0, 3);
  const bool signed_ = code[0] == '+' || code[0] == '-';
  int value = 0;
  for (const char c : code.substr(signed_ ? 1 : 0)) {
    FUZZ_CHECK(c >= '0' && c <= '9');
    value = value * 10 + (c - '0');
  }
  FUZZ_CHECK(value == status->code);
  FUZZ_CHECK(code[0] != '-' || value == 0);
  FUZZ_CHECK(status->text.size() == 3 || status->text[3] == ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = getid::fuzz::splitInput(data, size);
  const std::string_view buffer = input.payload;
  checkStatusLine(buffer.substr(0, buffer.find('\n')));

  // Resumed searches over a growing buffer find the same end as one search over all of it.
  const auto once = findHeadEnd(buffer);
  std::optional<std::size_t> resumed;
  std::size_t seen = 0;
  for (std::string_view chunk : input.chunks) {
    const std::size_t grown = seen + chunk.size();
    resumed = findHeadEnd(buffer.substr(0, grown), seen);
    if (resumed) break;
    seen = grown;
  }
  FUZZ_CHECK(once == resumed);
  if (!once) return 0;
  FUZZ_CHECK(*once <= buffer.size());
  FUZZ_CHECK(buffer[*once - 1] == '\n');

  const auto head = parseResponseHead(buffer.substr(0, *once));
  if (!head) {
    FUZZ_CHECK(isPrintableMessage(head.error()));
    return 0;
  }
  FUZZ_CHECK(head->status.code >= 0 && head->status.code <= 999);
  for (const auto& [name, value] : head->fields) {
    FUZZ_CHECK(!name.empty());
    for (const char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != ':');
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      FUZZ_CHECK(u == '\t' || (u >= 0x20 && u != 0x7f));
    }
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.front() != '\t'));
    FUZZ_CHECK(value.empty() || (value.back() != ' ' && value.back() != '\t'));
    FUZZ_CHECK(head->field(name).has_value());
    FUZZ_CHECK(!head->fieldValues(name).empty());
  }
  return 0;
}
