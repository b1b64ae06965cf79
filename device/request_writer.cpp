#include "request_writer.h"

#include <algorithm>

#include "getid_version.h"

namespace getid::device {

std::string writeRequest(const OutgoingRequest& request, TargetForm form) {
  const Url& url = request.url;
  std::string out = request.method + ' ';
  if (form == TargetForm::Absolute) out += url.scheme + "://" + url.hostField();
  out += url.target + " HTTP/1.1\r\n";

  auto addField = [&out](std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append("\r\n");
  };
  addField("Host", url.hostField());
  addField("User-Agent", kUserAgent);
  if (!request.body.empty()) addField("Content-Length", std::to_string(request.body.size()));

  auto sorted = request.fields;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : sorted) addField(name, value);
  // We can inflate gzip on the way; any other encoding reaches the decoder as sent.
  addField("Accept-Encoding", "gzip");

  out += "\r\n";
  out += request.body;
  return out;
}

}  // namespace getid::device
