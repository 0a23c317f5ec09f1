// A search that finds nothing in a packet of 100,000 messages, against one
// `cat FILE > /dev/null` of the message file and against one reading of it
// with read() in 64 KiB blocks in this process (cat without its start and
// its writes), each pass timed in turn on the same warm file. The needles:
//   rare_first   its first letter is in no message
//   one_byte     a one-letter needle that is in no message
//   every_line   its first two letters begin every body line
//   late_miss    it differs from text in every body line only at its end
// ratio is the median search over the median cat (the goal: 3 at most);
// read_ratio the median search over the median read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reader/format/search.hpp"
#include "tools/packet/packet_builder.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSubs = 10, kPerSub = 10000;
constexpr int kPasses = 15;

// The message file, written once.
struct MessageFile {
  fs::path dir, path;
  std::size_t bytes = 0;

  MessageFile() : dir(fs::temp_directory_path() / ("quillpak-search-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    path = dir / "tidepost.msg";
    const std::string file = packet::message_file(packet::generated(kSubs, kPerSub));
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    bytes = file.size();
  }
  ~MessageFile() { fs::remove_all(dir); }
};

const MessageFile& message_file() {
  static const MessageFile f;
  return f;
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One read of the whole file in 64 KiB blocks; -1 on an error.
double read_seconds(const fs::path& path) {
  std::vector<char> block(64 * 1024);
  const Clock::time_point t0 = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n = 0;
  while ((n = ::read(fd, block.data(), block.size())) > 0) benchmark::DoNotOptimize(block.data());
  ::close(fd);
  return n < 0 ? -1 : seconds_since(t0);
}

// One `cat path > /dev/null`, start to exit; -1 when it did not run cleanly.
double cat_seconds(const fs::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string file = path.string();
  char* const argv[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
  const Clock::time_point t0 = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds_since(t0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SearchNothingFound(benchmark::State& state, std::string needle) {
  const MessageFile& mf = message_file();
  auto file = pc::File::open(mf.path.string(), pc::File::Mode::Read);
  if (!file) return state.SkipWithError("cannot open the message file");
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(needle.data()), needle.size());
  read_seconds(mf.path);  // into the page cache
  std::vector<double> cats, reads, searches;
  for (auto _ : state) {
    const double cat = cat_seconds(mf.path);
    const double read = read_seconds(mf.path);
    const Clock::time_point t0 = Clock::now();
    const auto hit = find_next(*file, 0, kToEndOfFile, text);
    const double search = seconds_since(t0);
    if (cat < 0) return state.SkipWithError("cat of the message file failed");
    if (read < 0) return state.SkipWithError("cannot read the message file");
    if (hit) return state.SkipWithError("the needle was found");
    cats.push_back(cat);
    reads.push_back(read);
    searches.push_back(search);
    state.SetIterationTime(search);
  }
  const double cat_ms = median(cats) * 1000, read_ms = median(reads) * 1000;
  const double search_ms = median(searches) * 1000;
  state.counters["messages"] = kSubs * kPerSub;
  state.counters["file_mb"] = static_cast<double>(mf.bytes) / 1e6;
  state.counters["cat_ms"] = cat_ms;
  state.counters["read_ms"] = read_ms;
  state.counters["search_ms"] = search_ms;
  state.counters["ratio"] = cat_ms > 0 ? search_ms / cat_ms : 0;
  state.counters["read_ratio"] = read_ms > 0 ? search_ms / read_ms : 0;
}

BENCHMARK_CAPTURE(BM_SearchNothingFound, rare_first, std::string("zebra crossing"))
    ->Iterations(kPasses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchNothingFound, one_byte, std::string("q"))
    ->Iterations(kPasses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchNothingFound, every_line, std::string("Line 9 of"))
    ->Iterations(kPasses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchNothingFound, late_miss, std::string("in conference 11."))
    ->Iterations(kPasses)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
