// Loading libarchive with dlopen and finding its functions.
#include "platform/extract/libarchive_api.hpp"

#include <dlfcn.h>

#include <optional>

namespace pc::extract {
namespace {

// Fn is deduced from the member passed, so the pointer takes the type libarchive's own header
// declares. The cast checks nothing: the name must be that member's function.
template <class Fn>
bool find(void* lib, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  return fn != nullptr;
}

// Stops at the first name dlsym does not find, leaving the members after it null, so the table may
// be used only when this returns true.
bool find_all(void* lib, Libarchive& a) {
  return find(lib, "archive_read_new", a.read_new) &&
         find(lib, "archive_read_free", a.read_free) &&
         find(lib, "archive_read_support_filter_all", a.support_filter_all) &&
         find(lib, "archive_read_support_format_zip", a.support_format_zip) &&
         find(lib, "archive_read_support_format_lha", a.support_format_lha) &&
         find(lib, "archive_read_support_format_rar", a.support_format_rar) &&
         find(lib, "archive_read_support_format_rar5", a.support_format_rar5) &&
         find(lib, "archive_read_support_format_7zip", a.support_format_7zip) &&
         find(lib, "archive_read_support_format_tar", a.support_format_tar) &&
         find(lib, "archive_read_open_fd", a.read_open_fd) &&
         find(lib, "archive_read_next_header", a.read_next_header) &&
         find(lib, "archive_read_data_block", a.read_data_block) &&
         find(lib, "archive_errno", a.errno_of) &&
         find(lib, "archive_error_string", a.error_string) &&
         find(lib, "archive_format", a.format) &&
         find(lib, "archive_entry_pathname", a.entry_pathname) &&
         find(lib, "archive_entry_pathname_utf8", a.entry_pathname_utf8) &&
         find(lib, "archive_entry_hardlink", a.entry_hardlink) &&
         find(lib, "archive_entry_filetype", a.entry_filetype) &&
         find(lib, "archive_entry_is_encrypted", a.entry_is_encrypted) &&
         find(lib, "archive_entry_size_is_set", a.entry_size_is_set) &&
         find(lib, "archive_entry_size", a.entry_size) &&
         find(lib, "archive_entry_mtime_is_set", a.entry_mtime_is_set) &&
         find(lib, "archive_entry_mtime", a.entry_mtime) &&
         find(lib, "archive_entry_mtime_nsec", a.entry_mtime_nsec);
}

// Either api is set and error empty, or api is empty and error says why.
struct Loaded {
  std::optional<Libarchive> api;
  std::string error;
};

Loaded load() {
  // RTLD_NOW makes an unresolved symbol fail here, not in the middle of an extraction.
  void* lib = dlopen(QUILLPAK_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {std::nullopt, "cannot load " QUILLPAK_LIBARCHIVE_SONAME};
  Libarchive api{};
  if (!find_all(lib, api)) {
    // Nothing keeps a pointer from the partly filled table, so the library can go. On success the
    // handle stays open, as the returned pointers lead into it.
    dlclose(lib);
    return {std::nullopt, QUILLPAK_LIBARCHIVE_SONAME " lacks a function"};
  }
  return {api, {}};
}

}  // namespace

const Libarchive* libarchive(std::string& error) {
  // Initialised once, even when threads arrive together. A failure is kept as well: later calls
  // report the same error without trying again.
  static const Loaded loaded = load();
  if (!loaded.api) error = loaded.error;
  return loaded.api ? &*loaded.api : nullptr;
}

}  // namespace pc::extract
