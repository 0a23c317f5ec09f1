// The account of one extraction as it goes: files written, entries refused
// or damaged, the error that stopped it; and the Result made from it.
#pragma once
#include <string>
#include <string_view>

#include "platform/extract/extract.hpp"
#include "platform/extract/extract_output.hpp"

namespace pc::extract {

class Report {
 public:
  void written(std::string name) { result_.files.push_back(std::move(name)); }
  void refuse(std::string_view entry_name, std::string_view why);
  // An entry whose data failed; nothing of it is left.
  void damaged(std::string_view entry_name);
  // The work file failed; length bytes of it are kept.
  void work_file_damaged(std::uint64_t length);
  // The extraction cannot go on; the first reason given is the one kept.
  void fail(std::string reason);
  bool failed() const { return !fatal_.empty(); }

  // Records what writing name (entry entry_name) came to, for every status but
  // source_failed, which only the caller can explain. False when the
  // extraction must stop.
  bool record(const Output::Outcome& outcome, const std::string& name,
              std::string_view entry_name, const Output& out);

  // ok when a file was written and nothing stopped the extraction; when
  // something did, the files were taken back and none is listed.
  Result result() &&;

 private:
  Result result_;
  std::string fatal_;
  bool any_damaged_ = false;
};

}  // namespace pc::extract
