// The program on a real terminal: the PC is reset, the terminal opened,
// and the farewell left on the normal screen when the program ends.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/extract/extract.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "platform/terminal/terminal.hpp"
#include "reader/app.hpp"

namespace {

std::string own_path(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.string();
  return argv0 ? argv0 : "";
}

// Test hook, honoured only when QUILLPAK_TEST_HOOKS is set: SIGUSR1 writes
// a line to stderr as a library would, SIGUSR2 raises SIGSEGV, each at
// whatever moment the end-to-end tests choose.
void install_test_hooks() {
  if (!std::getenv("QUILLPAK_TEST_HOOKS")) return;
  signal(SIGUSR1, [](int) {
    static const char line[] = "quillpak test hook: a library warning\n";
    (void)!::write(2, line, sizeof line - 1);
  });
  signal(SIGUSR2, [](int) { raise(SIGSEGV); });
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = info_request(argc, argv)) return *status;

  pc::dos::set_program_path(own_path(argc > 0 ? argv[0] : nullptr));
  pc::power_on();

  auto term = pc::open_terminal();
  if (!term) {
    std::fprintf(stderr, "quillpak: %s\n", pc::open_terminal_error().c_str());
    return 2;
  }
  pc::set_presenter(term.get());
  install_test_hooks();
  // What an extraction killed before it could clean up left here.
  pc::extract::sweep_stale(".");
  const int status = quillpak_main(argc, argv);
  pc::exit_program(status, /*show_console=*/true);
}
