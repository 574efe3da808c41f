// The cost of reading a bridge message per megabyte, for every shape of message a page can choose, at
// 1, 4 and 16 MB. Reading is the one step of handling a message whose cost grows with its size: a page the
// bridge serves has its whole message read, a refused page only its envelope. Printed for each reading and
// shape: its CPU time per megabyte at each size, the spread across sizes (the largest over the smallest:
// time in proportion to the size gives 1), and its cost against a plain string of the same size read in
// the same way in the same run.
//
// Each is measured three times, for the allocator's three states a read can meet:
//  - as it comes, reading the same message again and again: the allocator hands large free memory back to
//    the system, so a message whose values take more memory than it keeps (16 MB of empty objects build
//    about 550 MB of them) has every page faulted in anew on each read, while the values of a small one
//    reuse the pages of the read before. The sizes are read from different states here, so the spread
//    across sizes mixes the cost of reading with that of fresh memory;
//  - with the heap handed back to the system before each read (untimed): every size faults in all the
//    memory its values take, as a message does that comes after a quiet spell;
//  - with the allocator keeping all it frees and a read before the timed ones: every size reads into
//    pages already there, the reading's own cost without the system's cost of handing out fresh memory.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/mean_cpu_reporter.hpp"
#include "bridge/message.hpp"

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;
constexpr std::size_t sizes_mib[] = {1, 4, 16};
// The nesting the message object and the padding array add around each nest of the deep shape.
constexpr int enclosing_levels = 2;
constexpr int deep_levels = 512 - 1 - enclosing_levels;

constexpr std::string_view head = R"({"cmd":"appshell","callback":1,"error":2,"pad":)";
constexpr std::string_view tail = "}";

// Repeats `item`, separated by commas, inside `open` and `close` until the message is about `bytes` long.
std::string repeated(std::size_t bytes, std::string_view open, const std::function<std::string(std::size_t)>& item,
                     std::string_view close) {
  std::string text(head);
  text += open;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ',';
    text += item(i);
  }
  text += close;
  text += tail;
  return text;
}

std::string string_of(std::size_t bytes, std::string_view unit) {
  std::string text(head);
  text += '"';
  while (text.size() < bytes) text += unit;
  text += '"';
  text += tail;
  return text;
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"plain_string", [](std::size_t n) { return string_of(n, "x"); }},
      {"escaped_string", [](std::size_t n) { return string_of(n, R"(\"\\\n\u00e9\t)"); }},
      {"wide_empty_objects", [](std::size_t n) { return repeated(n, "[", [](std::size_t) { return "{}"; }, "]"); }},
      {"wide_empty_arrays", [](std::size_t n) { return repeated(n, "[", [](std::size_t) { return "[]"; }, "]"); }},
      {"many_keys",
       [](std::size_t n) {
         return repeated(n, "{", [](std::size_t i) { return "\"k" + std::to_string(i) + "\":0"; }, "}");
       }},
      {"deep_nesting",
       [](std::size_t n) {
         const std::string nest = std::string(deep_levels, '[') + std::string(deep_levels, ']');
         return repeated(n, "[", [&nest](std::size_t) { return nest; }, "]");
       }},
      {"small_numbers",
       [](std::size_t n) { return repeated(n, "[", [](std::size_t i) { return std::to_string(i % 1000); }, "]"); }},
  };
  return all;
}

struct Reading {
  const char* name;
  tl::expected<velmora::bridge::BridgeMessage, std::string> (*read)(std::string_view);
};

const Reading readings[] = {
    {"whole", velmora::bridge::parse_message},
    {"envelope", velmora::bridge::parse_envelope},
};

enum class Heap { as_it_comes, trimmed, kept };

struct HeapState {
  const char* name;
  const char* title;
  Heap heap;
};

// Measured in this order: keeping the heap cannot be undone.
const HeapState heap_states[] = {
    {"", "the allocator as it comes, the same message read again and again", Heap::as_it_comes},
    {"/heap_trimmed", "the heap handed back to the system before each read", Heap::trimmed},
    {"/heap_kept", "the allocator keeping all it frees", Heap::kept},
};

// From here on the allocator keeps every block it frees in its heap, for the next read to reuse.
void keep_heap() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
}

std::string benchmark_name(const HeapState& heap, const Reading& reading, const Shape& shape, std::size_t size) {
  return std::string(reading.name) + "/" + shape.name + "/" + std::to_string(size) + "MB" + heap.name;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, double> megabytes;
  std::vector<std::shared_ptr<const std::string>> texts;  // by shape, then size
  for (const auto& shape : shapes()) {
    for (const std::size_t size : sizes_mib) {
      texts.push_back(std::make_shared<const std::string>(shape.make(size * mib)));
      for (const auto& reading : readings) {
        if (!reading.read(*texts.back())) {
          const std::string name = benchmark_name(heap_states[0], reading, shape, size);
          std::fprintf(stderr, "%s is not a readable message\n", name.c_str());
          return 1;
        }
      }
    }
  }
  for (const auto& heap : heap_states) {
    auto text = texts.begin();
    for (const auto& shape : shapes()) {
      for (const std::size_t size : sizes_mib) {
        for (const auto& reading : readings) {
          const std::string name = benchmark_name(heap, reading, shape, size);
          megabytes[name] = static_cast<double>((*text)->size()) / static_cast<double>(mib);
          benchmark::RegisterBenchmark(
              name.c_str(), [text = *text, read = reading.read, heap = heap.heap](benchmark::State& state) {
                if (heap == Heap::kept) {
                  keep_heap();
                  benchmark::DoNotOptimize(read(*text));  // untimed, so that its pages are there for the first
                }
                for (auto _ : state) {
                  if (heap == Heap::trimmed) {
                    state.PauseTiming();
                    malloc_trim(0);
                    state.ResumeTiming();
                  }
                  auto message = read(*text);
                  benchmark::DoNotOptimize(message);
                }
                state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
              })->Unit(benchmark::kMillisecond);
        }
        ++text;
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MeanCpuReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The reporter keeps milliseconds, the unit every benchmark here reports in.
  const Shape& plain = shapes().front();
  for (const auto& heap : heap_states) {
    std::printf("\n== with %s\n", heap.title);
    const auto per_megabyte = [&](const Reading& reading, const Shape& shape, std::size_t size) {
      const std::string name = benchmark_name(heap, reading, shape, size);
      return reporter.mean(name) / megabytes[name];
    };
    for (const auto& reading : readings) {
      std::printf("%-8s CPU ms per MB %6s %8s %8s   spread   vs plain string\n", reading.name, "1 MB", "4 MB",
                  "16 MB");
      for (const auto& shape : shapes()) {
        std::vector<double> costs;
        double worst_against_plain = 0;
        for (const std::size_t size : sizes_mib) {
          costs.push_back(per_megabyte(reading, shape, size));
          const double floor = per_megabyte(reading, plain, size);
          if (floor > 0) worst_against_plain = std::max(worst_against_plain, costs.back() / floor);
        }
        const auto [low, high] = std::minmax_element(costs.begin(), costs.end());
        if (*low <= 0) continue;
        std::printf("  %-20s %8.2f %8.2f %8.2f   %5.2fx   %6.2fx\n", shape.name, costs[0], costs[1], costs[2],
                    *high / *low, worst_against_plain);
      }
    }
  }
  return 0;
}
