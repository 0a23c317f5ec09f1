// The entries of an archive, one by one, through the rules.
#include "platform/extract/extract_entries.hpp"

#include "platform/extract/extract_names.hpp"
#include "platform/extract/extract_progress.hpp"
#include "platform/extract/extract_zip_directory.hpp"

namespace pc::extract {
namespace {

constexpr const char* damaged = "damaged archive";

std::string too_many(std::uint64_t limit) {
  return "packet has too many entries (limit " + std::to_string(limit) + ")";
}

}  // namespace

bool Extraction::keep_going() {
  if (out_.monitor().keep_going()) return true;
  report_.fail(kCancelled);
  return false;
}

bool Extraction::count_entry() {
  if (++count_ > limits_.max_entries) {
    report_.fail(too_many(limits_.max_entries));
    return false;
  }
  out_.monitor().entry_read();
  return true;
}

// A ZIP without a readable directory was cut short.
bool Extraction::check_zip_directory(const std::optional<ZipDirectory>& dir) {
  if (!dir) {
    report_.fail(damaged);
    return false;
  }
  if (dir->entries > limits_.max_entries) {
    report_.fail(too_many(limits_.max_entries));
    return false;
  }
  if (dir->declared_bytes > out_.budget()) {
    report_.fail(out_.too_large_reason());
    return false;
  }
  return true;
}

void Extraction::check_directories() {
  for (const auto& [name, member] : directories_) {
    if (names_.contains(name_key(name))) {
      report_.refuse(member, "directory of the same name as a file");
    }
  }
}

bool Extraction::is_work_file(const std::string& name) const {
  return !options_.work_file.empty() && name_key(name) == name_key(options_.work_file);
}

bool Extraction::entry(const EntryHeader& header, EntryData& data) {
  const std::string member(header.member);
  if (header.directory) {
    std::string name = plain_directory_name(member);
    if (!name.empty()) directories_.emplace_back(std::move(name), member);
    return true;
  }
  CheckedName checked = check_name(member);
  if (!checked.why.empty()) {
    report_.refuse(member, checked.why);
    return true;
  }
  const bool work_file = is_work_file(checked.name);
  if (!work_file) {
    if (const std::string_view why = protected_refusal(checked.name, options_.protected_names);
        !why.empty()) {
      report_.refuse(member, why);
      return true;
    }
  }
  if (!names_.insert(name_key(checked.name)).second) {
    report_.refuse(member, "duplicate name");
    return true;
  }
  if (header.refusal) {
    report_.refuse(member, *header.refusal);
    return true;
  }
  if (header.encrypted) {
    report_.refuse(member, "encrypted entry");
    return true;
  }
  if (!header.whole) {
    report_.damaged(member);
    return true;
  }
  Output::Target target{work_file ? options_.work_file : checked.name, work_file, work_file};
  FallbackEntry accepted{member, std::move(checked.name), std::move(target), header.size};
  if (defer_all_) {
    deferred_.push_back(std::move(accepted));
    return true;
  }
  return write(std::move(accepted), header.mtime, data);
}

bool Extraction::write(FallbackEntry entry, const std::optional<timespec>& mtime,
                       EntryData& data) {
  const Output::Outcome outcome =
      out_.write(entry.target, [&](std::span<char> buf) { return data.read(buf); }, mtime);
  if (outcome.status != Output::Status::source_failed) {
    return report_.record(outcome, entry.target.name, entry.member, out_);
  }
  if (!data.unsupported()) {
    report_.damaged(entry.member);
    return true;
  }
  if (zip_) {
    deferred_.push_back(std::move(entry));
    return true;
  }
  report_.fail("unsupported compression method");
  return false;
}

}  // namespace pc::extract
