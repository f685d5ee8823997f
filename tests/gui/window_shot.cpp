// Draws the window as it opens on a given folder and saves it as a PNG:
//   orvane_window_shot <folder with db/> <out.png>
// Run it under Xvfb to picture the window with the system's real fonts.
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "app/frm_main.h"
#include "app/message_box.h"
#include "app/save_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: orvane_window_shot <folder with db/> <out.png>\n");
    return 2;
  }
  orvane::QtMessageBox messageBox;
  orvane::QtFileDialog fileDialog;
  orvane::TFrmMain window(args[1], messageBox, fileDialog);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QTest::qWait(500);  // The start-up message, then a few paints.
  return window.grab().save(args[2]) ? 0 : 1;
}
