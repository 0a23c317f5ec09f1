// The command line's export of a packet of 100,000 messages (extraction
// into its private directory included) against extracting the same packet
// alone into an empty directory: median of five runs each.
//   extract_ms  pc::extract::packet
//   mbox_ms     --export=mbox to /dev/null
//   text_ms     --export=text to /dev/null
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/extract/extract.hpp"
#include "reader/cli_tools.hpp"
#include "tools/packet/packet_builder.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSubs = 10, kPerSub = 10000;
constexpr int kRepeats = 5;

struct Packet {
  fs::path dir = fs::temp_directory_path() / ("quillpak-export-bench-" + std::to_string(::getpid()));
  fs::path path = dir / "BULK.QZ1";
  std::uintmax_t message_bytes = 0;

  Packet() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string messages = packet::message_file(packet::generated(kSubs, kPerSub));
    message_bytes = messages.size();
    packet::write_zip(path.string(), {{"tidepost.msg", messages}});
  }
  ~Packet() { fs::remove_all(dir); }
};

double median_ms(const std::function<bool()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRepeats; ++i) {
    const Clock::time_point t0 = Clock::now();
    if (!run()) return -1;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

bool exported(const Packet& p, ExportFormat format) {
  std::FILE* err = std::fopen("/dev/null", "w");
  const int status = export_packet(p.path.string(), format, "/dev/null", stdout, err);
  std::fclose(err);
  return status == 0;
}

void BM_Export(benchmark::State& state) {
  const Packet p;
  const fs::path out = p.dir / "out";
  double extract = 0, mbox = 0, text = 0;
  for (auto _ : state) {
    extract = median_ms([&] {
      fs::remove_all(out);
      fs::create_directories(out);
      return pc::extract::packet(p.path.string(), out.string()).ok;
    });
    mbox = median_ms([&] { return exported(p, ExportFormat::mbox); });
    text = median_ms([&] { return exported(p, ExportFormat::text); });
  }
  if (extract < 0 || mbox < 0 || text < 0) {
    state.SkipWithError("an extraction or an export failed");
    return;
  }
  state.counters["extract_ms"] = extract;
  state.counters["mbox_ms"] = mbox;
  state.counters["text_ms"] = text;
  state.counters["message_bytes"] = static_cast<double>(p.message_bytes);
  state.counters["packet_bytes"] = static_cast<double>(fs::file_size(p.path));
}
BENCHMARK(BM_Export)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
