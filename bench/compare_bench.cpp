// Comparing two whole-country harvest files: two code page 932 files of N
// lines (530,000 by default, about the whole country) made from a fixed
// seed, the newer with about 1% of lines gone, 1% new and 2% changed (or
// CHANGED% changed, up to 97, to see the cost of many differences). Each
// step runs in a child process so that its peak resident memory is its
// own: reading both files alone (the baseline), then the comparison with
// the change file written. Prints wall time and peak RSS of each, and the
// comparison against the baseline as a ratio.
//
//   bench_compare [LINES [CHANGED% [FOLDER]]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "report/change_file.h"
#include "report/harvest_comparison.h"
#include "web/cp932.h"

namespace {

using orvane::Cp932Literal;

std::vector<std::string> Pool(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* text : utf8) out.push_back(Cp932Literal(text));
  return out;
}

// Lines of a plausible size and make-up: companies with one to three
// offices, a few permits each, Japanese names and addresses.
class LineMaker {
 public:
  explicit LineMaker(unsigned seed) : random_(seed) {}

  orvane::CompanyRecord Make(long company, int office) {
    orvane::CompanyRecord r;
    char licence[48];
    std::snprintf(licence, sizeof licence, "%02ld%06ld", company % 48, company);
    r[0] = licence;
    r[1] = all_;
    r[2] = country_;
    r[3] = Pick(authorities_) + Cp932Literal(" 許可（般-") + std::to_string(company % 7) +
           Cp932Literal("）第") + std::to_string(company) + Cp932Literal("号");
    r[4] = Pick(authorities_);
    r[5] = Pick(kinds_) + Pick(names_) + Pick(names_) + Pick(trades_);
    r[6] = Pick(readings_) + Pick(readings_);
    r[7] = Pick(names_) + Cp932Literal("　") + Pick(given_);
    r[8] = Pick(readings_) + Cp932Literal("　") + Pick(readings_);
    r[9] = office == 0 ? head_ : Pick(names_) + Pick(branches_);
    r[10] = std::to_string(100 + company % 900) + "-" + std::to_string(1000 + office * 7);
    r[11] = Pick(prefectures_) + Pick(names_) + Cp932Literal("市") + Pick(names_) +
            Cp932Literal("町") + std::to_string(company % 30 + 1) + "-" +
            std::to_string(office + 1);
    r[12] = "0" + std::to_string(3 + company % 90) + "-" + std::to_string(1000 + company % 9000);
    r[13] = Pick(forms_);
    r[14] = std::to_string(1000 + company % 99000) + Cp932Literal("千円");
    r[15] = Pick(sidelines_);
    r[16] = Cp932Literal("令和05年04月01日から令和10年03月31日まで");
    for (int k = 0; k < 4; ++k) r[18 + Next(29)] = Pick(permits_);
    const std::string host = "https://etsuran2.mlit.go.jp/TAKKEN/";
    if (office > 0) r[47] = host + "ksEigyo.do?sv_licenseNo=" + licence;
    r[48] = host + "ksGaiyo.do?sv_licenseNo=" + licence;
    return r;
  }

  // One column of `r` set to another value of the same kind.
  void Change(orvane::CompanyRecord& r) {
    switch (Next(5)) {
      case 0:
        r[7] = Pick(names_) + Cp932Literal("　") + Pick(given_);
        break;
      case 1:
        r[11] += Cp932Literal("２階");
        break;
      case 2:
        r[16] = Cp932Literal("令和07年04月01日から令和12年03月31日まで");
        break;
      case 3: {
        std::string& permit = r[18 + Next(29)];
        permit = permit.empty() ? Pick(permits_) : "";
        break;
      }
      default:
        r[14] = std::to_string(5000 + Next(90000)) + Cp932Literal("千円");
        break;
    }
  }

  unsigned Next(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  const std::string& Pick(const std::vector<std::string>& pool) { return pool[Next(pool.size())]; }

  std::mt19937 random_;
  const std::string all_ = Cp932Literal("全業種");
  const std::string country_ = Cp932Literal("全都道府県");
  const std::string head_ = Cp932Literal("主たる営業所");
  const std::vector<std::string> authorities_ =
      Pool({"国土交通大臣", "東京都知事", "大阪府知事", "北海道知事", "福岡県知事"});
  const std::vector<std::string> kinds_ = Pool({"株式会社", "有限会社", "合同会社", ""});
  const std::vector<std::string> names_ =
      Pool({"山田", "田中",   "鈴木", "高橋", "伊藤", "渡辺", "中村", "小林", "加藤", "吉田",
            "山本", "佐々木", "松本", "井上", "木村", "清水", "森",   "池田", "橋本", "石川"});
  const std::vector<std::string> given_ = Pool({"一郎", "花子", "健太", "美咲", "浩二", "直子"});
  const std::vector<std::string> trades_ =
      Pool({"建設", "工業", "組", "工務店", "電気工事", "設備", "塗装", "土木"});
  const std::vector<std::string> readings_ =
      Pool({"ヤマダ", "タナカ", "スズキ", "ケンセツ", "コウギョウ", "デンキ", "セツビ"});
  const std::vector<std::string> branches_ = Pool({"支店", "営業所", "出張所"});
  const std::vector<std::string> prefectures_ =
      Pool({"東京都", "大阪府", "北海道", "神奈川県", "愛知県", "福岡県", "鹿児島県"});
  const std::vector<std::string> forms_ = Pool({"法人", "個人"});
  const std::vector<std::string> sidelines_ = Pool({"有", "無"});
  const std::vector<std::string> permits_ = Pool({"一般建設業", "一般建設業", "特定建設業"});
};

void WriteLine(std::ofstream& out, const orvane::CompanyRecord& r) {
  out << orvane::FormatCompanyLine(r) << "\r\n";
}

// Both files at once, line by line, so that making them takes no memory.
void MakeFiles(long lines, unsigned changed, const std::filesystem::path& older,
               const std::filesystem::path& newer) {
  LineMaker maker(20261112);
  std::ofstream a(older, std::ios::binary);
  std::ofstream b(newer, std::ios::binary);
  a << orvane::CsvHeaderLine() << "\r\n";
  b << orvane::CsvHeaderLine() << "\r\n";
  long written = 0;
  for (long company = 1; written < lines; ++company) {
    const int offices = 1 + (maker.Next(10) == 0) + (maker.Next(20) == 0);
    for (int office = 0; office < offices && written < lines; ++office, ++written) {
      orvane::CompanyRecord r = maker.Make(company, office);
      WriteLine(a, r);
      const unsigned fate = maker.Next(100);
      if (fate == 0) continue;  // Gone.
      if (fate >= 100 - changed) maker.Change(r);
      WriteLine(b, r);
      if (fate == 3) WriteLine(b, maker.Make(company + 10000000, 0));  // New.
    }
  }
}

struct Step {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

Step InChild(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool ok = work();
    std::fflush(stdout);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Step step;
  step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  step.peakKiB = usage.ru_maxrss;
  step.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return step;
}

bool ReadBoth(const std::filesystem::path& older, const std::filesystem::path& newer) {
  for (const auto& path : {older, newer}) {
    orvane::HarvestFileReader reader;
    orvane::HarvestLine line;
    if (!reader.Open(path)) return false;
    while (reader.Next(line)) {
    }
    if (reader.Failed()) return false;
  }
  return true;
}

bool Compare(const std::filesystem::path& older, const std::filesystem::path& newer) {
  orvane::HarvestComparison comparison;
  if (!comparison.Run(older, newer)) {
    std::fprintf(stderr, "%s\n", comparison.ErrorText(orvane::MessageLanguage::English).c_str());
    return false;
  }
  const auto& s = comparison.Summary();
  std::printf("  lines: %lld new, %lld gone, %lld changed, %lld unchanged\n", s.added.lines,
              s.gone.lines, s.changed.lines, s.unchanged.lines);
  std::printf("  companies: %lld new, %lld gone, %lld changed, %lld unchanged\n", s.added.companies,
              s.gone.companies, s.changed.companies, s.unchanged.companies);
  const auto out = orvane::ChangeFilePath(newer);
  return orvane::WriteChangeFile(comparison, out, comparison.NewerEncoding()) ==
         orvane::ChangeFileResult::Written;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 530000;
  const unsigned changed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;
  const std::filesystem::path folder = argc > 2
                                           ? std::filesystem::path(argv[2])
                                           : std::filesystem::temp_directory_path() /
                                                 ("bench-compare-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto older = folder / "older.csv";
  const auto newer = folder / "newer.csv";
  MakeFiles(lines, changed, older, newer);
  std::printf("%ld lines: older %.0f MB, newer %.0f MB\n", lines,
              static_cast<double>(std::filesystem::file_size(older)) / 1e6,
              static_cast<double>(std::filesystem::file_size(newer)) / 1e6);

  const Step read = InChild([&] { return ReadBoth(older, newer); });
  std::printf("read both files:  %6.2f s  peak RSS %6.1f MB\n", read.seconds,
              static_cast<double>(read.peakKiB) / 1024);
  const Step compare = InChild([&] { return Compare(older, newer); });
  std::printf("compare + write:  %6.2f s  peak RSS %6.1f MB  change file %.1f MB\n",
              compare.seconds, static_cast<double>(compare.peakKiB) / 1024,
              static_cast<double>(std::filesystem::file_size(orvane::ChangeFilePath(newer))) / 1e6);
  std::printf("compare / read: %.2f (time), %.2f (memory)\n", compare.seconds / read.seconds,
              static_cast<double>(compare.peakKiB) / static_cast<double>(read.peakKiB));
  if (argc <= 3) std::filesystem::remove_all(folder);
  return read.ok && compare.ok ? 0 : 1;
}
