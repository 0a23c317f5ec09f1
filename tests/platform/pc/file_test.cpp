// Replacing a whole file: contents, the mode a file keeps or gets, the DOS
// separator, and no temporary file left behind; rewriting in place where no
// new file can be made; regular files only.
#include "platform/pc/file.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ReplaceFile, ContentsAndMode) {
  struct Case {
    const char* what;
    const char* old;     // nullptr: no file before
    mode_t old_mode;
    mode_t umask;
    mode_t mode;         // what the file has afterwards
  };
  const Case cases[] = {
      {"a new file as the umask allows", nullptr, 0, 022, 0644},
      {"a new file under a strict umask", nullptr, 0, 077, 0600},
      {"an old file keeps its mode", "old bytes", 0640, 077, 0640},
      {"an old file keeps its mode whatever the umask", "old", 0604, 022, 0604},
  };
  const testing_pc::ScratchDir dir{"qp-replace"};
  fs::create_directories(dir / "sub");
  for (const Case& c : cases) {
    const fs::path file = dir / "sub" / "quillpak.cfg";
    fs::remove(file);
    if (c.old) {
      testing_pc::write_file(file, c.old);
      ::chmod(file.c_str(), c.old_mode);
    }
    const mode_t saved = ::umask(c.umask);
    // The DOS separator names the same file.
    const std::string dos_path = dir.path().string() + "/sub\\quillpak.cfg";
    const bool ok = pc::replace_file(dos_path, bytes_of("new\r\n"));
    ::umask(saved);
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(testing_pc::read_file(file), "new\r\n") << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1)
        << c.what << ": no temporary file left";
  }
}

// The file's mode bits.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Writes past limit bytes of any file fail (EFBIG) while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved_;
    tiny.rlim_cur = limit;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
  bool ok_ = false;
};

TEST(RewriteFile, InPlaceKeepsTheFileItsModeAndItsLink) {
  struct Case {
    const char* what;
    std::string old, now;
  } cases[] = {
      {"longer", "short\r\n", "a longer text\r\nY\r\n"},
      {"shorter: the rest is cut", "a longer old text\r\nN\r\nvi %1\r\n", "new\r\n"},
      {"as long", "12345", "abcde"},
      {"empty", "old", ""},
  };
  const testing_pc::ScratchDir dir{"qp-rewrite"};
  const fs::path file = dir / "quillpak.cfg";
  const fs::path link = dir / "link.cfg";
  fs::create_symlink(file, link);
  for (const Case& c : cases) {
    testing_pc::write_file(file, c.old);
    ::chmod(file.c_str(), 0604);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(pc::rewrite_file(link.string(), bytes_of(c.now))) << c.what;
    EXPECT_EQ(testing_pc::read_file(file), c.now) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": the same file";
    EXPECT_EQ(after.st_mode & 07777, 0604u) << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(RewriteFile, AFailedWritePutsTheOldBytesBack) {
  const testing_pc::ScratchDir dir{"qp-rewrite"};
  const fs::path file = dir / "quillpak.cfg";
  const std::string old = "C:\\OLD\\\r\nY\r\nold %1\r\n";  // 21 bytes
  testing_pc::write_file(file, old);
  bool wrote = true;
  int why = 0;
  {
    // The new text runs past the limit; the old one fits below it.
    const FileSizeLimit limit(30);
    ASSERT_TRUE(limit.ok());
    wrote = pc::rewrite_file(file.string(), bytes_of(std::string(60, 'n')));
    why = errno;
  }
  EXPECT_FALSE(wrote);
  EXPECT_EQ(why, EFBIG);
  EXPECT_EQ(testing_pc::read_file(file), old);
  EXPECT_FALSE(pc::rewrite_file((dir / "missing").string(), bytes_of("x")));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists(dir / "missing")) << "only an existing file is rewritten";
}

// Runs body in a child that may not write dir (a user other than root when
// we are root, since root may write any directory); true when it exits 0.
bool as_a_user_who_may_not_write(const fs::path& dir, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    } else {
      ::chmod(dir.c_str(), 0555);
    }
    if (::access(dir.c_str(), W_OK) == 0) _exit(4);  // the case is not what it should be
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  ::chmod(dir.c_str(), 0755);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReplaceFile, AFileInADirectoryThatRefusesNewFilesIsRewrittenInPlace) {
  const testing_pc::ScratchDir scratch{"qp-replace"};
  // Reachable by the other user: a directory of ours it may only read, the
  // file in it that it may write, and a link to it from a directory that it
  // may write.
  ::chmod(scratch.path().c_str(), 0755);
  const fs::path ro = scratch / "ro", rw = scratch / "rw";
  fs::create_directory(ro);
  fs::create_directory(rw);
  ::chmod(ro.c_str(), 0755);
  ::chmod(rw.c_str(), 0777);
  const fs::path file = ro / "quillpak.cfg", link = rw / "link.cfg";
  testing_pc::write_file(file, "old text\r\n");
  ::chmod(file.c_str(), 0666);
  fs::create_symlink(file, link);

  EXPECT_TRUE(as_a_user_who_may_not_write(ro, [&] {
    return pc::replace_file(file.string(), bytes_of("new\r\n")) &&
           testing_pc::read_file(file) == "new\r\n" &&
           pc::replace_file(link.string(), bytes_of("through the link\r\n")) &&
           testing_pc::read_file(file) == "through the link\r\n";
  }));
  EXPECT_EQ(testing_pc::read_file(file), "through the link\r\n");
  EXPECT_EQ(mode_of(file), 0666u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1);

  // A write that fails there leaves the old text; a new file cannot be made.
  EXPECT_TRUE(as_a_user_who_may_not_write(ro, [&] {
    bool wrote = true;
    {
      const FileSizeLimit limit(25);
      wrote = pc::replace_file(file.string(), bytes_of(std::string(40, 'n')));
    }
    return !wrote && errno == EFBIG && testing_pc::read_file(file) == "through the link\r\n" &&
           !pc::replace_file((ro / "new.cfg").string(), bytes_of("x")) && errno == EACCES;
  }));
  EXPECT_EQ(testing_pc::read_file(file), "through the link\r\n");
  EXPECT_FALSE(fs::exists(ro / "new.cfg"));
}

TEST(ReplaceFile, OnlyARegularFile) {
  const testing_pc::ScratchDir dir{"qp-replace"};
  const fs::path fifo = dir / "fifo.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir / "link.cfg";
  fs::create_symlink(fifo, link);
  for (const fs::path& p : {fifo, link}) {
    EXPECT_FALSE(pc::replace_file(p.string(), bytes_of("x"))) << p;
    EXPECT_EQ(errno, ENXIO) << p;
    EXPECT_FALSE(pc::rewrite_file(p.string(), bytes_of("x"))) << p;
    EXPECT_EQ(errno, ENXIO) << p;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(link));
  fs::create_directory(dir / "d");
  EXPECT_FALSE(pc::replace_file((dir / "d").string(), bytes_of("x")));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(OpenRegular, AFifoOrADirectoryIsRefusedAtOnce) {
  const testing_pc::ScratchDir dir{"qp-open"};
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path file = dir / "file";
  testing_pc::write_file(file, "bytes");
  ::alarm(20);  // an open or read that waits ends the test rather than hanging it
  struct Case {
    fs::path path;
    pc::File::Mode mode;
    int error;  // 0: opened
  } cases[] = {
      {fifo, pc::File::Mode::Read, ENXIO},      {fifo, pc::File::Mode::ReadWrite, ENXIO},
      {fifo, pc::File::Mode::Create, ENXIO},    {fifo, pc::File::Mode::Append, ENXIO},
      {dir.path(), pc::File::Mode::Read, EISDIR}, {file, pc::File::Mode::Read, 0},
      {file, pc::File::Mode::ReadWrite, 0},     {dir / "missing", pc::File::Mode::Read, ENOENT},
  };
  for (const Case& c : cases) {
    errno = 0;
    const std::optional<pc::File> f = pc::File::open_regular(c.path.string(), c.mode);
    EXPECT_EQ(f.has_value(), c.error == 0) << c.path;
    if (c.error) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
  }
  std::optional<pc::File> f = pc::File::open_regular(file.string(), pc::File::Mode::Read);
  ASSERT_TRUE(f);
  std::uint8_t buf[8];
  EXPECT_EQ(f->read(buf), 5) << "reads as a file opened the plain way";
  ::alarm(0);
  f = pc::File::open_regular(file.string(), pc::File::Mode::Create);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->length(), 0) << "Create empties a regular file";
}

}  // namespace

// tell() answers from the handle's own count: after every kind of step it
// must agree with the descriptor's real offset.
TEST(FileOffset, TellFollowsEveryStep) {
  const testing_pc::ScratchDir dir{"qp-tell"};
  const fs::path path = dir / "file";
  const auto real_offset = [](const pc::File& f) { return ::lseek(f.fd(), 0, SEEK_CUR); };
  std::uint8_t buf[4];
  const std::string more = "abc";
  struct Step {
    const char* what;
    std::function<void(pc::File&)> run;
  };
  const Step steps[] = {
      {"read", [&](pc::File& f) { f.read(buf); }},
      {"seek", [](pc::File& f) { f.seek(7); }},
      {"read to the end", [&](pc::File& f) { f.read(buf); }},
      {"read at the end", [&](pc::File& f) { f.read(buf); }},
      {"skip back", [](pc::File& f) { f.skip(-5); }},
      {"write", [&](pc::File& f) { f.write(bytes_of(more)); }},
      {"seek that fails", [](pc::File& f) { f.seek(-1); }},
      {"read after it", [&](pc::File& f) { f.read(buf); }},
      {"truncate", [](pc::File& f) { f.truncate(2); }},
  };
  for (const pc::File::Mode mode : {pc::File::Mode::ReadWrite, pc::File::Mode::Append}) {
    testing_pc::write_file(path, "0123456789");
    std::optional<pc::File> f = pc::File::open(path.string(), mode);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tell(), 0);
    for (const Step& s : steps) {
      s.run(*f);
      EXPECT_EQ(f->tell(), real_offset(*f)) << s.what << (mode == pc::File::Mode::Append ? " (append)" : "");
    }
    pc::File moved = std::move(*f);
    EXPECT_EQ(moved.tell(), real_offset(moved)) << "a moved handle keeps its offset";
  }
}
