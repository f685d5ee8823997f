/*
 * Decides what a response page is, given the kind of page asked for. RecognisePage first rules out
 * pages no request can want (a firewall rejection, a human check). It then accepts the asked-for
 * kind: a result list by its hit-count scan, and a company or office page by its own markers, but
 * in both cases only when its closing tag arrived. Failing that, it names the trouble the page
 * shows, or Unknown. DescribePage turns each kind into a few words for the log and messages.
 */
#include "page_recognition.h"

#include <string>

#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/html_text.h"

namespace orvane {
namespace {

// Built once from code-page 932 literals, on the first call of Texts, and shared by every later
// call.
struct Markers {
  std::string mainOfficePrefix = Cp932Literal("主たる");
  std::string systemError = Cp932Literal("システムエラー");
  std::string warningImage = Cp932Literal("alt=\"警告\"");
};

const Markers& Texts() {
  static const Markers markers;
  return markers;
}

bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// Only `text` is lowered, byte by byte; `lowerNeedle` must already be lowercase, so "</HTML>" in a
// page matches "</html>".
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
  if (lowerNeedle.size() > text.size()) return false;
  for (std::size_t at = 0; at + lowerNeedle.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < lowerNeedle.size() && AsciiLower(text[at + k]) == lowerNeedle[k]) {
      ++k;
    }
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

// A page that arrived whole ends with its closing tag; one cut short
// would put the first part of a table in the file as if it were all.
bool EndsWhole(const PageLines& lines) {
  // Blank lines are skipped without counting, so </html> must sit within the last five non-blank
  // lines; a sixth line of trailing text after it makes the page count as cut short.
  int looked = 0;
  for (auto line = lines.rbegin(); line != lines.rend() && looked < 5; ++line) {
    if (Trim(*line).empty()) continue;
    if (ContainsNoCase(*line, "</html>")) return true;
    ++looked;
  }
  return false;
}

bool AnyLine(const PageLines& lines, std::string_view needle) {
  for (const auto& line : lines) {
    if (Contains(line, needle)) return true;
  }
  return false;
}

bool IsCompanyPage(const PageLines& lines) {
  bool licence = false;
  bool name = false;
  for (const auto& line : lines) {
    const std::string t = LabelRowStart(Trim(line));
    if (Copy(t, 2, 2) != "th") continue;
    const int label = FindLabel(DetailRowLabel(t));
    // Both labels must be found on some header row, in any order and any number of times; either
    // one alone is not enough.
    licence = licence || label == 0;
    name = name || label == 1;
  }
  return licence && name;
}

bool IsOfficePage(const PageLines& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // One table line naming either office class is enough.
    if (Contains(line, "<table") && (Contains(line, "re_office") || Contains(line, "re_eigyo"))) {
      return true;
    }
    // The office table's first row is the main office.
    if (Copy(Trim(line), 2, 3) == "tr>" &&
        StripTags(Trim(LineAt(lines, i + 1))).rfind(Texts().mainOfficePrefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

bool IsSearchForm(const PageLines& lines) {
  return AnyLine(lines, "kensetuKensakuForm") || AnyLine(lines, "name=\"kenCode\"") ||
         AnyLine(lines, "name='kenCode'");
}

bool HasMarkers(const PageLines& lines, PageKind asked) {
  switch (asked) {
    case PageKind::Company:
      return IsCompanyPage(lines);
    case PageKind::Office:
      return IsOfficePage(lines);
    case PageKind::SearchForm:
      // The warm-up takes whatever the service answers that is not trouble.
      return true;
    // Result lists and failure pages are judged by RecognisePage itself; any other kind never
    // counts as carrying its markers.
    default:
      return false;
  }
}

}  // namespace

PageKind RecognisePage(const PageLines& lines, PageKind asked) {
  // Pages that no asked-for page can be, whatever else they hold.
  if (AnyLine(lines, "The requested URL was rejected")) return PageKind::Rejected;
  for (const auto& line : lines) {
    if (ContainsNoCase(line, "confirm you are human")) return PageKind::HumanCheck;
  }

  if (asked == PageKind::ResultList || asked == PageKind::FailurePage) {
    const HitCountScan hits = ScanHitCount(lines);
    if (hits.failurePage) return PageKind::FailurePage;
    // A negative hit count means no count line was found. A failure page is taken even without its
    // closing tag.
    if (hits.hitCount >= 0 && EndsWhole(lines)) return PageKind::ResultList;
  } else if (asked != PageKind::SearchForm && HasMarkers(lines, asked) && EndsWhole(lines)) {
    return asked;
  }

  // This order decides which trouble a mixed page is called: a warning image wins over an error
  // text, and either wins over the search form.
  if (AnyLine(lines, Texts().warningImage)) return PageKind::Warning;
  if (AnyLine(lines, Texts().systemError) || AnyLine(lines, "id=\"information_body\"")) {
    return PageKind::SystemError;
  }
  // A warm-up takes anything here that is not trouble, even a page the checks below would call
  // Unknown.
  if (asked == PageKind::SearchForm) return asked;
  if (IsSearchForm(lines)) return PageKind::SearchForm;
  return PageKind::Unknown;
}

std::string_view DescribePage(PageKind kind) {
  switch (kind) {
    case PageKind::ResultList:
      return "a result page";
    case PageKind::FailurePage:
      return "the failure page";
    case PageKind::Company:
      return "a company page";
    case PageKind::Office:
      return "an office page";
    case PageKind::SearchForm:
      return "the search form (session expired)";
    case PageKind::SystemError:
      return "the service's error page";
    case PageKind::Rejected:
      return "a rejection by the service's firewall";
    case PageKind::HumanCheck:
      return "a human check";
    case PageKind::Warning:
      return "a warning or maintenance page";
    case PageKind::Unknown:
      break;
  }
  // Unknown, and any value the switch does not list, ends here.
  return "a page that is none of the service's";
}

}  // namespace orvane
