// Message files and packets from descriptions.
#include "tools/packet/packet_builder.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <map>
#include <stdexcept>

#include "reader/format/msg_header.hpp"

namespace packet {
namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void copy_field(char* dst, const std::string& text, std::size_t field) {
  std::memset(dst, 0, field + 1);
  std::memcpy(dst, text.data(), std::min(text.size(), field));
}

}  // namespace

std::string unescape(std::string_view t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 >= t.size()) {
      out += t[i];
      continue;
    }
    const char c = t[++i];
    if (c == 'e') {
      out += '\x1b';
    } else if (c == 'm') {
      out += '\x02';
    } else if (c == 'c' && i + 1 < t.size()) {
      out += '\x03';
      out += t[++i];
    } else if (c == 'x' && i + 2 < t.size() && hex(t[i + 1]) >= 0 && hex(t[i + 2]) >= 0) {
      out += static_cast<char>(hex(t[i + 1]) * 16 + hex(t[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<Message> parse_description(std::string_view text) {
  std::vector<Message> out;
  std::string sub = "General";
  bool personal = false;
  std::optional<Message> cur;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error("line " + std::to_string(line_no) + ": " + why);
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (starts(line, "|")) {
      if (!cur) fail("body line outside a message");
      cur->lines.push_back(unescape(line.substr(1)));
      continue;
    }
    const std::string_view t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto value = [&](std::string_view key) { return unescape(trim(t.substr(key.size()))); };
    auto begin = [&] {
      if (!cur) {
        cur = Message{};
        cur->sub = sub;
        cur->personal = personal;
      }
    };
    if (starts(t, "sub ")) {
      sub = unescape(trim(t.substr(4)));
      personal = false;
    } else if (t == "personal") {
      personal = true;
    } else if (starts(t, "title:")) {
      begin();
      cur->title = value("title:");
    } else if (starts(t, "from:")) {
      begin();
      cur->from = value("from:");
    } else if (starts(t, "date:")) {
      begin();
      cur->date = value("date:");
    } else if (starts(t, "number:")) {
      begin();
      cur->number = static_cast<std::uint16_t>(std::stoul(value("number:")));
    } else if (starts(t, "count:")) {
      begin();
      cur->count = static_cast<std::uint16_t>(std::stoul(value("count:")));
    } else if (starts(t, "raw:")) {
      begin();
      cur->raw_body = value("raw:");
    } else if (t == "end") {
      if (!cur) fail("end without a message");
      out.push_back(std::move(*cur));
      cur.reset();
    } else {
      fail("unknown line: " + std::string(t));
    }
  }
  if (cur) fail("message without end");
  return out;
}

std::string body_of(const Message& m) {
  if (m.raw_body) return *m.raw_body;
  std::string b = m.from + "\r\n" + m.date + "\r\n";
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    b += m.lines[i];
    if (i + 1 < m.lines.size()) b += "\r\n";
  }
  return b;
}

std::string message_file(const std::vector<Message>& messages) {
  // Counts per run of one sub, as the board writes them.
  std::vector<std::uint16_t> counts(messages.size());
  for (std::size_t i = 0; i < messages.size();) {
    std::size_t j = i;
    while (j < messages.size() && messages[j].sub == messages[i].sub) ++j;
    for (std::size_t k = i; k < j; ++k) counts[k] = static_cast<std::uint16_t>(j - i);
    i = j;
  }
  std::string out;
  std::uint16_t running = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const Message& m = messages[i];
    running = (i > 0 && messages[i - 1].sub == m.sub) ? running + 1 : 1;
    const std::string body = body_of(m);
    msg_header h{};
    copy_field(h.title, m.title, kTitleField);
    copy_field(h.sub_name, m.sub, kSubNameField);
    h.body_length = static_cast<std::uint32_t>(body.size());
    h.msg_number = m.number.value_or(running);
    h.msg_count = m.personal ? 0 : m.count.value_or(counts[i]);
    const auto bytes = encode_header(h);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    out += body;
  }
  return out;
}

std::vector<Message> generated(int subs, int per_sub, int body_lines) {
  std::vector<Message> out;
  out.reserve(static_cast<std::size_t>(subs) * per_sub);
  for (int s = 1; s <= subs; ++s) {
    for (int n = 1; n <= per_sub; ++n) {
      Message m;
      m.sub = "Conference " + std::to_string(s);
      m.title = "Message " + std::to_string(n) + " of conference " + std::to_string(s);
      m.from = "Caller " + std::to_string((s * 31 + n) % 997);
      m.date = "12/31/91 09:00";
      for (int l = 1; l <= body_lines; ++l) {
        m.lines.push_back("Line " + std::to_string(l) + " of message " + std::to_string(n) +
                          " in conference " + std::to_string(s) + ".");
      }
      out.push_back(std::move(m));
    }
  }
  return out;
}

bool write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& members) {
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const auto& [name, data] : members) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_entry_set_mtime(e, 694224000, 0);
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
    archive_entry_free(e);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace packet
