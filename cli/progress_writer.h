// Where the command line's progress goes: stderr as one line rewritten in
// place, as plain lines with a time stamp, as JSON, or nowhere.
#pragma once

#include <cstdio>
#include <string>

#include "cli_options.h"

namespace orvane::cli {

class ProgressWriter {
 public:
  enum class Style {
    Terminal,  // One line, rewritten in place and cut to the terminal's width.
    Lines,     // One plain line per update, with a time stamp.
    Json,      // One JSON object per update and line.
    Quiet,     // Nothing.
  };

  ProgressWriter(Style style, std::FILE* out) : style_(style), out_(out) {}

  Style GetStyle() const { return style_; }
  // One update: `text` (UTF-8) for a person, `json` for a script; each
  // without a line end.
  void Write(const std::string& text, const std::string& json);
  // Ends the line a terminal was rewriting, so that what follows starts on
  // a line of its own.
  void End();

 private:
  const Style style_;
  std::FILE* const out_;
  bool lineOpen_ = false;
};

// The style the options ask for: --quiet, --progress, or by whether stderr
// is a terminal.
ProgressWriter::Style ProgressStyleOf(const CliOptions& options);

}  // namespace orvane::cli
