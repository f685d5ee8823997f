// What a run does with an unfinished run into the same file: go on with
// it (--resume), start anew (--restart), or, with neither, refuse, so that
// a day of work is never replaced by a forgotten option.
#pragma once

#include <optional>
#include <string>

#include "cli_options.h"
#include "harvest/file_claim.h"
#include "harvest/selection.h"
#include "messages.h"

namespace orvane::cli {

struct ResumeChoice {
  std::string error;  // A usage error; the run does not start.
  bool resume = false;
  // With resume: the run's own selection, encoding and service host.
  SelectionSnapshot selection;
  CsvEncoding encoding = CsvEncoding::Cp932;
  std::string host;
};

// `built` is the selection the options make (unused when none was given
// with --resume); `baseUrl` the service the options name.
ResumeChoice ChooseResume(const CliOptions& options, const std::optional<UnfinishedRun>& unfinished,
                          const SelectionSnapshot& built, const std::string& baseUrl,
                          Language lang);

}  // namespace orvane::cli
