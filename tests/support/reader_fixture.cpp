#include "support/reader_fixture.hpp"

#include <unistd.h>

#include "reader/reader_state.hpp"

namespace testing_pc {

void ReaderPcTest::SetUp() {
  PcTest::SetUp();
  reader_reset_state();
}

void ReaderPcTest::TearDown() {
  reader_reset_state();
  PcTest::TearDown();
}

void ReaderTest::SetUp() {
  WnTest::SetUp();
  reader_reset_state();
  init_as_reader();
  old_cwd_ = std::filesystem::current_path();
  char tmpl[] = "/tmp/quillpak-reader-XXXXXX";
  dir_ = mkdtemp(tmpl);
  std::filesystem::current_path(dir_);
}

void ReaderTest::TearDown() {
  std::filesystem::current_path(old_cwd_);
  std::error_code ec;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
  reader_reset_state();
  WnTest::TearDown();
}

std::string ReaderTest::messages(std::string_view description) {
  return packet::message_file(packet::parse_description(description));
}

ReaderTest::FirstMessage ReaderTest::first_message(std::string_view description) {
  write_file("tidepost.msg", messages(description));
  FirstMessage m;
  m.file = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  if (!m.file) {
    ADD_FAILURE() << "tidepost.msg cannot be opened";
    return m;
  }
  EXPECT_EQ(read_header(*m.file, m.header), kHeaderBytes);
  m.body.resize(m.header.body_length);
  EXPECT_EQ(m.file->read(m.body), static_cast<long>(m.body.size()));
  return m;
}

std::string header_title() {
  std::string t = text_at(2, 2, 76);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

}  // namespace testing_pc
