#include "cli_options.h"

#include <getopt.h>

#include <set>

#include "option_checks.h"
#include "option_table.h"
#include "option_values.h"

namespace orvane::cli {
namespace {

using namespace opt;

// The words for what getopt_long found wrong: `code` is '?' or ':' and
// `which` its optopt; a long option's argument was the one before `next`.
std::string OptionError(int code, int which, const std::vector<std::string>& strings, int next,
                        Language lang) {
  if (which == 'v') which = kVersion;
  if (code == ':') {
    return Say(lang, NameOf(which) + " needs a value", NameOf(which) + " には値が必要です");
  }
  if (which != 0 && SpecOf(which) != nullptr) {
    return Say(lang, NameOf(which) + " takes no value", NameOf(which) + " に値は指定できません");
  }
  if (which != 0) {
    const std::string shortName = std::string("-") + static_cast<char>(which);
    return Say(lang, "unknown option " + Quoted(shortName),
               "不明なオプションです: " + Quoted(shortName));
  }
  const std::string& arg = strings[static_cast<std::size_t>(next - 1)];
  const std::string given = arg.substr(0, arg.find('='));
  std::string candidates;
  int count = 0;
  for (const Spec& spec : kSpecs) {
    const std::string name = std::string("--") + spec.name;
    if (name.compare(0, given.size(), given) != 0) continue;
    candidates += (count++ == 0 ? "" : ", ") + name;
  }
  if (count > 1) {
    return Say(lang, "option " + Quoted(given) + " is ambiguous: " + candidates,
               "オプション " + Quoted(given) + " は複数に当てはまります: " + candidates);
  }
  return Say(lang, "unknown option " + Quoted(given), "不明なオプションです: " + Quoted(given));
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args, Language lang) {
  ParseResult result;
  CliOptions& o = result.options;
  std::set<int> seen;

  // getopt_long wants writable argument strings and a program name first.
  std::vector<std::string> strings = {"orvane-harvest"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());
  std::vector<option> longOptions;
  for (const Spec& spec : kSpecs) {
    longOptions.push_back(
        {spec.name, spec.takesValue ? required_argument : no_argument, nullptr, spec.id});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // Errors are worded here, in the user's language; "+" stops at the first
  // argument that is no option, and 0 starts a new scan.
  opterr = 0;
  optind = 0;
  while (true) {
    int id = getopt_long(argc, argv.data(), kShortOptions, longOptions.data(), nullptr);
    if (id == -1) break;
    if (id == 'v') id = kVersion;
    if (id == '?' || id == ':') {
      result.error = OptionError(id, optopt, strings, optind, lang);
      return result;
    }
    if (!seen.insert(id).second) {
      result.error = Say(lang, NameOf(id) + " is given more than once",
                         NameOf(id) + " が 2 回以上指定されています");
      return result;
    }
    const std::string value = optarg != nullptr ? optarg : "";
    if (!TakeOptionValue(id, value, o, result.error, lang)) return result;
    if (id == kCompareFiles) {
      // The newer file is the argument after the option's own.
      if (optind >= argc || (strings[static_cast<std::size_t>(optind)].size() > 1 &&
                             strings[static_cast<std::size_t>(optind)][0] == '-')) {
        result.error = Say(lang, "--compare needs two files: --compare OLDER NEWER",
                           "--compare には 2 つのファイルが必要です: --compare 古い方 新しい方");
        return result;
      }
      o.compareNewer = strings[static_cast<std::size_t>(optind++)];
    }
  }
  if (optind < argc) {
    result.error =
        Say(lang, "unexpected argument " + Quoted(strings[static_cast<std::size_t>(optind)]),
            "余分な引数です: " + Quoted(strings[static_cast<std::size_t>(optind)]));
    return result;
  }
  // A listing, --help or --version: nothing else matters.
  if (o.command != Command::Harvest) return result;
  result.error = CheckOptions(seen, o, lang);
  return result;
}

}  // namespace orvane::cli
