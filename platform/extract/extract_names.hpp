// The name rules of packet extraction: which entry names may become a file in
// the destination, and how an entry is named in a notice.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace pc::extract {

// An entry name checked against the rules. Only plain names are accepted:
// after a leading "./" is dropped, a name with a directory part ('/' or '\\'),
// a ".." component, a leading '/', a control character, no characters at all
// or more than 255 bytes is refused. why is empty when name is accepted.
struct CheckedName {
  std::string name;     // the file name to write (when accepted)
  std::string_view why; // the refusal, for the notice
};
CheckedName check_name(std::string_view entry_name);

// A directory entry's name as a plain name ("tidepost.msg/" -> "tidepost.msg"),
// or empty when it is not one.
std::string plain_directory_name(std::string_view entry_name);

// The key under which two names count as the same: DOS names ignore case.
std::string name_key(std::string_view name);

// Whether name matches a DOS wild card pattern, without regard to case: '*'
// any run of characters, '?' any one character, or none where the name ends
// or a dot follows ("message.???" matches "message.1" and "message.001").
bool dos_match(std::string_view pattern, std::string_view name);

// Why a plain name is not written whatever the archive says, or empty: a
// name beginning with a dot (hidden files, ours among them), or one matching
// a protected pattern.
std::string_view protected_refusal(std::string_view name, std::span<const std::string> patterns);

// An entry name as it may appear in a notice: control characters shown as '?',
// long names shortened.
std::string shown_name(std::string_view entry_name);

// A refused entry as listed in the result: "../x (path outside the directory)".
std::string refusal(std::string_view entry_name, std::string_view why);

}  // namespace pc::extract
