// Draws the question about an unfinished run and the window with the
// summary of the run that went on with it, and saves them as PNGs:
//   orvane_resume_shot <question.png> <summary.png>
// A run is cancelled after two lines against the stand-in, then the
// next run into the file asks, goes on (Yes) and finishes.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "app/qt_translations.h"
#include "standin_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt's own buttons in Japanese, as the program shows them.
  orvane::LoadQtJapanese(app);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: orvane_resume_shot <question.png> <summary.png>\n");
    return 2;
  }
  using namespace orvane;
  using namespace orvane::test;
  // Slow answers, so that the first run is cancelled with two lines in the
  // file while the pages of its third are on their way.
  StandinWindow run({"--latency-ms", "300"});
  TFrmMain& form = *run;
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  run.Tick({kTokyo}, {kGeneralBuilding});
  const QString path = run.PathOf(QStringLiteral(u"建設業者一覧.csv"));
  run.Start(path);
  if (!QTest::qWaitFor([&] { return form.lblStatus->text().contains(QStringLiteral(" - 2/")); },
                       20000)) {
    std::fprintf(stderr, "the first run did not reach its second line\n");
    return 1;
  }
  run.window->messages.answers = {mb::kIdYes};
  form.btnCancel->click();
  if (!QTest::qWaitFor([&] { return run.Idle(); }, 20000)) return 1;

  // The question as the program shows it, over the window.
  bool pictured = false;
  run.window->messages.whileShown = [&](const ShownMessage& shown) {
    if (!shown.text.startsWith(QStringLiteral(u"前回の取得"))) return;
    QMessageBox box(&form);
    ConfigureMessageBox(box, shown.text, shown.caption, shown.flags);
    box.show();
    pictured = QTest::qWaitForWindowExposed(&box) && box.grab().save(args[1]);
  };
  run.Start(path);
  if (!QTest::qWaitFor([&] { return run.Idle(); }, 20000) || !pictured) {
    std::fprintf(stderr, "the question was not pictured\n");
    return 1;
  }
  return form.grab().save(args[2]) ? 0 : 1;
}
