# What fuzz/smoke and fuzz/long share, sourced by both: the targets the build
# made, a scratch directory for their corpora and runs, and the table of
# results that fails on any crash, leak, timeout or memory blow-up.
#
#   fuzz_setup BUILD_DIR    sets root, build, scratch and targets
#   fuzz_prepare TARGET     a copy of the target's seeds: $scratch/TARGET/corpus
#   fuzz_options            the libFuzzer options both runs use (in fuzz_opts)
#   fuzz_report             prints the table; 1 when any target failed
#
# Each target's directory holds: corpus/, artifacts/, status (the exit
# status), execs, the cov and ft figures reached, and for a long run its
# goal (made or short of it) and a pass*/ directory of logs per pass.

fuzz_setup() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=$(cd "$1" && pwd)
  # The one list of targets: what the build's fuzz/CMakeLists.txt made.
  local list=$build/fuzz/targets.txt
  [ -f "$list" ] || { echo "fuzz: $list is missing (make fuzz)" >&2; exit 1; }
  mapfile -t targets < <(grep -v '^$' "$list")
  local t
  for t in "${targets[@]}"; do
    [ -x "$build/fuzz/fuzz_$t" ] || { echo "fuzz: $build/fuzz/fuzz_$t is missing (make fuzz)" >&2; exit 1; }
  done

  local tmp_parent=${TMPDIR:-/tmp}
  [ -w /dev/shm ] && tmp_parent=/dev/shm
  scratch=$(mktemp -d "$tmp_parent/quillpak-fuzz-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  # The targets' own directories for the files of their runs go in here too.
  export QUILLPAK_FUZZ_TMP=$scratch/runs
  mkdir "$QUILLPAK_FUZZ_TMP"

  # A run allocates a few megabytes: a quarantine of 32 MB still holds freed
  # memory for many runs, and kept (not handed back to the system) it is
  # reused without a page fault; five frames say where a block was allocated
  # (rerun an input by hand for more). The message loop's runs take a fifth
  # less time so.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:print_stacktrace=1:quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1:malloc_context_size=5}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
}

fuzz_prepare() {
  mkdir -p "$scratch/$1/corpus" "$scratch/$1/artifacts"
  cp -r "$root/tests/corpus/$1/." "$scratch/$1/corpus/"
}

# Inputs that take long are picked less often (the message loop's ANSI
# update method costs thirty times the plain one per key). The value profile
# stays off: the build makes the hooks of one- and two-byte comparisons,
# which feed only it, empty (fuzz/CMakeLists.txt).
fuzz_options() {
  fuzz_opts=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1
             -entropic_scale_per_exec_time=1)
}

fuzz_report() {
  local failed=0 t dir status found result
  printf '%-18s %12s %8s %8s %s\n' target executions cov ft result
  for t in "${targets[@]}"; do
    dir=$scratch/$t
    status=$(cat "$dir/status" 2>/dev/null || echo '?')
    found=$(ls "$dir/artifacts" 2>/dev/null)
    result=ok
    # A long run's goal of executions, made or not (fuzz/long writes it).
    [ -f "$dir/goal" ] && result="ok, $(cat "$dir/goal")"
    if [ "$status" != 0 ] || [ -n "$found" ]; then
      result="FAILED (status $status${found:+, found: $(echo $found)})"
      failed=1
    fi
    printf '%-18s %12s %8s %8s %s\n' "$t" "$(cat "$dir/execs" 2>/dev/null || echo '?')" \
      "$(cat "$dir/cov" 2>/dev/null || echo '?')" "$(cat "$dir/ft" 2>/dev/null || echo '?')" "$result"
  done
  [ "$failed" -eq 0 ] && return 0

  # The inputs that failed are kept for a rerun: BUILD/fuzz-artifacts/TARGET/.
  for t in "${targets[@]}"; do
    dir=$scratch/$t
    [ "$(cat "$dir/status" 2>/dev/null)" = 0 ] && [ -z "$(ls "$dir/artifacts")" ] && continue
    echo "=== $t"
    for log in "$dir"/log "$dir"/fuzz-*.log "$dir"/pass*/log "$dir"/pass*/fuzz-*.log; do
      [ -f "$log" ] && grep -qE 'ERROR|SUMMARY|ALARM|out-of-memory|Test unit written' "$log" || continue
      echo "--- ${log#"$dir"/}"
      grep -vE '^#[0-9]+' "$log" | tail -60
    done
    mkdir -p "$build/fuzz-artifacts/$t"
    cp -r "$dir/artifacts/." "$build/fuzz-artifacts/$t/"
    for a in "$dir"/artifacts/*; do
      [ -e "$a" ] || continue
      echo "--- $(basename "$a") (base64)"
      base64 "$a" | head -40
    done
  done
  return 1
}

# The cov and ft figures of a libFuzzer status line ("#N ... cov: C ft: F").
fuzz_figures() {
  sed -nE 's/.* cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/p' <<< "$1"
}
