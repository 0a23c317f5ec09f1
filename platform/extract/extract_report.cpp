// The account of one extraction and the Result made from it.
#include "platform/extract/extract_report.hpp"

#include "platform/extract/extract_names.hpp"

namespace pc::extract {

void Report::refuse(std::string_view entry_name, std::string_view why) {
  result_.refused.push_back(refusal(entry_name, why));
}

void Report::damaged(std::string_view entry_name) {
  refuse(entry_name, "damaged");
  any_damaged_ = true;
}

void Report::work_file_damaged(std::uint64_t length) {
  result_.work_file_damaged = true;
  result_.work_file_damage = "failed its check, " + std::to_string(length) +
                             (length == 1 ? " byte kept" : " bytes kept");
}

void Report::fail(std::string reason) {
  if (fatal_.empty()) fatal_ = std::move(reason);
}

bool Report::record(const Output::Outcome& outcome, const std::string& name,
                    std::string_view entry_name, const Output& out) {
  using Status = Output::Status;
  switch (outcome.status) {
    case Status::written:
      written(name);
      return true;
    case Status::damaged_kept:
      written(name);
      work_file_damaged(outcome.length);
      return true;
    case Status::exists:
    case Status::in_the_way:
    case Status::is_packet:
      refuse(entry_name, Output::refusal_for(outcome.status));
      return true;
    case Status::too_large:
      fail(out.too_large_reason());
      return false;
    case Status::cancelled:
      fail(kCancelled);
      return false;
    case Status::failed:
      fail(outcome.error);
      return false;
    case Status::source_failed:
      return false;
  }
  return false;
}

Result Report::result() && {
  Result r = std::move(result_);
  if (!fatal_.empty()) {
    r.reason = std::move(fatal_);
    r.files.clear();
    r.work_file_damaged = false;
    r.work_file_damage.clear();
  } else if (r.files.empty()) {
    r.reason = any_damaged_         ? "damaged archive"
               : r.refused.empty() ? "packet holds no files"
                                   : "entry refused: " + r.refused.front();
  }
  r.ok = r.reason.empty();
  return r;
}

}  // namespace pc::extract
