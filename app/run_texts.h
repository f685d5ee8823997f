// What the window's run code says in its messages: the common captions and
// flags, and the pieces its texts are made of.
#pragma once

#include <QString>
#include <string>

#include "app/message_box.h"
#include "harvest/run_outcome.h"

namespace orvane::run_texts {

inline const QString kError = QStringLiteral("Error");
inline const QString kAskCaption = QStringLiteral(u"処理確認");
inline constexpr unsigned kInfoOnTop = mb::kOk | mb::kIconInformation | mb::kTopmost;  // 0x40040
inline constexpr unsigned kAskYes = mb::kYesNo | mb::kIconQuestion | mb::kTopmost;     // 0x40024
inline constexpr unsigned kAskNo = kAskYes | mb::kDefaultButton2;                      // 0x40124

// 1234567 -> "1,234,567".
QString WithThousandsSeparators(long long value);

// The worker's account of a failure, on a line of its own after `text`.
QString WithDetail(const QString& text, const std::string& cp932Detail);

// A path as the user's system writes it.
QString Shown(const QString& path);

// 「ログ（英語）：PATH」: where a run's log is, which the engine writes in
// English for support. Empty when the run has no log.
QString LogNote(const RunOutcome& outcome);

// The status line after a run that did not end complete, from the window's
// run state code: how it ended, what the file keeps and what can be done,
// in one sentence. Without the outcome (a worker still stopping), only how
// it ended.
QString RunEndStatus(int code, const RunOutcome* outcome);

}  // namespace orvane::run_texts
