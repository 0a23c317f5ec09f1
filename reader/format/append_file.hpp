// Appending to a file the user named, whole or not at all.
#pragma once
#include <string>
#include <string_view>

// Appends bytes to the regular file at path, creating it (mode 0666 less
// the umask) when it is missing, and syncs it. A symbolic link, directory,
// FIFO, device or socket is refused without being written or waited on. On
// any failure the file is cut back to the length it had (one this call
// made is removed). Returns an empty string, or why it failed ("is a
// directory", the system's reason, ...).
std::string append_to_file(const std::string& path, std::string_view bytes);
