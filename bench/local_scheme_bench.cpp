// The cost of answering the largest local page request, against two floors measured in the same run:
// Brotli decompression of the same entry alone, and a plain copy of its decompressed bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/mean_cpu_reporter.hpp"
#include "pages/local_scheme.hpp"
#include "pages/page_store.hpp"

namespace {

constexpr const char* splash_key = "/splashscreen.html";
constexpr const char* splash_address = "appshell://localhost/splashscreen.html";
constexpr const char* splash_origin = "appshell://localhost";

constexpr const char* resolve_name = "ResolveSplashPage";
constexpr const char* decompress_name = "DecompressSplashPage";
constexpr const char* copy_name = "CopySplashPage";

const velmora::pages::PageStore& store() { return velmora::pages::PageStore::embedded(); }

// Decompression, sniffing and response building, as the scheme handler does for every request.
void resolve_splash_page(benchmark::State& state) {
  for (auto _ : state) {
    auto response = velmora::pages::resolve_local_request(store(), splash_address, splash_origin);
    benchmark::DoNotOptimize(response);
  }
}

void decompress_splash_page(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = store().get(splash_key);
    benchmark::DoNotOptimize(bytes);
  }
}

// A fresh buffer holding the page's bytes: the least any request handler must do.
void copy_splash_page(benchmark::State& state) {
  const auto source = store().get(splash_key).value();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy);
  }
}

void print_ratio(const MeanCpuReporter& reporter, const char* name, const char* baseline) {
  const double time = reporter.mean(name);
  const double floor = reporter.mean(baseline);
  if (time <= 0 || floor <= 0) return;
  std::printf("%s / %s = %.2fx (CPU time)\n", name, baseline, time / floor);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark(resolve_name, resolve_splash_page)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(decompress_name, decompress_splash_page)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(copy_name, copy_splash_page)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MeanCpuReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_ratio(reporter, resolve_name, decompress_name);
  print_ratio(reporter, resolve_name, copy_name);
  return 0;
}
