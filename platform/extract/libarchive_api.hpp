// libarchive, loaded only when an archive our own ZIP reader does not take
// is read (LHA, RAR, 7-Zip, tar, and the rare ZIP compressions): a ZIP
// packet never maps it, nor the libraries it brings.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace pc::extract {

// The functions extraction calls, under their names less "archive_".
struct Libarchive {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_all) support_filter_all;
  decltype(&::archive_read_support_format_zip) support_format_zip;
  decltype(&::archive_read_support_format_lha) support_format_lha;
  decltype(&::archive_read_support_format_rar) support_format_rar;
  decltype(&::archive_read_support_format_rar5) support_format_rar5;
  decltype(&::archive_read_support_format_7zip) support_format_7zip;
  decltype(&::archive_read_support_format_tar) support_format_tar;
  decltype(&::archive_read_open_fd) read_open_fd;
  decltype(&::archive_read_next_header) read_next_header;
  decltype(&::archive_read_data_block) read_data_block;
  decltype(&::archive_errno) errno_of;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_format) format;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_is_encrypted) entry_is_encrypted;
  decltype(&::archive_entry_size_is_set) entry_size_is_set;
  decltype(&::archive_entry_size) entry_size;
  decltype(&::archive_entry_mtime_is_set) entry_mtime_is_set;
  decltype(&::archive_entry_mtime) entry_mtime;
  decltype(&::archive_entry_mtime_nsec) entry_mtime_nsec;
};

// The library, loaded on first use and kept; null when it cannot be loaded,
// error then saying why.
const Libarchive* libarchive(std::string& error);

}  // namespace pc::extract
