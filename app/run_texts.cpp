/*
 * Builds the pieces of the run messages: counts with thousands separators, worker details
 * converted from CP932, native paths, the log note, and the status line after a run. RunEndStatus
 * drops the codes that get no line, then takes the words for the ending from KindOf and adds the
 * saved count and the way to go on.
 */
#include "app/run_texts.h"

#include <QDir>
#include <QFile>

#include "app/run_state.h"
#include "web/cp932.h"

namespace orvane::run_texts {

QString WithThousandsSeparators(long long value) {
  QString text = QString::number(value);
  const qsizetype firstDigit = value < 0 ? 1 : 0;
  // Commas go in from the right, so the earlier positions stay valid. For "1234567" one goes in at
  // 4, then one at 1, giving "1,234,567". For -1234 the loop stops above the sign, giving
  // "-1,234".
  for (qsizetype at = text.size() - 3; at > firstDigit; at -= 3) text.insert(at, u',');
  return text;
}

QString WithDetail(const QString& text, const std::string& cp932Detail) {
  if (cp932Detail.empty()) return text;
  return text + u'\n' + QString::fromStdString(Cp932ToUtf8(cp932Detail).text);
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString LogNote(const RunOutcome& outcome) {
  if (outcome.logFile.empty()) return QString();
  return QStringLiteral(u"ログ（英語）：") + Shown(QFile::decodeName(outcome.logFile.c_str()));
}

namespace {

// How a run ended, and what the user can do about it when its journal is
// kept. Short: the sentence has to fit the status line with the count.
struct EndKind {
  const char16_t* ended;
  const char16_t* then;
};

// Codes without a case of their own, kUnexpectedFailure among them, read as a stop on an error.
EndKind KindOf(int code) {
  switch (code) {
    case run_state::kCancelled:
      return {u"中断しました", u"同じファイルを選ぶと再開できます"};
    case run_state::kServiceFailure:
      return {u"接続できずに中止", u"後で同じファイルで再開できます"};
    case run_state::kHumanCheckStop:
      return {u"確認画面で中止", u"後で同じファイルで再開できます"};
    case run_state::kIncompleteRun:
      return {u"一部未取得", u"同じファイルで残りを取得できます"};
    case run_state::kCsvWriteFailure:
    case run_state::kJournalFailure:
    case run_state::kTempFileFailure:
      return {u"書き込めずに中止", u"空きを確認後に再開できます"};
    case run_state::kFileChangedStop:
      return {u"ファイルの変更で中止", u"同じファイルで再開できます"};
    default:
      return {u"エラーで中止", u"同じファイルを選ぶと再開できます"};
  }
}

}  // namespace

QString RunEndStatus(int code, const RunOutcome* outcome) {
  switch (code) {
    case run_state::kStarted:
    case run_state::kNothingFound:
    case run_state::kCloseRequested:
    case run_state::kCloseStopping:
      return QString();
    case run_state::kCsvCreateFailure:
      return QStringLiteral(u"CSVファイルを作成できませんでした");
    default:
      break;
  }
  const EndKind kind = KindOf(code);
  QString text = QString::fromUtf16(kind.ended);
  if (outcome == nullptr) return text;
  // With nothing saved and no run to go on with, the sentence is only how the run ended.
  if (outcome->lines == 0 && !outcome->resumable) return text;
  text += QStringLiteral(u"：%1件を保存済み").arg(WithThousandsSeparators(outcome->lines));
  // For example, kCancelled with 1234 lines and resumable reads
  // "中断しました：1,234件を保存済み（同じファイルを選ぶと再開できます）".
  if (outcome->resumable) text += u'（' + QString::fromUtf16(kind.then) + u'）';
  return text;
}

}  // namespace orvane::run_texts
