// In-process costs, per byte: one conversion of the largest program the
// loader takes (199 records of 32 bytes, CR LF, with an end record); the
// whole job for the largest loader BASIC holds, over its own line.bas; and
// 20 KB of the user's lines after 2050, kept and counted, to set beside the
// loader's own DATA lines.
#include "client_section.hpp"
#include "coco_checks.hpp"
#include "conversion_run.hpp"
#include "format.hpp"
#include "run.hpp"
#include "test_support.hpp"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void convert_largest_program(benchmark::State& state) {
  const std::string input = full_records(MAX_DATA_LINES) + "S90337AC19\r\n";
  for (auto _ : state) {
    std::istringstream s_records(input);
    std::string loader;
    convert(s_records, loader);
    benchmark::DoNotOptimize(loader.size());
  }
  count_bytes(state, input.size());
}
BENCHMARK(convert_largest_program)->Unit(benchmark::kMicrosecond);

// Per byte of line.bas: the largest loader, 5740 one-digit values, over the
// line.bas an earlier run wrote.
void make_largest_loader(benchmark::State& state) {
  const std::string input = repeated_byte_program(5, 5740);
  const std::string old_line_bas = convert_text(input);
  for (auto _ : state) {
    std::istringstream m_out(input);
    std::string line_bas;
    benchmark::DoNotOptimize(make_loader(m_out, old_line_bas, line_bas).size());
  }
  count_bytes(state, old_line_bas.size());
}
BENCHMARK(make_largest_loader)->Unit(benchmark::kMicrosecond);

// Per byte of the user's lines: 20 KB of ordinary BASIC after line 2050,
// checked, kept and counted under each BASIC.
void keep_20_kb_of_lines(benchmark::State& state) {
  const char* const statements[] = {"PRINT \"HELLO\";I", "FOR I=1 TO 100", "NEXT I", "A=PEEK(1024)+B*2",
                                    "IF A>10 THEN GOSUB 3000", "POKE 1024,A", "X=RND(10):Y=INT(X/2)",
                                    "CLS:PRINT@256,\"SCORE\";S", "PMODE 4,1:PCLS:SCREEN 1,1", "DATA 1,2,3,4",
                                    "REM A REMARK HERE", "SOUND 100,1"};
  std::string lines;
  for (int number = 2060; lines.size() < 20000; ++number) {
    lines += std::to_string(number) + " " + statements[number % 12] + ":" + statements[(number / 12) % 12] + "\r\n";
  }
  const std::string old_line_bas = std::string(CLIENT_SECTION_LINE) + "\r\n\r\n" + lines;
  for (auto _ : state) {
    client_section client = client_section_of(old_line_bas);
    benchmark::DoNotOptimize(sizes_of("", client.text).client);
  }
  count_bytes(state, lines.size());
}
BENCHMARK(keep_20_kb_of_lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
