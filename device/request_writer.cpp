#include "request_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "getid_version.h"

namespace getid::device {

std::string writeRequest(const OutgoingRequest& request, TargetForm form) {
  const Url& url = request.url;
  const std::string host = url.hostField();
  std::string out;
  out.reserve(256 + request.body.size());
  out.append(request.method).append(" ");
  if (form == TargetForm::Absolute) out.append(url.scheme).append("://").append(host);
  out.append(url.target).append(" HTTP/1.1\r\n");

  auto addField = [&out](std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append("\r\n");
  };
  addField("Host", host);
  addField("User-Agent", kUserAgent);
  if (!request.body.empty()) addField("Content-Length", std::to_string(request.body.size()));

  // By name, in the order given among equal names; sorted as pointers, the fields stay put.
  std::vector<const std::pair<std::string, std::string>*> sorted;
  sorted.reserve(request.fields.size());
  for (const auto& field : request.fields) sorted.push_back(&field);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* field : sorted) addField(field->first, field->second);
  // We can inflate gzip on the way; any other encoding reaches the decoder as sent.
  addField("Accept-Encoding", "gzip");

  out += "\r\n";
  out += request.body;
  return out;
}

}  // namespace getid::device
