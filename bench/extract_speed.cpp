// Extraction of a 20 MB packet by the program's own extractor against the
// unzip program on the same file (`unzip -o`), into an empty directory
// each time. The message file is text of random printable bytes, so the
// packet does not shrink to a few megabytes as real mail would.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/extract/extract.hpp"
#include "tools/packet/packet_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kPacketBytes = 20'000'000;

std::vector<packet::Message> random_messages(std::size_t text_bytes) {
  std::mt19937 rng(20);
  std::uniform_int_distribution<int> printable(0x21, 0x7E);
  std::vector<packet::Message> out;
  for (std::size_t done = 0; done < text_bytes;) {
    packet::Message m;
    m.sub = "Bulk " + std::to_string(out.size() / 1000 + 1);
    m.title = "Bulk message " + std::to_string(out.size() + 1);
    m.from = "Caller";
    m.date = "12/31/91 09:00";
    for (int l = 0; l < 30; ++l) {
      std::string line(76, ' ');
      for (char& c : line) c = static_cast<char>(printable(rng));
      done += line.size() + 2;
      m.lines.push_back(std::move(line));
    }
    out.push_back(std::move(m));
  }
  return out;
}

// A packet of about kPacketBytes in a scratch directory, made once.
struct Packet {
  fs::path dir, path;
  std::uintmax_t bytes = 0;

  Packet() : dir(fs::temp_directory_path() / ("quillpak-extract-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "BULK.QZ1";
    std::size_t text = kPacketBytes;
    for (int round = 0; round < 3; ++round) {  // the second round hits the size closely
      packet::write_zip(path.string(), {{"tidepost.msg", packet::message_file(random_messages(text))}});
      bytes = fs::file_size(path);
      if (bytes > kPacketBytes * 99 / 100 && bytes < kPacketBytes * 101 / 100) break;
      text = static_cast<std::size_t>(static_cast<double>(text) * kPacketBytes / static_cast<double>(bytes));
    }
  }
  ~Packet() { fs::remove_all(dir); }

  fs::path fresh_out() const {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
  }
};

const Packet& the_packet() {
  static const Packet p;
  return p;
}

void BM_ExtractOwn(benchmark::State& state) {
  const Packet& p = the_packet();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = p.fresh_out();
    state.ResumeTiming();
    const pc::extract::Result r = pc::extract::packet(p.path.string(), out.string());
    if (!r.ok) return state.SkipWithError(("extraction failed: " + r.reason).c_str());
  }
  state.counters["packet_bytes"] = static_cast<double>(p.bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_ExtractOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void BM_UnzipProgram(benchmark::State& state) {
  const Packet& p = the_packet();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = p.fresh_out();
    state.ResumeTiming();
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("unzip", "unzip", "-o", "-qq", p.path.c_str(), "-d", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("unzip failed");
  }
  state.counters["packet_bytes"] = static_cast<double>(p.bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_UnzipProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
