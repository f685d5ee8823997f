// Time of the text helpers and page scans per byte and per page. The page
// sizes span 20 KB to 2 MB, so a cost that grows faster than the page shows
// as a rising time per byte; memcpy of the same bytes is the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "harvest/page_scan.h"
#include "web/cp932.h"
#include "web/html_text.h"
#include "web/text_file.h"

namespace {

using namespace orvane;

// A page of table rows in code page 932, about `bytes` long.
std::string SamplePage(std::size_t bytes) {
  // The row is converted once and then appended whole until the page reaches at least `bytes`. The
  // page can therefore overshoot the requested size by up to one row.
  const std::string row = Cp932Literal(
      "<tr class=\"re_summ_odd\">\r\n<td class=\"cell\">東京都知事</td>\r\n"
      "<td><a href=\"#\" onclick=\"js_ShowDetail('13012345');\">株式会社表ソ建設</a></td>\r\n"
      "<td>〒１００－０００１<br />東京都千代田区１－２－３<br /></td>\r\n</tr>\r\n");
  std::string page;
  while (page.size() < bytes) page += row;
  return page;
}

// Iterations times bytes lets the library report a rate in bytes per second, which is the figure
// compared across page sizes.
void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Memcpy(benchmark::State& state) {
  const std::string page = SamplePage(static_cast<std::size_t>(state.range(0)));
  std::string copy(page.size(), '\0');
  // The destination is allocated before the loop, so only the copy itself is timed. DoNotOptimize
  // keeps the compiler from dropping the copy.
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
  }
  SetBytes(state, page.size());
}

void BM_StripTags(benchmark::State& state) {
  const std::string page = SamplePage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(StripTags(page));
  SetBytes(state, page.size());
}

void BM_SplitLines(benchmark::State& state) {
  const std::string page = SamplePage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SplitLines(page));
  SetBytes(state, page.size());
}

void BM_StripTagsPerLine(benchmark::State& state) {
  // The split happens outside the loop, so only the per-line StripTags calls are timed. The byte
  // count is the sum of the lines' sizes rather than the page size.
  const PageLines lines = SplitLines(SamplePage(static_cast<std::size_t>(state.range(0))));
  std::size_t bytes = 0;
  for (const auto& line : lines) bytes += line.size();
  for (auto _ : state) {
    for (const auto& line : lines) benchmark::DoNotOptimize(StripTags(line));
  }
  SetBytes(state, bytes);
}

// Each benchmark runs at sizes from 20 << 10 = 20480 bytes up to 2 << 20 = 2097152 bytes, with the
// intermediate sizes stepped by the library's multiplier of 10.
#define PAGE_SIZES ->RangeMultiplier(10)->Range(20 << 10, 2 << 20)
BENCHMARK(BM_Memcpy) PAGE_SIZES;
BENCHMARK(BM_StripTags) PAGE_SIZES;
BENCHMARK(BM_SplitLines) PAGE_SIZES;
BENCHMARK(BM_StripTagsPerLine) PAGE_SIZES;

// A detail page and a 50-row result page in the service's layout.
std::string DetailPage() {
  std::string page = "<html>\r\n<table>\r\n";
  const char* labels[] = {
      "許可番号",       "商号又は名称",   "代表者の氏名", "主たる営業所の所在地",
      "電話番号",       "法人・個人区分", "資本金額",     "建設業以外の兼業の有無",
      "許可の有効期間", "許可条件"};
  // There are ten label rows, each followed by the same cell holding a phonetic reading and an
  // address.
  for (const char* label : labels) {
    page += "<tr>\r\n<th class=\"th\">" + std::string(label) + "</th>\r\n";
    page +=
        "<td><p class=\"phonetic\">カブシキガイシャ</p>〒１００－０００１<br "
        "/>東京都千代田区１－２</td>\r\n</tr>\r\n";
  }
  page += "<tr class=\"re_summ_odd\">\r\n";
  // For i from 0 to 28, i % 3 == 0 holds at 0, 3, …, 27, so 10 of the 29 cells hold "1" and the
  // rest are empty.
  for (int i = 0; i < 29; ++i) page += i % 3 == 0 ? "<td>1</td>\r\n" : "<td></td>\r\n";
  page += "</tr>\r\n</table>\r\n</html>\r\n";
  return Cp932Literal(page);
}

std::string ResultPage() {
  // The hit-count line claims 50 results, and the loop below emits exactly 50 rows, so the count
  // and the rows agree.
  std::string page = "<html>\r\n<p style=\"x\">検索結果：50件</p>\r\n<table>\r\n";
  for (int i = 0; i < 50; ++i) {
    page +=
        "<tr>\r\n<td>1</td>\r\n<td>東京都知事</td>\r\n<td>x</td>\r\n"
        "<td><a onclick=\"js_ShowDetail('13012345')\">株式会社</a></td>\r\n<td>y</td>\r\n"
        "<td>主たる営業所</td>\r\n</tr>\r\n";
  }
  return Cp932Literal(page + "</table>\r\n</html>\r\n");
}

void BM_DetailPage(benchmark::State& state) {
  const std::string page = DetailPage();
  for (auto _ : state) {
    CompanyRecord record;
    // The record is fresh on each iteration, so values from the previous scan never carry over.
    // SplitLines is inside the timed loop, so its cost is included.
    ScanDetailPage(SplitLines(page), record, [] { return false; });
    benchmark::DoNotOptimize(record);
  }
  SetBytes(state, page.size());
}

void BM_ResultPage(benchmark::State& state) {
  const std::string page = ResultPage();
  for (auto _ : state) {
    // One split serves both scans, as it would for a single fetched result page.
    const PageLines lines = SplitLines(page);
    benchmark::DoNotOptimize(ScanHitCount(lines));
    benchmark::DoNotOptimize(CollectResultRows(lines));
  }
  SetBytes(state, page.size());
}

BENCHMARK(BM_DetailPage);
BENCHMARK(BM_ResultPage);

}  // namespace

// BENCHMARK_MAIN supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
