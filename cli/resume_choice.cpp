/*
 * Decides whether a harvest goes on with an unfinished run found in its CSV file. ChooseResume
 * tests the options in a fixed order. --restart wins outright, and without --resume any unfinished
 * run is refused. With --resume, the journal's selection must parse, and every selection, encoding
 * or service the options name must match the journal. Only then does the choice carry the run's
 * own selection, encoding and host; every refusal is an error text with resume left false.
 */
#include "resume_choice.h"

#include "harvest/selection_text.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

std::string TickedTexts(const std::vector<ListItem>& items) {
  std::string text;
  for (const auto& item : items) {
    // Only ticked items count; their texts are converted from CP932 and joined with commas.
    if (item.ticked) text += (text.empty() ? "" : ",") + Cp932ToUtf8(item.text).text;
  }
  return text;
}

// What differs between the run's selection and the options', in words.
std::string SelectionDifference(const SelectionSnapshot& run, const SelectionSnapshot& given,
                                Language lang) {
  // Checked in the order area mode, areas, categories, and only the first difference is named.
  // Categories are named whenever the first two agree.
  if (run.areaMode != given.areaMode) {
    return Say(lang, "the area mode (the run's: ", "地域の指定（取得中のもの: ") +
           Cp932ToUtf8(run.areaModeText).text + ")";
  }
  // Categories are left out of both texts, so equal texts here mean the areas agree.
  if (SelectionToText({run.areaMode, run.areaModeText, run.areas, {}, run.selectAllAreas}) !=
      SelectionToText(
          {given.areaMode, given.areaModeText, given.areas, {}, given.selectAllAreas})) {
    return Say(lang, "the areas (the run's: ", "地域（取得中のもの: ") + TickedTexts(run.areas) +
           ")";
  }
  return Say(lang, "the categories (the run's: ", "業種（取得中のもの: ") +
         TickedTexts(run.categories) + ")";
}

std::string HostOf(const std::string& baseUrl) {
  static constexpr std::string_view kScheme = "https://";
  return baseUrl.starts_with(kScheme) ? baseUrl.substr(kScheme.size()) : baseUrl;
}

}  // namespace

ResumeChoice ChooseResume(const CliOptions& options, const std::optional<UnfinishedRun>& unfinished,
                          const SelectionSnapshot& built, const std::string& baseUrl,
                          Language lang) {
  ResumeChoice choice;
  // --restart returns a choice with no error and resume false, whatever the file holds.
  if (options.restart) return choice;
  if (!options.resume) {
    if (unfinished) {
      choice.error =
          Say(lang,
              options.csvOut + " holds an unfinished run (" + GroupThousands(unfinished->lines) +
                  " lines); --resume goes on with it, --restart starts the file anew",
              options.csvOut + " には途中で終了した取得があります（" +
                  GroupThousands(unfinished->lines) +
                  "件取得済み）。続けるには --resume、最初からやり直すには --restart "
                  "を指定してください");
    }
    return choice;
  }
  if (!unfinished) {
    choice.error = Say(lang, "--resume: " + options.csvOut + " holds no unfinished run",
                       "--resume: " + options.csvOut + " には途中で終了した取得がありません");
    return choice;
  }
  const auto selection = SelectionFromText(unfinished->identity.selection);
  if (!selection) {
    choice.error = Say(lang, "--resume: the unfinished run's journal cannot be read; use --restart",
                       "--resume: 途中の取得の記録を読めません。--restart を指定してください");
    return choice;
  }
  const auto differs = [&](const std::string& what) {
    choice.error = Say(lang, "--resume: the options differ from the unfinished run in ",
                       "--resume: 途中の取得と指定が違います: ") +
                   what;
    return choice;
  };
  // Only what the options actually give is compared. A bare --resume takes everything from the
  // journal.
  if (options.selectionGiven && SelectionToText(built) != unfinished->identity.selection) {
    return differs(SelectionDifference(*selection, built, lang));
  }
  // The journal keeps the encoding as a number, which is cast back to the enum here.
  const auto encoding = static_cast<CsvEncoding>(unfinished->identity.encoding);
  if (options.encodingGiven && options.encoding != encoding) {
    return differs(Say(lang, "the encoding", "文字コード"));
  }
  if (options.serviceGiven && baseUrl != unfinished->identity.host) {
    return differs(Say(lang, "the service (the run's: ", "サービス（取得中のもの: ") +
                   HostOf(unfinished->identity.host) + ")");
  }
  choice.resume = true;
  choice.selection = *selection;
  choice.encoding = encoding;
  choice.host = HostOf(unfinished->identity.host);
  return choice;
}

}  // namespace orvane::cli
