// The stand-in's pages for a data set of 1,000 companies, rendered in
// process. The baseline is the code page 932 conversion of a page of the
// same size, which every page pays; a result page should cost a small
// multiple of it, whatever the filter.
#include <benchmark/benchmark.h>

#include "standin/dataset.h"
#include "standin/generator.h"
#include "standin/search_service.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace {

using namespace orvane::standin;

// The same size is used by the shared service and by the generation benchmark, so their figures
// describe the same data set.
constexpr int kCompanies = 1000;

// The function-local static is built on the first call. Each benchmark makes that call before its
// timed loop, so dataset generation never enters a page timing.
const SearchService& Service() {
  static const SearchService service(GenerateDataset(1, kCompanies));
  return service;
}

// Page 1 sends CMD=next and later pages send selectPage, with 50 rows per page. Body("", 29) gives
// "CMD=selectPage&dispPage=29&sv_dispPage=29&dispCount=50&sv_dispCount=50". `conditions` must
// start with "&".
std::string Body(const std::string& conditions, int page = 1) {
  const std::string n = std::to_string(page);
  return std::string("CMD=") + (page == 1 ? "next" : "selectPage") + "&dispPage=" + n +
         "&sv_dispPage=" + n + "&dispCount=50&sv_dispCount=50" + conditions;
}

void BM_GenerateDataset(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GenerateDataset(1, kCompanies));
}
BENCHMARK(BM_GenerateDataset)->Unit(benchmark::kMillisecond);

void BM_Baseline_Cp932Conversion(benchmark::State& state) {
  // The UTF-8 text of the unfiltered first result page is converted back. The baseline therefore
  // handles the same amount of text that page conversion does.
  const std::string utf8 = orvane::Cp932ToUtf8(Service().Search(Body(""))).text;
  for (auto _ : state) benchmark::DoNotOptimize(orvane::Utf8ToCp932(utf8));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Baseline_Cp932Conversion)->Unit(benchmark::kMicrosecond);

void SearchPage(benchmark::State& state, const std::string& body) {
  const SearchService& service = Service();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = service.Search(body);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  // This records the last page's size, so the time can be read against the page's length.
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

void BM_ResultPage_All(benchmark::State& state) { SearchPage(state, Body("")); }
// At 50 rows a page, page 29 starts at row 1401.
void BM_ResultPage_LastOfAll(benchmark::State& state) { SearchPage(state, Body("", 29)); }
void BM_ResultPage_Prefecture(benchmark::State& state) {
  SearchPage(state, Body("&kenCode=13&sv_kenCode=13"));
}
void BM_ResultPage_TradeAndKeyword(benchmark::State& state) {
  // The keyword is converted to code page 932 and then form-encoded, as the form submits it.
  const std::string ku = orvane::FormEncode(orvane::Utf8ToCp932("区").text);
  SearchPage(state, Body("&gyosyu=1&gyosyuType=1&keyWord=" + ku + "&sv_keyWord=" + ku));
}
BENCHMARK(BM_ResultPage_All)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultPage_LastOfAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultPage_Prefecture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultPage_TradeAndKeyword)->Unit(benchmark::kMicrosecond);

void BM_DetailAndOfficePages(benchmark::State& state) {
  const SearchService& service = Service();
  const auto& companies = service.Data().companies;
  std::size_t i = 0;
  for (auto _ : state) {
    // Indexing modulo the company count renders a different company each iteration and wraps
    // around after the last one.
    const std::string& number = companies[i++ % companies.size()].licenseNo;
    benchmark::DoNotOptimize(service.Detail(number));
    benchmark::DoNotOptimize(service.Offices(number));
  }
}
BENCHMARK(BM_DetailAndOfficePages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
