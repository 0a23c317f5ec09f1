// Messages as an mbox file (the mboxrd form) that mail programs read.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reader/format/plain_text.hpp"

// A date and time of day as the board's date line or a file stamp gives
// it; the time zone is not known.
struct mail_date {
  int year, month, day, hour, minute, second;
};

// True for a real calendar date from 1900 to 9999 and a time 00:00:00 to
// 23:59:59.
bool valid_date(const mail_date& d);

// The date of a date line: "MM/DD/YY" or "MM/DD/YYYY" (one or two digits
// for month and day), then optionally blanks and "HH:MM" or "HH:MM:SS"
// (one or two digits for the hour); blanks around it. A two-digit year is
// 1969-1999 from 69, else 2000-2068. Nothing when the text is anything else
// or the date is not a valid_date.
std::optional<mail_date> parse_date_line(std::string_view text);

// "Tue, 31 Dec 1991 09:00:00 -0000": -0000 says the zone is not known. A
// date that is not a valid_date is written as the epoch (1 Jan 1970).
std::string rfc2822_date(const mail_date& d);
// "Tue Dec 31 09:00:00 1991", as asctime writes it (day padded with a
// blank); the epoch for a date that is not a valid_date.
std::string asctime_date(const mail_date& d);

// The address made for a sender: its letters and digits in lower case
// (accented Latin letters as their base letters), every other run of
// characters one dot, at most 64 characters, then "@kelp.invalid" (a
// domain that cannot exist); "unknown@kelp.invalid" when nothing is left.
std::string sender_address(std::string_view sender_utf8);

// A header's value: the text itself when it is printable ASCII without
// "=?" and short enough for a header line, else RFC 2047 encoded words
// (UTF-8, base64) folded onto continuation lines.
std::string header_value(std::string_view utf8);

// One message in mboxrd form, from texts in UTF-8 (message_text_of with
// utf8): the From_ line ("From ADDRESS ASCTIME-DATE"), From: "NAME
// <ADDRESS>", Subject: the title, Date: the date line's date when it
// parses, else packet_date (the epoch when that is not a valid_date either),
// X-Original-Date: the date line as it was, X-Sub: the sub, MIME-Version,
// Content-Type text/plain; charset=utf-8, Content-Transfer-Encoding 8bit, a
// blank line, the text with every line that begins with ">*From " given one
// more ">" and ending in an LF, and a blank line. LF line ends throughout.
std::string mbox_message(const message_text& m, const mail_date& packet_date);

// Messages as mbox_message writes them, each after what out holds; the
// writer keeps its room from one message to the next.
class MboxWriter {
 public:
  explicit MboxWriter(const mail_date& packet_date) : packet_date_(packet_date) {}
  void append(std::string& out, const message_text& m);

 private:
  mail_date packet_date_;
  std::string address_;
};

