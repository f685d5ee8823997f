/*
 * Writes and reads the small text description of a history entry, and the time texts that it and
 * the user see. EntryText writes a fixed first line, one "key value" line per field and a closing
 * "end" line. ParseEntryText requires both fixed lines, collects the key lines into a map and
 * checks every required value, so a description written by EntryText reads back into the same
 * entry except for id and storedBytes. Text values pass through Escape and Unescape, numbers
 * through ParseNumber, and the end time through UtcTimeText and ParseUtcTime, which share one
 * exact format.
 */
#include "history_entry.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <type_traits>

namespace orvane {
namespace {

using Clock = std::chrono::system_clock;

// The first line names the format; any other first line is refused as not an entry description.
constexpr std::string_view kFirstLine = "orvane history entry 1";
constexpr std::string_view kLastLine = "end";

// Values stay on one line: control bytes and the escape itself go as %XX,
// every other byte (code page 932 and UTF-8 text) as it is.
std::string Escape(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A newline becomes %0A and a percent sign %25, so no value can split a line, and a literal
    // %25 in an identity is written %2525.
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape and also accepts lowercase hex. A % without two hex digits after it makes the
// whole value bad.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text, so a value ending in "%4" is refused rather than read
    // past its end.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Accepts only a text that is wholly a number. An empty text, a leading '+' or space, trailing
// bytes or an out-of-range value all fail, and signed types also refuse negatives, so counts never
// go below zero.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_signed_v<Number>) {
    if (value < 0) return std::nullopt;
  }
  return value;
}

// "123 45": a size and its compressed size.
bool ParseSizes(std::string_view text, std::uint64_t& size, std::uint64_t& stored) {
  // Splits at the first space only, so "123  45" fails because its second part starts with a
  // space.
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const auto a = ParseNumber<std::uint64_t>(text.substr(0, space));
  const auto b = ParseNumber<std::uint64_t>(text.substr(space + 1));
  if (!a || !b) return false;
  size = *a;
  stored = *b;
  return true;
}

}  // namespace

// Keys are written in a fixed order, and the fields line only for an entry with list fields. An
// empty name still gets its "name " line, which parses back to an empty value.
std::string EntryText(const HistoryEntry& entry) {
  std::string text(kFirstLine);
  const auto line = [&text](std::string_view key, const std::string& value) {
    text += '\n';
    text += key;
    text += ' ';
    text += value;
  };
  line("identity", Escape(entry.identity));
  line("finished", UtcTimeText(entry.finishedAt));
  line("lines", std::to_string(entry.lines));
  line("companies", std::to_string(entry.companies));
  line("encoding", entry.encoding == CsvEncoding::Utf8Bom ? "utf-8-bom" : "cp932");
  line("name", Escape(entry.originalName));
  line("csv", std::to_string(entry.csvBytes) + " " + std::to_string(entry.csvStoredBytes));
  if (entry.hasListFields) {
    line("fields",
         std::to_string(entry.listFieldsBytes) + " " + std::to_string(entry.listFieldsStoredBytes));
  }
  text += '\n';
  text += kLastLine;
  text += '\n';
  return text;
}

ParsedEntry ParseEntryText(std::string_view text) {
  // A description cut short loses its last line, so "end" proves it whole.
  if (!text.starts_with(std::string(kFirstLine) + "\n")) return {{}, "not an entry description"};
  if (!text.ends_with("\n" + std::string(kLastLine) + "\n")) {
    return {{}, "the entry description is cut short"};
  }
  // Both fixed lines are cut off, leaving key lines that each end in a newline. A description with
  // no key lines leaves nothing and then fails on identity.
  text.remove_prefix(kFirstLine.size() + 1);
  text.remove_suffix(kLastLine.size() + 1);

  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The key runs to the first space and the value is the rest, which may be empty or contain
    // more spaces. If a key appears twice, emplace keeps the first value.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
      return {{}, "a line of the entry description has no value"};
    // Keys this version does not know are left for the version that wrote
    // them.
    values.emplace(std::string(line.substr(0, space)), std::string(line.substr(space + 1)));
  }

  HistoryEntry entry;
  const auto value = [&values](std::string_view key) -> std::optional<std::string_view> {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return std::string_view(found->second);
  };
  const auto bad = [](std::string_view key) {
    return ParsedEntry{{}, "the entry description's " + std::string(key) + " is missing or bad"};
  };

  const auto identity = value("identity");
  const auto identityBytes = identity ? Unescape(*identity) : std::nullopt;
  if (!identityBytes) return bad("identity");
  entry.identity = *identityBytes;

  const auto finished = value("finished");
  const auto finishedAt = finished ? ParseUtcTime(*finished) : std::nullopt;
  if (!finishedAt) return bad("finished");
  entry.finishedAt = *finishedAt;

  const auto lines = value("lines");
  const auto lineCount = lines ? ParseNumber<long long>(*lines) : std::nullopt;
  if (!lineCount) return bad("lines");
  entry.lines = *lineCount;

  const auto companies = value("companies");
  const auto companyCount = companies ? ParseNumber<long long>(*companies) : std::nullopt;
  if (!companyCount) return bad("companies");
  entry.companies = *companyCount;

  const auto encoding = value("encoding");
  // A missing encoding matches neither name, so it is bad just like an unknown one.
  if (encoding == "cp932") {
    entry.encoding = CsvEncoding::Cp932;
  } else if (encoding == "utf-8-bom") {
    entry.encoding = CsvEncoding::Utf8Bom;
  } else {
    return bad("encoding");
  }

  const auto name = value("name");
  const auto nameBytes = name ? Unescape(*name) : std::nullopt;
  if (!nameBytes) return bad("name");
  entry.originalName = *nameBytes;

  const auto csv = value("csv");
  if (!csv || !ParseSizes(*csv, entry.csvBytes, entry.csvStoredBytes)) return bad("csv");

  // The fields line is optional, but when present it must parse, and only then does the entry
  // claim list fields.
  if (const auto fields = value("fields")) {
    if (!ParseSizes(*fields, entry.listFieldsBytes, entry.listFieldsStoredBytes)) {
      return bad("fields");
    }
    entry.hasListFields = true;
  }
  return {entry, {}};
}

// Floors to the millisecond and then to the second, so the fraction is always 0 to 999, even for
// times before 1970. For example, 7.0899 seconds past a minute is written 07.089.
std::string UtcTimeText(Clock::time_point time) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
  const auto whole = std::chrono::floor<std::chrono::seconds>(millis);
  const std::time_t seconds = Clock::to_time_t(whole);
  const int fraction = static_cast<int>((millis - whole).count());
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

std::optional<Clock::time_point> ParseUtcTime(std::string_view text) {
  // Exactly the form UtcTimeText writes.
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
    return std::nullopt;
  }
  const auto field = [text](std::size_t at, std::size_t length) {
    return ParseNumber<int>(text.substr(at, length));
  };
  const auto year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
             minute = field(14, 2), second = field(17, 2), millis = field(20, 3);
  if (!year || !month || !day || !hour || !minute || !second || !millis) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // date.ok() refuses days such as February 30. A second of 60 is accepted and simply carries into
  // the next minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  return Clock::time_point(std::chrono::sys_days(date)) + std::chrono::hours(*hour) +
         std::chrono::minutes(*minute) + std::chrono::seconds(*second) +
         std::chrono::milliseconds(*millis);
}

// Shows minutes only, in the local time zone; it is for the user, not for storage.
std::string LocalTimeText(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
  return text;
}

}  // namespace orvane
