/*
 * Parses the command line into Options and supplies the usage text. ReadOptions walks the
 * arguments once: each flag is matched, and the value and number helpers consume the argument
 * after it. Numbers go through ReadNumber with an inclusive range, and --mutate goes through
 * ReadMutation. After the loop, flags that only work together are checked. The first problem found
 * is returned as a message instead of options.
 */
#include "standin/options.h"

#include <charconv>

#include "standin/mutation.h"

namespace orvane::standin {
namespace {

// Parses the whole text as a base-10 Number in [low, high], both ends included, and leaves out
// untouched on failure. For --port, "65536" fails the range, "12x" fails because parsing stops
// before the x, and "-1" into an unsigned type fails because from_chars rejects the sign.
template <typename Number>
bool ReadNumber(std::string_view text, Number low, Number high, Number& out) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return false;
  }
  out = value;
  return true;
}

// "SEED:PERCENT", PERCENT a decimal number with a point, if any.
bool ReadMutation(std::string_view text, Options& o) {
  // The first colon splits the seed from the percent: "7:2.5" gives seed 7 and 2.5 percent.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view percent = text.substr(colon + 1);
  double value = 0;
  // The fixed format accepts "2.5" and "3" but not "1e1", where parsing stops before the e.
  const auto [end, error] = std::from_chars(percent.data(), percent.data() + percent.size(), value,
                                            std::chars_format::fixed);
  // Negating the range test also rejects NaN, which fails both comparisons.
  if (percent.empty() || error != std::errc() || end != percent.data() + percent.size() ||
      !(value >= 0 && value <= kMaxMutationPercent)) {
    return false;
  }
  // These are set before the seed is parsed. A bad seed still makes ReadOptions return an error,
  // so the partly filled Options are never used.
  o.mutate = true;
  o.mutatePercent = value;
  return ReadNumber(text.substr(0, colon), std::uint64_t{0}, UINT64_MAX, o.mutateSeed);
}

}  // namespace

std::string_view UsageText() {
  return R"(usage: orvane-standin [options]
An offline HTTPS stand-in of the construction licence search service, on 127.0.0.1.
  --port N            port to listen on; 0 (the default) picks a free one
  --cert FILE --key FILE
                      PEM certificate and private key to serve with
  --ca-out FILE       without --cert: make a certificate for 127.0.0.1 and
                      localhost and write the authority that signed it here;
                      with --cert: copy the certificate here
  --plain             plain HTTP instead of HTTPS (for debugging)
  --seed N            seed of the generated data set (default 1)
  --companies N       companies in the generated data set (default 200)
  --asterisk-names PERCENT
                      in the generated data set, PERCENT of the companies
                      have a ＊ in the name and the representative's name
  --short-permit-row PERCENT
                      in the generated data set, PERCENT of the companies
                      without a permit in the last trade have a detail page
                      whose permit row lacks its last cell
  --data FILE         serve this data set file instead of a generated one
  --mutate SEED:PERCENT
                      serve the data set as it would be a month later:
                      PERCENT % of the companies new, as many gone, as many
                      with a change the result list shows and as many with
                      a change only the company's pages show (PERCENT a
                      decimal number from 0 to 30)
  --write-mutations FILE
                      write the changes of --mutate to FILE, one a line
  --write-data FILE   write the data set (mutated, with --mutate) to FILE
                      and exit
  --require-session   a search without the session cookie gets the empty form
  --session-requests N
                      a session expires after N requests with its cookie
  --session-seconds S a session expires S seconds after its cookie was set
  --faults FILE       fault rules, one per line
  --fault RULE        one more fault rule (repeatable)
  --latency-ms N      wait N milliseconds before every answer
  --office-post-only  the office page comes only from a POST of the detail
                      page's hidden form fields and CMD=init; a GET gets
                      the error page
  --deep-page-limit N result pages beyond page N of a search answer 504
  --outage-from N --outage-seconds S [--outage-mode reset|503]
                      from the Nth request under /TAKKEN/ on, every such
                      request is reset (the default) or answered 503 for S
                      seconds
  --hit-line SHAPE    hit-count line of result pages: live (the default:
                      count and shown range on one line, with resultCount,
                      pageCount and dispPage inputs) or documented
  --thousands         write counts on result pages with separators (26,906)
  --version           print the version and exit
The first line on standard output is "listening on 127.0.0.1:PORT".
)";
}

// Flags may come in any order and may repeat: a later value overwrites an earlier one, except
// --fault, which appends.
OptionsRead ReadOptions(std::span<const std::string_view> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the next argument as the value and moves i past it; returns false when the flag is the
    // last argument.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = std::string(args[++i]);
      return true;
    };
    // ReadNumber deduces one Number type from low, high and out together, so the bounds must be of
    // the field's own type, as std::uint64_t{0} is for --seed.
    const auto number = [&](auto low, auto high, auto& out) {
      return i + 1 < args.size() && ReadNumber(args[++i], low, high, out);
    };
    bool ok = true;
    if (arg == "--port") {
      ok = number(0, 65535, o.port);
    } else if (arg == "--cert") {
      ok = value(o.certFile);
    } else if (arg == "--key") {
      ok = value(o.keyFile);
    } else if (arg == "--ca-out") {
      ok = value(o.caOut);
    } else if (arg == "--plain") {
      o.plain = true;
    } else if (arg == "--seed") {
      ok = number(std::uint64_t{0}, UINT64_MAX, o.seed);
    } else if (arg == "--companies") {
      ok = number(0, 100000, o.companies);
    } else if (arg == "--asterisk-names") {
      ok = number(0, 100, o.asteriskPercent);
    } else if (arg == "--short-permit-row") {
      ok = number(0, 100, o.shortRowPercent);
    } else if (arg == "--data") {
      ok = value(o.dataFile);
    } else if (arg == "--mutate") {
      ok = i + 1 < args.size() && ReadMutation(args[++i], o);
    } else if (arg == "--write-mutations") {
      ok = value(o.writeMutations);
    } else if (arg == "--write-data") {
      ok = value(o.writeData);
    } else if (arg == "--require-session") {
      o.requireSession = true;
    } else if (arg == "--session-requests") {
      ok = number(1, 1000000000, o.sessionRequests);
    } else if (arg == "--session-seconds") {
      ok = number(1, 1000000000, o.sessionSeconds);
    } else if (arg == "--faults") {
      ok = value(o.faultsFile);
    } else if (arg == "--fault") {
      // emplace_back adds an empty rule that value then fills. If no argument follows, the empty
      // rule stays, but the error return discards these Options.
      ok = value(o.faultRules.emplace_back());
    } else if (arg == "--latency-ms") {
      ok = number(0, 600000, o.latencyMs);
    } else if (arg == "--office-post-only") {
      o.officePostOnly = true;
    } else if (arg == "--deep-page-limit") {
      ok = number(1, 1000000000, o.deepPageLimit);
    } else if (arg == "--outage-from") {
      ok = number(1, 1000000000, o.outageFrom);
    } else if (arg == "--outage-seconds") {
      ok = number(1, 1000000, o.outageSeconds);
    } else if (arg == "--outage-mode") {
      // Any mode other than "reset", including a missing one, leaves outageReset false; a missing
      // or unknown mode also makes ok false.
      std::string mode;
      ok = value(mode) && (mode == "reset" || mode == "503");
      o.outageReset = mode == "reset";
    } else if (arg == "--hit-line") {
      std::string shape;
      ok = value(shape) && (shape == "live" || shape == "documented");
      o.liveHitLine = shape == "live";
    } else if (arg == "--thousands") {
      o.thousands = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      // There are no positional arguments: any word not listed here is an error.
      return {std::nullopt, "unknown option " + std::string(arg)};
    }
    // "--port 70000", or "--port" given last, both give "--port needs a valid value".
    if (!ok) return {std::nullopt, std::string(arg) + " needs a valid value"};
  }
  // A lone --outage-from or --outage-seconds is rejected here.
  if ((o.outageFrom > 0) != (o.outageSeconds > 0)) {
    return {std::nullopt, "--outage-from and --outage-seconds go together"};
  }
  if (!o.writeMutations.empty() && !o.mutate) {
    return {std::nullopt, "--write-mutations needs --mutate"};
  }
  // Both or neither; --ca-out alone is allowed and its meaning depends on whether --cert is given.
  if (o.certFile.empty() != o.keyFile.empty()) {
    return {std::nullopt, "--cert and --key go together"};
  }
  return {o, {}};
}

}  // namespace orvane::standin
