// Placeholder until the extractor lands: refuses every archive.
#include "platform/extract.hpp"

namespace pc::extract {

Result packet(const std::string&, const std::string&, const Limits&) {
  Result r;
  r.reason = "extraction is not available";
  return r;
}

void force_fallback(bool) {}

}  // namespace pc::extract
