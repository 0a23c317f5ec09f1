// The outside unzip program: found on PATH, run as an argument list in a
// session of its own (no terminal to ask for a password on), stdin, stdout
// and stderr on /dev/null, its option variables removed from the environment,
// killed when this process dies.
#include "platform/extract/extract_unzip.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/extract/extract_fd.hpp"
#include "platform/pc/exit_cleanup.hpp"

extern char** environ;

namespace pc::extract::unzip {
namespace {

constexpr int archive_child_fd = 3;
// The archive reaches unzip through this name: the very file libarchive read,
// and a name unzip cannot take for a wild card or an option.
constexpr const char* archive_child_path = "/proc/self/fd/3";

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// unzip reads default options from UNZIP and UNZIPOPT (ZIPINFO* for zipinfo).
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view var(*e);
    if (var.starts_with("UNZIP") || var.starts_with("ZIPINFO")) continue;
    env.emplace_back(var);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The child runs in this process's memory until it execs, on a stack of its
// own, while the parent waits: it writes nothing of the parent's, so the
// sanitizers' shadow and the fuzzer's counters are left alone too.
#if defined(__clang__)
#define CHILD_CODE __attribute__((no_sanitize("address", "coverage")))
#else
#define CHILD_CODE __attribute__((no_sanitize("address")))
#endif

struct ChildArgs {
  const char* program;
  char* const* argv;
  char* const* envp;
  int archive_fd;
  int dir_fd;
  rlim_t max_file_bytes;
  pid_t parent;
};

// No handler of the parent's may run in the child: each one caught goes
// back to the default (exec does so anyway), before any signal is let in.
CHILD_CODE void default_handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa {};
    if (sigaction(sig, nullptr, &sa) != 0) continue;
    if (sa.sa_handler == SIG_IGN || sa.sa_handler == SIG_DFL) continue;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
  }
}

// In the child, between clone and exec: only async-signal-safe calls.
[[noreturn]] CHILD_CODE void exec_child(const char* program, char* const* argv,
                                        char* const* envp, int archive_fd, int dir_fd,
                                        rlim_t max_file_bytes, pid_t parent) {
  default_handlers();
  setsid();
  // Killed when the parent dies; a parent already gone is not waited for.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  if (fchdir(dir_fd) != 0) _exit(127);
  const int archive = fcntl(archive_fd, F_DUPFD, 10);
  const int null = open("/dev/null", O_RDWR);
  if (archive < 0 || null < 0) _exit(127);
  if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
  if (dup2(archive, archive_child_fd) < 0) _exit(127);
  close_range(archive_child_fd + 1, ~0U, 0);
  const struct rlimit limit {max_file_bytes, max_file_bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(program, argv, envp);
  _exit(127);
}

CHILD_CODE int child_main(void* arg) {
  const ChildArgs& a = *static_cast<const ChildArgs*>(arg);
  exec_child(a.program, a.argv, a.envp, a.archive_fd, a.dir_fd, a.max_file_bytes, a.parent);
}

constexpr std::size_t child_stack_bytes = 64 * 1024;

// Starts the child as vfork does (no copy of this process's memory and page
// tables, which fork would make only for exec to drop them), with every
// signal held back here until it has exec'd or exited: its pid, or -1.
pid_t start_child(ChildArgs& args) {
  void* stack = mmap(nullptr, child_stack_bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = clone(child_main, static_cast<char*>(stack) + child_stack_bytes,
                          CLONE_VM | CLONE_VFORK | SIGCHLD, &args);
  const int err = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  munmap(stack, child_stack_bytes);
  errno = err;
  return pid;
}

// unzip says "disk full" for a write refused by the file size limit too: with
// room to spare it was a member growing past the size it claims.
Run disk_full(int dir_fd, std::uint64_t max_file_bytes) {
  struct statvfs fs {};
  if (fstatvfs(dir_fd, &fs) == 0 &&
      static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize > max_file_bytes) {
    return {Status::member_failed, "damaged archive"};
  }
  return {Status::failed, "disk full"};
}

Run from_status(int status, int dir_fd, std::uint64_t max_file_bytes) {
  if (WIFSIGNALED(status)) {
    // SIGXFSZ: a member grew past the size it claims.
    return {Status::member_failed, "damaged archive"};
  }
  switch (WEXITSTATUS(status)) {
    case 0:
    case 1:  // warnings only; the caller checks every file it asked for
      return {Status::ok, {}};
    case 2:   // a bad CRC, data that do not decompress
    case 11:  // a member libarchive listed is not there
      return {Status::member_failed, "damaged archive"};
    case 3:
      return {Status::failed, "damaged archive"};
    case 9:
      return {Status::failed, "not an archive"};
    case 50:
      return disk_full(dir_fd, max_file_bytes);
    case 81:
      return {Status::failed, "unsupported compression method"};
    case 82:
      return {Status::failed, "encrypted entry"};
    case 127:
      return {Status::failed, "cannot run the unzip program"};
    default:
      return {Status::failed, "the unzip program failed (status " +
                                  std::to_string(WEXITSTATUS(status)) + ")"};
  }
}

// A descriptor that becomes readable when the child ends (Linux 5.3), or -1.
int child_end_fd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void kill_child(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);  // not yet a group leader
}

// The running child: known to the exit clean-up meanwhile, and killed and
// waited for if it is left running (the monitor threw, or said stop).
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), ended_(child_end_fd(pid)) {
    set_cleanup_child_group(pid);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (running_) {
      kill_child(pid_);
      reap(0);
    }
    set_cleanup_child_group(0);
  }

  // Waits for the end, asking the monitor between looks: the wait status;
  // nullopt when the child could not be waited for or the monitor said stop
  // (cancelled).
  std::optional<int> wait(Monitor& monitor, bool& cancelled) {
    while (running_) {
      if (const std::optional<int> status = reap(WNOHANG)) return status;
      if (!running_) return std::nullopt;
      if (!monitor.keep_going()) {
        cancelled = true;
        return std::nullopt;
      }
      pollfd p{ended_.get(), POLLIN, 0};
      poll(&p, ended_ ? 1 : 0, ended_ ? 50 : 10);
    }
    return std::nullopt;
  }

 private:
  std::optional<int> reap(int flags) {
    int status = 0;
    pid_t w;
    do {
      w = waitpid(pid_, &status, flags);
    } while (w < 0 && errno == EINTR);
    if (w == 0) return std::nullopt;
    running_ = false;
    if (w != pid_) return std::nullopt;
    return status;
  }

  pid_t pid_;
  Fd ended_;
  bool running_ = true;
};

}  // namespace

std::string find_program() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // A relative entry would look in the current directory, where packets
    // are unpacked.
    if (!dir.starts_with('/')) continue;
    std::string candidate = std::string(dir) + "/unzip";
    if (is_executable_file(candidate)) return candidate;
  }
  return {};
}

std::string literal_pattern(std::string_view member) {
  std::string pattern;
  pattern.reserve(member.size() + 2);
  for (std::size_t i = 0; i < member.size(); ++i) {
    const char c = member[i];
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || (c == '-' && i == 0)) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

Run run(const std::string& program, int archive_fd, int dir_fd,
        const std::vector<std::string>& members, std::uint64_t max_file_bytes, Monitor& monitor) {
  // -qq quiet, -n never overwrite (a repeated member keeps its first copy);
  // no -X (owners), -K (setuid bits), -: (.. paths) or -a (text conversion).
  std::vector<std::string> args{"unzip", "-qq", "-n", archive_child_path};
  for (const std::string& m : members) args.push_back(literal_pattern(m));
  std::vector<std::string> env = child_environment();
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  ChildArgs child{program.c_str(), argv.data(),  envp.data(), archive_fd,
                  dir_fd,          static_cast<rlim_t>(max_file_bytes), getpid()};
  const pid_t pid = start_child(child);
  if (pid < 0) return {Status::failed, "cannot run the unzip program"};
  bool cancelled = false;
  const std::optional<int> status = Child(pid).wait(monitor, cancelled);
  if (cancelled) return {Status::cancelled, kCancelled};
  if (!status) return {Status::failed, "cannot run the unzip program"};
  return from_status(*status, dir_fd, max_file_bytes);
}

}  // namespace pc::extract::unzip
