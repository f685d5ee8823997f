// Draws the window in the middle of a run against the stand-in and saves
// it as a PNG; with `estimate`, as the run tells its estimate, before its
// first company:
//   orvane_run_shot <out.png> [estimate]
// Run it under Xvfb to picture the window with the system's real fonts.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "standin_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 2 && !(args.size() == 3 && args[2] == QStringLiteral("estimate"))) {
    std::fprintf(stderr, "usage: orvane_run_shot <out.png> [estimate]\n");
    return 2;
  }
  const bool estimate = args.size() == 3;
  using namespace orvane::test;
  // Slow answers, so that the run is caught half way.
  StandinWindow run({"--companies", "2000", "--latency-ms", "40"});
  if (!QTest::qWaitForWindowExposed(run.window->form.get())) return 1;
  run.Tick({12, 13, 26}, {kGeneralBuilding, kSpecificBuilding, 14});  // 東京都, 神奈川県, 大阪府.
  run.Start(run.PathOf(QStringLiteral(u"建設業者一覧.csv")));
  const bool caught = QTest::qWaitFor(
      [&] {
        if (estimate) return run->lblStatus->text().contains(QStringLiteral(u"見込み：該当"));
        return run->prgBar->value() >= 4 &&
               run->lblStatus->text().contains(QStringLiteral(" - 3/"));
      },
      60000);
  if (!caught) {
    std::fprintf(stderr, "the run was not caught half way\n");
    return 1;
  }
  return run->grab().save(args[1]) ? 0 : 1;
}
