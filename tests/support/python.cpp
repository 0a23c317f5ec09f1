#include "support/python.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testing_pc {

bool python_has(std::string_view module) {
  const std::string cmd = "python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string run_python(const std::filesystem::path& script_path, std::string_view script,
                       const std::vector<std::string>& args) {
  std::ofstream(script_path) << script;
  std::string cmd = "PYTHONIOENCODING=utf-8 python3 '" + script_path.string() + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace testing_pc
