#include "support/program_test.hpp"

#include "support/programs.hpp"

namespace testing_pc {

std::unique_ptr<PtyTerminal> ProgramTest::start(std::vector<std::string> args,
                                                PtyTerminal::Options options) const {
  args.insert(args.begin(), quillpak_path());
  options.env.insert(options.env.begin(), "QUILLPAK_CFG=" + config().string());
  if (options.cwd.empty()) options.cwd = dir().string();
  return std::make_unique<PtyTerminal>(std::move(args), std::move(options));
}

}  // namespace testing_pc
