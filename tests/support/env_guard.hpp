// An environment variable set or unset for one test and put back afterwards.
#pragma once
#include <optional>
#include <string>

namespace testing_pc {

class EnvGuard {
 public:
  // Sets name to value; unsets it when value is nullopt.
  EnvGuard(std::string name, std::optional<std::string> value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing_pc
