// Child programs: the terminal is handed over, the child waited for, and the
// terminal taken back.
#include "platform/pc/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <string_view>

#include "platform/pc/presenter.hpp"

namespace pc::spawn {
namespace {

Runner runner = nullptr;

// The errno a child sent before it gave up, 0 when its exec closed the pipe.
int exec_failure(int fd) {
  int why = 0;
  ssize_t n;
  do {
    n = ::read(fd, &why, sizeof why);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof why) ? why : 0;
}

Result run(const char* file, const std::vector<std::string>& argv, bool search_path) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  Presenter& p = presenter();
  p.release_terminal();

  // As system() does: the parent ignores the terminal's interrupt keys while
  // the child owns the terminal.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  // The child reports a failed exec through a pipe that a successful one
  // closes.
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;

  Result r;
  const pid_t pid = runner ? -1 : fork();  // no child when a runner stands in
  if (runner) r = runner(file, argv);
  if (pid == 0) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    if (search_path) {
      execvp(file, args.data());
    } else {
      execv(file, args.data());
    }
    const int why = errno;
    if (report[1] >= 0) (void)!::write(report[1], &why, sizeof why);
    _exit(127);
  }
  if (report[1] >= 0) ::close(report[1]);
  if (pid > 0 && report[0] >= 0) r.exec_error = exec_failure(report[0]);
  if (report[0] >= 0) ::close(report[0]);
  if (pid > 0) {
    int status = 0;
    pid_t w;
    do {
      w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w == pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      r.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    }
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  p.reclaim_terminal();
  return r;
}

// Bytes that make more than one simple command, or a redirection.
constexpr std::string_view kCompound = ";&|<>()`\n";

// First words after which "exec" would not run the same thing: the shell's
// reserved words, and its built-ins that are no program of their own.
constexpr std::string_view kNotAProgram[] = {
    "!",     "{",      "}",        "[[",      "]]",     "case",     "do",     "done",
    "elif",  "else",   "esac",     "fi",      "for",    "function", "if",     "in",
    "select", "then",  "time",     "until",   "while",  ".",        ":",      "alias",
    "bg",    "break",  "cd",       "command", "continue", "eval",   "exit",   "export",
    "fg",    "getopts", "hash",    "jobs",    "local",  "read",     "readonly", "return",
    "set",   "shift",  "source",   "times",   "trap",   "type",     "ulimit", "umask",
    "unalias", "unset", "wait",
};

bool is_assignment(std::string_view word) {
  const std::size_t eq = word.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const auto name_char = [](char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  return !(word[0] >= '0' && word[0] <= '9') &&
         std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(eq), name_char);
}

constexpr std::string_view kBlanks = " \t";

std::string_view first_word(std::string_view command) {
  const std::size_t from = command.find_first_not_of(kBlanks);
  if (from == std::string_view::npos) return {};
  command.remove_prefix(from);
  return command.substr(0, command.find_first_of(kBlanks));
}

}  // namespace

void set_runner(Runner r) { runner = r; }

std::string editor_form(const std::string& command) {
  const std::string_view word = first_word(command);
  if (word == "exec") return command;
  if (word.empty() || command.find_first_of(kCompound) != std::string::npos) return command;
  if (is_assignment(word)) return command;
  if (std::find(std::begin(kNotAProgram), std::end(kNotAProgram), word) !=
      std::end(kNotAProgram)) {
    return command;
  }
  return "exec " + command;
}

bool is_exec_form(const std::string& command) {
  return first_word(editor_form(command)) == "exec";
}

Result editor(const std::string& command) { return shell_command(editor_form(command)); }

Result shell_command(const std::string& command) {
  return run("/bin/sh", {"sh", "-c", command}, false);
}

Result program(const std::string& path, const std::vector<std::string>& argv) {
  const bool search = path.find('/') == std::string::npos;
  std::vector<std::string> args = argv;
  if (args.empty()) args.push_back(path);
  return run(path.c_str(), args, search);
}

}  // namespace pc::spawn
