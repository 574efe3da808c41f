#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// Prints Google Benchmark's usual table and keeps each benchmark's mean CPU time per iteration, in the
// benchmark's own time unit, for the ratios printed after the run: on a machine shared with other work,
// CPU time varies far less than wall time.
class MeanCpuReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto& [total, count] = times_[run.benchmark_name()];
      total += run.GetAdjustedCPUTime();
      ++count;
    }
  }

  // The mean CPU time of a benchmark; zero when it did not run.
  double mean(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() || it->second.second == 0 ? 0 : it->second.first / it->second.second;
  }

 private:
  std::map<std::string, std::pair<double, int>> times_;
};
