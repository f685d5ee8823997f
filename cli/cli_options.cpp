#include "cli_options.h"

#include <functional>
#include <map>

#include "harvest/catalog.h"
#include "web/service_settings.h"

namespace orvane::cli {
namespace {

// A whole decimal number in [low, high], or nothing.
std::optional<int> ReadNumber(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// "all" gives an empty list; otherwise every item must be a number in range.
bool ReadNumberList(const std::string& text, int low, int high, std::vector<int>& out,
                    std::string& bad) {
  out.clear();
  if (text == "all") return true;
  for (const auto& part : SplitCommas(text)) {
    const auto value = ReadNumber(part, low, high);
    if (!value) {
      bad = part;
      return false;
    }
    out.push_back(*value);
  }
  return true;
}

bool IsValidService(const std::string& service) {
  const std::size_t colon = service.rfind(':');
  const std::string host = service.substr(0, colon);
  if (host.empty()) return false;
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return colon == std::string::npos || ReadNumber(service.substr(colon + 1), 1, 65535).has_value();
}

}  // namespace

std::string UsageText() {
  return R"(Usage:
  orvane-harvest --out FILE [--prefectures all|N[,N...]] [--city-mode N --cities all|NAME[,NAME...]]
                 [--categories all|I[,I...]] [--service HOST[:PORT]] [--ca-file PEM] [--pause-ms MS]
                 [--encoding cp932|utf-8] [--quiet]
  orvane-harvest --list-prefectures | --list-cities N | --list-categories
  orvane-harvest --help | --version

Collects the public records of licensed construction businesses from the
licence search service into a CSV file, exactly as the Orvane window does.

Selection (the same choices as the window's lists):
  --prefectures all|N,...   prefecture numbers 1-47 (default: all)
  --city-mode N             search the cities of prefecture N instead ...
  --cities all|NAME,...     ... all of them, or the named ones (as --list-cities N prints them)
  --categories all|I,...    positions 0-57 in the category list (default: all);
                            see --list-categories

Output:
  --out FILE                the CSV file; an existing file is replaced
  --encoding cp932|utf-8    cp932 (default): the window's file, byte for byte;
                            utf-8: the same text in UTF-8 with a byte-order mark

Service:
  --service HOST[:PORT]     the search service (default: etsuran2.mlit.go.jp)
  --ca-file PEM             a certificate to trust besides the system's
  --pause-ms MS             pause after each page (default 500); below 500 only
                            for a host other than the public service

Progress goes to stderr: one updating line on a terminal, plain lines
otherwise, nothing with --quiet.

Exit codes:
  0    companies were written
  1    nothing was found (the file holds the header line only)
  2    usage error
  3    the service failed (its failure page, or a page that could not be fetched)
  4    the CSV file could not be created or written
  130  interrupted (SIGINT or SIGTERM); the file keeps its complete lines
)";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  CliOptions& o = result.options;
  std::string& error = result.error;
  bool sawPrefectures = false;
  bool sawCities = false;
  bool sawOut = false;
  std::optional<Command> listCommand;

  const std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--out",
       [&](const std::string& v) {
         o.out = v;
         sawOut = true;
         return !v.empty();
       }},
      {"--prefectures",
       [&](const std::string& v) {
         sawPrefectures = true;
         std::string bad;
         if (ReadNumberList(v, 1, kPrefectureCount, o.prefectures, bad)) return true;
         error = "prefecture \"" + bad + "\" is not a number from 1 to 47";
         return false;
       }},
      {"--city-mode",
       [&](const std::string& v) {
         const auto n = ReadNumber(v, 1, kPrefectureCount);
         if (!n) error = "--city-mode needs a prefecture number from 1 to 47, not \"" + v + "\"";
         o.cityMode = n.value_or(0);
         return n.has_value();
       }},
      {"--cities",
       [&](const std::string& v) {
         sawCities = true;
         o.cities.clear();
         if (v == "all") return true;
         for (const auto& name : SplitCommas(v)) {
           if (name.empty()) {
             error = "--cities has an empty name";
             return false;
           }
           o.cities.push_back(name);
         }
         return true;
       }},
      {"--categories",
       [&](const std::string& v) {
         std::string bad;
         if (ReadNumberList(v, 0, kCategoryCount - 1, o.categories, bad)) return true;
         error = "category \"" + bad + "\" is not a position from 0 to 57";
         return false;
       }},
      {"--service",
       [&](const std::string& v) {
         o.service = v;
         if (!IsValidService(v)) error = "--service needs HOST or HOST:PORT, not \"" + v + "\"";
         return error.empty();
       }},
      {"--ca-file",
       [&](const std::string& v) {
         o.caFile = v;
         return !v.empty();
       }},
      {"--pause-ms",
       [&](const std::string& v) {
         o.pauseMs = ReadNumber(v, 0, 3600000);
         if (!o.pauseMs) error = "--pause-ms needs a number of milliseconds, not \"" + v + "\"";
         return o.pauseMs.has_value();
       }},
      {"--encoding",
       [&](const std::string& v) {
         if (v == "cp932") {
           o.encoding = CsvEncoding::Cp932;
         } else if (v == "utf-8" || v == "utf8") {
           o.encoding = CsvEncoding::Utf8Bom;
         } else {
           error = "--encoding is cp932 or utf-8, not \"" + v + "\"";
           return false;
         }
         return true;
       }},
      {"--list-cities",
       [&](const std::string& v) {
         listCommand = Command::ListCities;
         const auto n = ReadNumber(v, 1, kPrefectureCount);
         if (!n) error = "--list-cities needs a prefecture number from 1 to 47, not \"" + v + "\"";
         o.cityMode = n.value_or(0);
         return n.has_value();
       }},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--quiet", [&] { o.quiet = true; }},
      {"--list-prefectures", [&] { listCommand = Command::ListPrefectures; }},
      {"--list-categories", [&] { listCommand = Command::ListCategories; }},
      {"--help", [&] { listCommand = Command::Help; }},
      {"-h", [&] { listCommand = Command::Help; }},
      {"--version", [&] { listCommand = Command::Version; }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    const std::size_t eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (const auto flag = flags.find(name); flag != flags.end() && !value) {
      flag->second();
      continue;
    }
    const auto option = valued.find(name);
    if (option == valued.end()) {
      error = "unknown option \"" + args[i] + "\"";
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return result;
      }
      value = args[++i];
    }
    if (!option->second(*value)) {
      if (error.empty()) error = name + " needs a value";
      return result;
    }
  }

  if (listCommand) {
    o.command = *listCommand;
    return result;
  }
  if (!sawOut) {
    error = "--out FILE is required";
  } else if ((o.cityMode != 0) != sawCities) {
    error = "--city-mode N and --cities go together";
  } else if (o.cityMode != 0 && sawPrefectures) {
    error = "--prefectures cannot be combined with --city-mode";
  } else if (o.pauseMs && *o.pauseMs < ServiceSettings::kMinimumPauseMs) {
    ServiceSettings settings;
    if (!o.service.empty()) settings.host = o.service;
    if (settings.UsesDefaultHost()) {
      error =
          "--pause-ms below 500 is only allowed with --service naming another host: the "
          "public service always gets a pause of at least 500 ms after each page";
    }
  }
  return result;
}

}  // namespace orvane::cli
