#pragma once
// A console reporter that, after the usual table, prints for every benchmark named "<case>/zu" the time of
// "<case>/<peer>" divided by its own: how many times faster than the peer our code is, read from one run. With
// --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zubench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string peer) : m_peer(std::move(peer)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The name without the suffixes of fixed iteration counts or time kinds ("/iterations:3", "/real_time").
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        m_medians[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration && run.iterations != 0) {
        m_times[name] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : m_medians) m_times[name] = time;
    const std::string ours = "/zu";
    std::printf("\nSpeed against %s (its time / ours):\n", m_peer.c_str());
    for (const auto& [name, time] : m_times) {
      if (name.size() <= ours.size() || name.compare(name.size() - ours.size(), ours.size(), ours) != 0) continue;
      const std::string base = name.substr(0, name.size() - ours.size());
      const auto peer = m_times.find(base + "/" + m_peer);
      if (peer == m_times.end() || time <= 0) continue;
      std::printf("  %-28s %6.2fx\n", base.c_str(), peer->second / time);
    }
  }

 private:
  std::string m_peer;
  std::map<std::string, double> m_times;
  std::map<std::string, double> m_medians;
};

}  // namespace zubench
