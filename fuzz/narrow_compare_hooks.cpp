// The hooks of one- and two-byte comparisons, in place of libFuzzer's own.
// libFuzzer puts such comparisons only into its value profile, which the
// runs leave off; its tables of recent compares, which its mutations draw
// on, keep only four- and eight-byte ones. So a run with the value profile
// off is the same with these hooks empty, and cheaper: the linker sends the
// instrumented code's calls here (--wrap, fuzz/CMakeLists.txt).
#include <cstdint>

extern "C" {
void __wrap___sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
void __wrap___sanitizer_cov_trace_const_cmp1(std::uint8_t, std::uint8_t) {}
void __wrap___sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
void __wrap___sanitizer_cov_trace_const_cmp2(std::uint16_t, std::uint16_t) {}
}
