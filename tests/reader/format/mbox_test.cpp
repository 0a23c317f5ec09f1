// The mbox writer: dates, addresses, header values, the exact bytes of a
// message, and a real mbox reader reading an export back.
#include "reader/format/mbox.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/format_fixture.hpp"
#include "support/python.hpp"

namespace fs = std::filesystem;

using namespace testing_format;

namespace {

bool same(const mail_date& a, const mail_date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

struct DateLine {
  const char* text;
  mail_date date;
};

TEST(DateLine, ParsesTheBoardsForms) {
  const std::vector<DateLine> cases = {
      {"12/31/91 09:00", {1991, 12, 31, 9, 0, 0}},
      {"1/2/92 7:05:09", {1992, 1, 2, 7, 5, 9}},
      {"02/29/00", {2000, 2, 29, 0, 0, 0}},
      {"12/31/1991 23:59:59", {1991, 12, 31, 23, 59, 59}},
      {"  12/31/91   09:00 ", {1991, 12, 31, 9, 0, 0}},
      {"01/01/68 00:00", {2068, 1, 1, 0, 0, 0}},
      {"01/01/69 00:00", {1969, 1, 1, 0, 0, 0}},
  };
  for (const DateLine& c : cases) {
    const auto got = parse_date_line(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_TRUE(same(*got, c.date)) << c.text;
  }
}

TEST(DateLine, RefusesAnythingElse) {
  for (const char* text : {"02/29/01", "13/01/91", "00/10/91", "12/32/91", "12/31/91 24:00",
                           "12/31/91 09:60", "12/31/91 9:0", "12/31/91 09:00:", "12/31/991",
                           "12/31/19911", "12-31-91", "", "  ", "yesterday", "12/31/91 09:00 PM",
                           "12/31/9109:00", "12/31/91x", "123/1/91", "12/31/1899",
                           "12/31/91 -9:00"}) {
    EXPECT_FALSE(parse_date_line(text)) << text;
  }
}

struct Written {
  mail_date date;
  const char* rfc2822;
  const char* asctime;
};

TEST(MailDate, WrittenForms) {
  const std::vector<Written> cases = {
      {{1991, 12, 31, 9, 0, 0}, "Tue, 31 Dec 1991 09:00:00 -0000", "Tue Dec 31 09:00:00 1991"},
      {{2000, 2, 29, 23, 59, 59}, "Tue, 29 Feb 2000 23:59:59 -0000", "Tue Feb 29 23:59:59 2000"},
      {{1992, 1, 3, 7, 5, 9}, "Fri, 03 Jan 1992 07:05:09 -0000", "Fri Jan  3 07:05:09 1992"},
      {{2068, 1, 1, 0, 0, 0}, "Sun, 01 Jan 2068 00:00:00 -0000", "Sun Jan  1 00:00:00 2068"},
      {{1991, 2, 30, 0, 0, 0}, "Thu, 01 Jan 1970 00:00:00 -0000", "Thu Jan  1 00:00:00 1970"},
      {{0, 0, 0, 0, 0, 0}, "Thu, 01 Jan 1970 00:00:00 -0000", "Thu Jan  1 00:00:00 1970"},
  };
  for (const Written& c : cases) {
    EXPECT_EQ(rfc2822_date(c.date), c.rfc2822);
    EXPECT_EQ(asctime_date(c.date), c.asctime);
  }
}

TEST(SenderAddress, LettersAndDots) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"The Sysop", "the.sysop@kelp.invalid"},
      {"  Marge  Inlet ", "marge.inlet@kelp.invalid"},
      {"José Müller", "jose.muller@kelp.invalid"},
      {"Œdipus Rex", "oedipus.rex@kelp.invalid"},
      {"R2-D2 <droid@x>", "r2.d2.droid.x@kelp.invalid"},
      {"中文 Li", "li@kelp.invalid"},
      {"***", "unknown@kelp.invalid"},
      {"", "unknown@kelp.invalid"},
      {"caf\xC3", "caf@kelp.invalid"},  // not UTF-8: the stray byte is a gap
      {std::string(70, 'a') + " b", std::string(64, 'a') + "@kelp.invalid"},
      {std::string(63, 'a') + " b", std::string(63, 'a') + "@kelp.invalid"},  // no dot at the end
      {std::string(63, 'a') + "\u00C6b", std::string(64, 'a') + "@kelp.invalid"},  // "ae" cut
  };
  for (const auto& [name, address] : cases) EXPECT_EQ(sender_address(name), address) << name;
}

TEST(HeaderValue, PlainOrEncodedWords) {
  EXPECT_EQ(header_value("Hello, world"), "Hello, world");
  EXPECT_EQ(header_value(""), "");
  EXPECT_EQ(header_value("Café"), "=?utf-8?B?Q2Fmw6k=?=");
  EXPECT_EQ(header_value("=?x?="), "=?utf-8?B?PT94Pz0=?=");  // would read as a word
  EXPECT_EQ(header_value("tab\there"), "=?utf-8?B?dGFiCWhlcmU=?=");
  // Long text: words on continuation lines, none longer than a header line
  // should be, none cutting a character in two (33 bytes: 16 é and one a).
  const std::string long_text = "a" + [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "é";
    return s;
  }();
  const std::string v = header_value(long_text);
  EXPECT_EQ(v.substr(0, v.find('\n')), "=?utf-8?B?YcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOp?=");
  std::size_t words = 0;
  for (std::size_t at = 0; at != std::string::npos; ++words) {
    const std::size_t nl = v.find('\n', at);
    const std::string line = v.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    EXPECT_LE(line.size(), 60u) << line;
    at = nl == std::string::npos ? nl : nl + 1;
  }
  EXPECT_EQ(words, 3u);  // 81 bytes: 33 + 32 + 16
}

const mail_date kPacketDate = {1992, 1, 3, 7, 5, 9};

TEST(MboxMessage, ExactBytes) {
  const message_text m{"Main Board", "Welcome", "The Sysop", "12/31/91 09:00",
                       "Hello\nFrom the sysop\n>From a quote\nFromage\n"};
  EXPECT_EQ(mbox_message(m, kPacketDate),
            "From the.sysop@kelp.invalid Tue Dec 31 09:00:00 1991\n"
            "From: The Sysop <the.sysop@kelp.invalid>\n"
            "Subject: Welcome\n"
            "Date: Tue, 31 Dec 1991 09:00:00 -0000\n"
            "X-Original-Date: 12/31/91 09:00\n"
            "X-Sub: Main Board\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n"
            "Hello\n"
            ">From the sysop\n"
            ">>From a quote\n"
            "Fromage\n"
            "\n");
}

TEST(MboxMessage, ExactBytesNotAsciiAndNoDate) {
  const message_text m{"Café Talk", "Über alles", "José Müller", "yesterday", "x"};
  EXPECT_EQ(mbox_message(m, kPacketDate),
            "From jose.muller@kelp.invalid Fri Jan  3 07:05:09 1992\n"
            "From: =?utf-8?B?Sm9zw6kgTcO8bGxlcg==?= <jose.muller@kelp.invalid>\n"
            "Subject: =?utf-8?B?w5xiZXIgYWxsZXM=?=\n"
            "Date: Fri, 03 Jan 1992 07:05:09 -0000\n"
            "X-Original-Date: yesterday\n"
            "X-Sub: =?utf-8?B?Q2Fmw6kgVGFsaw==?=\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n"
            "x\n"
            "\n");
}

// Only a line that begins with '>'s and "From " gets one more '>'.
TEST(MboxMessage, FromLinesQuoted) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"From x", ">From x\n"},
      {"a From b\nFrom", "a From b\nFrom\n"},
      {"a>From b\n>From\n", "a>From b\n>From\n"},
      {"\n>>From \n", "\n>>>From \n"},
      {"From From \n>From From \nx", ">From From \n>>From From \nx\n"},
      {">a\n>From x", ">a\n>>From x\n"},
      {"", ""},
  };
  for (const auto& [text, quoted] : cases) {
    const std::string msg = mbox_message({"S", "T", "A", "", text}, kPacketDate);
    const std::size_t at = msg.find("\n\n") + 2;
    EXPECT_EQ(msg.substr(at), quoted + "\n") << text;
  }
}

TEST(MboxWriter, OneMessageAfterAnotherAsEachAlone) {
  const std::vector<message_text> ms = {
      {"Café Talk", "Über alles", "José Müller", "yesterday", "x"},
      {"S", "T", "", "12/31/91 09:00", "From here\n"},
      {"Main Board", "Welcome", "The Sysop", "1/2/92 7:05:09", ""},
  };
  MboxWriter writer(kPacketDate);
  std::string all, each;
  for (const message_text& m : ms) {
    writer.append(all, m);
    each += mbox_message(m, kPacketDate);
  }
  EXPECT_EQ(all, each);
}

TEST(MboxMessage, SenderForms) {
  auto from_header = [](const std::string& sender) {
    const std::string msg = mbox_message({"S", "T", sender, "", ""}, kPacketDate);
    const std::size_t at = msg.find("\nFrom: ") + 7;
    return msg.substr(at, msg.find('\n', at) - at);
  };
  EXPECT_EQ(from_header("  Old Salt "), "Old Salt <old.salt@kelp.invalid>");
  EXPECT_EQ(from_header("Smith, J. \"Bo\""), "\"Smith, J. \\\"Bo\\\"\" <smith.j.bo@kelp.invalid>");
  EXPECT_EQ(from_header(""), "unknown@kelp.invalid");
}

// A sender, title, date line or sub of any length: no header line over the
// 998 characters mail allows, and the long value comes back from its words.
TEST(MboxMessage, LongPlainValuesStayWithinTheLineLimit) {
  const std::string atoms(1500, 'a');
  const std::string quoted = std::string(600, '"') + " J. " + std::string(600, 'b');
  const message_text cases[] = {
      {"S", "T", atoms, "", ""}, {"S", "T", quoted, "", ""},
      {"S", atoms, "A", "", ""}, {"S", "T", "A", atoms, ""}, {atoms, "T", "A", "", ""}};
  for (const message_text& m : cases) {
    const std::string msg = mbox_message(m, kPacketDate);
    for (std::size_t at = 0, nl; (nl = msg.find('\n', at)) != std::string::npos; at = nl + 1) {
      EXPECT_LE(nl - at, 998u) << msg.substr(at, 40);
    }
  }
  // The words of the value, decoded and joined, are the text.
  const std::string v = header_value(atoms);
  std::string decoded;
  for (std::size_t at = 0; (at = v.find("=?utf-8?B?", at)) != std::string::npos;) {
    at += 10;
    const std::size_t end = v.find("?=", at);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = at; i < end && v[i] != '='; ++i) {
      const std::size_t six =
          std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(v[i]);
      bits = bits << 6 | static_cast<std::uint32_t>(six);
      if ((count += 6) >= 8) decoded += static_cast<char>(bits >> (count -= 8));
    }
    at = end;
  }
  EXPECT_EQ(decoded, atoms);
  EXPECT_EQ(header_value(std::string(800, 'c')), std::string(800, 'c'));  // still fits as it is
}

TEST(MboxMessage, EmptyTextAndTheEpochForABadPacketDate) {
  const std::string msg = mbox_message({"S", "T", "A", "", ""}, {0, 0, 0, 0, 0, 0});
  EXPECT_NE(msg.find("\nDate: Thu, 01 Jan 1970 00:00:00 -0000\n"), std::string::npos) << msg;
  EXPECT_TRUE(msg.ends_with("Content-Transfer-Encoding: 8bit\n\n\n")) << msg;
}

// A scratch directory, removed with what is in it.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/quillpak-mbox-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What Python's mailbox module reads from an mbox file, one line a field.
std::string python_reads(const fs::path& mbox) {
  constexpr const char* kScript = R"(import email.header, email.utils, mailbox, sys
def text(v):
    return str(email.header.make_header(email.header.decode_header(v)))
box = mailbox.mbox(sys.argv[1], create=False)
messages = list(box)
print(len(messages))
for m in messages:
    print('From_:', m.get_from())
    print('From:', text(m['From']))
    print('Subject:', text(m['Subject']))
    print('Date:', email.utils.parsedate_to_datetime(m['Date']).strftime('%Y-%m-%d %H:%M:%S'))
    print('X-Original-Date:', text(m['X-Original-Date']))
    print('X-Sub:', text(m['X-Sub']))
    print('Charset:', m.get_content_charset())
    print('Body:', repr(m.get_payload(decode=True).decode('utf-8')))
)";
  return testing_pc::run_python(mbox.parent_path() / "read.py", kScript, {mbox.string()});
}

TEST(MboxExport, PythonsMailboxReadsItBack) {
  if (!testing_pc::python_has("mailbox")) GTEST_SKIP() << "python3 is not here";
  const std::string body1 =
      "The Sysop\r\n12/31/91 09:00\r\nWelcome, caller!\r\n\x03" "5Colour\x03" "0 \xC9\xCD\xBB\r\n";
  const std::string body2 =
      "Marge Inlet\r\n01/02/92 18:30\r\nFrom the library:\r\n>From here\r\nbye";
  std::string wide_title(81, '\xCD');
  const std::string body3 = "J\x94rg\r\nsoon\r\nText";
  std::vector<message_text> ms = {
      message_text_of(header_of("Main Board", "Welcome to the \x03" "1BBS"), span_of(body1), true),
      message_text_of(header_of("Main Board", "Meeting"), span_of(body2), true),
      message_text_of(header_of("Caf\x82", wide_title.c_str()), span_of(body3), true),
  };
  ScratchDir dir;
  const fs::path mbox = dir.path() / "export.mbox";
  std::string bytes;
  MboxWriter writer(kPacketDate);
  for (const message_text& m : ms) writer.append(bytes, m);
  std::ofstream(mbox, std::ios::binary) << bytes;

  std::string wide_utf8;
  for (int i = 0; i < 81; ++i) wide_utf8 += "═";
  EXPECT_EQ(python_reads(mbox),
            "3\n"
            "From_: the.sysop@kelp.invalid Tue Dec 31 09:00:00 1991\n"
            "From: The Sysop <the.sysop@kelp.invalid>\n"
            "Subject: Welcome to the BBS\n"
            "Date: 1991-12-31 09:00:00\n"
            "X-Original-Date: 12/31/91 09:00\n"
            "X-Sub: Main Board\n"
            "Charset: utf-8\n"
            "Body: 'Welcome, caller!\\nColour ╔═╗\\n'\n"
            "From_: marge.inlet@kelp.invalid Thu Jan  2 18:30:00 1992\n"
            "From: Marge Inlet <marge.inlet@kelp.invalid>\n"
            "Subject: Meeting\n"
            "Date: 1992-01-02 18:30:00\n"
            "X-Original-Date: 01/02/92 18:30\n"
            "X-Sub: Main Board\n"
            "Charset: utf-8\n"
            "Body: '>From the library:\\n>>From here\\nbye\\n'\n"
            "From_: jorg@kelp.invalid Fri Jan  3 07:05:09 1992\n"
            "From: Jörg <jorg@kelp.invalid>\n"
            "Subject: " + wide_utf8 + "\n"
            "Date: 1992-01-03 07:05:09\n"
            "X-Original-Date: soon\n"
            "X-Sub: Café\n"
            "Charset: utf-8\n"
            "Body: 'Text\\n'\n");
  // Every header line, folded ones too, fits in 78 characters.
  for (const message_text& m : ms) {
    const std::string one = mbox_message(m, kPacketDate);
    const std::string head = one.substr(0, one.find("\n\n"));
    for (std::size_t at = 0; at < head.size();) {
      const std::size_t nl = std::min(head.find('\n', at), head.size());
      EXPECT_LE(nl - at, 78u) << head.substr(at, nl - at);
      at = nl + 1;
    }
  }
}

}  // namespace
