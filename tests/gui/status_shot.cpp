// Draws what the window shows at the end of a run and while it goes, and
// saves the pictures as PNGs in <folder>:
//   orvane_status_shot <folder>
// long_status.png  a run whose search label is too long for the status line
// stopped.png      the status line after a stop
// replace.png      the question before an existing file is replaced
// open_failed.png  a finished file that no program on the desktop opens
// Scripted workers stand for the harvest. Run it under Xvfb, or with
// QT_QPA_PLATFORM=offscreen, with the system's Japanese fonts.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "app/qt_translations.h"
#include "gui_support.h"

namespace {

using namespace orvane;
using namespace orvane::test;

bool Save(QWidget& widget, const QString& path) {
  const bool saved = widget.grab().save(path);
  std::printf("%s: %dx%d%s\n", qPrintable(path), widget.width(), widget.height(),
              saved ? "" : " (not saved)");
  return saved;
}

// The message as the program shows it, over the window.
bool Picture(QWidget& window, const ShownMessage& shown, const QString& path) {
  QMessageBox box(&window);
  ConfigureMessageBox(box, shown.text, shown.caption, shown.flags);
  box.show();
  return QTest::qWaitForWindowExposed(&box) && Save(box, path);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  LoadQtJapanese(app);
  const QStringList args = QApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: orvane_status_shot <folder>\n");
    return 2;
  }
  const QString folder = args[1] + u'/';
  Sandbox sandbox;
  // No history: a scripted run has no harvest to compare.
  sandbox.WriteIni("[History]\r\nHistoryKeep=0\r\n");
  Window window(sandbox);
  TFrmMain& form = *window;
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  window.UseScriptedWorkers();
  const QString path = *window.dialog.answer;

  // A whole-country search: its label is longer than the line.
  form.btnAction->click();
  RunProgress progress;
  progress.searchLabel =
      Sj(QStringLiteral(u"（全都道府県）（北海道） : （一般）土木工事業・（特定）建築工事業"));
  progress.status = progress.searchLabel + Sj(QStringLiteral(u" - 102/579件（残り 約10時間55分）"));
  form.Progress(progress);
  form.ShowStatus(progress.status);
  bool ok = Save(form, folder + QStringLiteral("long_status.png"));

  // Stopped with 454 lines in the file.
  window.workers.SetOutcome(454, std::string(), true);
  window.messages.answers = {mb::kIdYes};
  form.btnCancel->click();
  if (!QTest::qWaitFor([&] { return form.btnAction->isEnabled(); }, 5000)) return 1;
  ok = Save(form, folder + QStringLiteral("stopped.png")) && ok;

  // The next run into the file: replaced, finished, and opened by nothing.
  if (!QFile(path).open(QIODevice::WriteOnly)) return 1;
  window.workers.SetOutcome(454, std::string());
  window.workers.result = kCompaniesWritten;
  window.opener.failing << path;
  window.messages.answers = {mb::kIdYes, mb::kIdYes};
  window.messages.whileShown = [&](const ShownMessage& shown) {
    if (shown.caption == QStringLiteral(u"上書き確認")) {
      ok = Picture(form, shown, folder + QStringLiteral("replace.png")) && ok;
    } else if (shown.text.startsWith(QStringLiteral(u"このファイルを開く"))) {
      ok = Picture(form, shown, folder + QStringLiteral("open_failed.png")) && ok;
    }
  };
  form.btnAction->click();
  if (!QFile(path).open(QIODevice::WriteOnly)) return 1;  // As the harvest creates it.
  window.workers.Release();
  if (!QTest::qWaitFor([&] { return form.btnAction->isEnabled(); }, 5000)) return 1;
  for (const ShownMessage& shown : window.messages.shown)
    std::printf("%s\n", qPrintable(shown.text));
  return ok ? 0 : 1;
}
