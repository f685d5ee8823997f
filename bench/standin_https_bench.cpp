// The stand-in answering over HTTPS on loopback, 1,000 companies, one
// client keeping its connection. The baseline is /__echo with a body of
// the result page's size: the transport alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "standin_client.h"
#include "standin_process.h"

namespace {

using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// The function-local static starts one process with "--companies 1000" on the first call, and
// every benchmark in this binary shares it from then on.
StandinProcess& Standin() {
  static StandinProcess standin({"--companies", "1000"});
  return standin;
}

// The body of a search form asking for result page 1 with 50 lines per page and an empty key word.
const std::string kSearchBody =
    "CMD=next&dispPage=1&sv_dispPage=1&dispCount=50&sv_dispCount=50&sv_keyWord=&keyWord=";

// One client serves all iterations, so each timed request reuses the same connection; page_bytes
// reports the size of the last reply body.
void BM_Https_ResultPage(benchmark::State& state) {
  StandinClient client(Standin());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto reply = client.Post("/TAKKEN/kensetuKensaku.do", kSearchBody);
    if (reply.status != 200) state.SkipWithError("search failed");
    bytes = reply.body.size();
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Https_ResultPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Https_Baseline_EchoOfThatSize(benchmark::State& state) {
  StandinClient client(Standin());
  // The echo size comes from one real search made before timing starts, so the baseline moves
  // exactly as many bytes as a result page does.
  const std::size_t size = client.Post("/TAKKEN/kensetuKensaku.do", kSearchBody).body.size();
  const std::string target = "/__echo?size=" + std::to_string(size);
  for (auto _ : state) {
    if (client.Get(target).body.size() != size) state.SkipWithError("echo failed");
  }
}
BENCHMARK(BM_Https_Baseline_EchoOfThatSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Https_DetailPage(benchmark::State& state) {
  StandinClient client(Standin());
  const std::string page = client.Post("/TAKKEN/kensetuKensaku.do", kSearchBody).body;
  const std::size_t quote = page.find("js_ShowDetail('");
  // 15 is the length of "js_ShowDetail('"; the 8 characters after the first such call in the page
  // become the sv_licenseNo of the detail request.
  const std::string target = "/TAKKEN/ksGaiyo.do?sv_licenseNo=" + page.substr(quote + 15, 8);
  for (auto _ : state) {
    if (client.Get(target).status != 200) state.SkipWithError("detail failed");
  }
}
BENCHMARK(BM_Https_DetailPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
