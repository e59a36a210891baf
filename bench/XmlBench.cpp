// Loading a 1 MB job list: the runtime's load (attribute scan, parse, DOCTYPE guard, blank-text walk) against
// libxml2's xmlReadMemory alone. The ratio printed is xmlReadMemory's time over ours (goal: at least 1/1.3).
// Hostile shapes, ours alone: 100,000 attributes on one element (1.09 MB, refused before the parse), and 4 and 8
// MiB of elements with 256 attributes each (read, in time linear in the size; past about 10 MB of such elements
// libxml2 itself stops with "Huge input lookup").
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "bench/BenchRatios.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlNode.h"

namespace {

std::string JobList(size_t bytes) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<jobs:JobList xmlns:jobs=\"http://www.corvo.example/schemas/imaging/con/vedra/jobs/2009/04/30\">\n";
  for (int i = 0; doc.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "  <jobs:Job>\n    <jobs:JobUrl>/Jobs/JobList/" + n +
           "</jobs:JobUrl>\n    <jobs:JobCategory>Print</jobs:JobCategory>\n"
           "    <jobs:JobState>Completed</jobs:JobState>\n    <jobs:JobStateUpdate>42-" +
           n + "</jobs:JobStateUpdate>\n  </jobs:Job>\n";
  }
  return doc + "</jobs:JobList>\n";
}

const std::string& Doc() {
  static const std::string doc = JobList(1u << 20);
  return doc;
}

void BM_JobList_libxml2(benchmark::State& state) {
  const std::string& doc = Doc();
  for (auto _ : state) {
    xmlDoc* d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_JobList_zu(benchmark::State& state) {
  const std::string& doc = Doc();
  for (auto _ : state) {
    altova::XmlNode d = altova::XmlDocument::LoadBytes(doc);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

std::string Attributes(size_t count) {
  std::string s = "<r";
  for (size_t i = 0; i < count; ++i) s += " a" + std::to_string(i) + "='1'";
  return s + "/>";
}

void BM_Hostile100kAttributes_zu(benchmark::State& state) {
  const std::string doc = Attributes(100000);
  for (auto _ : state) {
    try {
      altova::XmlDocument::LoadBytes(doc);
      state.SkipWithError("loaded");
    } catch (const altova::ParseException&) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Full256Attributes_zu(benchmark::State& state) {
  const std::string element = Attributes(256);
  std::string doc = "<r>";
  while (doc.size() + element.size() + 4 < (static_cast<size_t>(state.range(0)) << 20)) doc += element;
  doc += "</r>";
  for (auto _ : state) {
    altova::XmlNode d = altova::XmlDocument::LoadBytes(doc);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(BM_Hostile100kAttributes_zu)->Name("Attributes100k/zu")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Full256Attributes_zu)->Name("Attributes256/zu/MiB")->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobList_libxml2)->Name("JobList1MB/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobList_zu)->Name("JobList1MB/zu")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zubench::RatioReporter reporter("libxml2");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
