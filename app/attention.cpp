#include "attention.h"

#include <QApplication>

namespace orvane {

void DesktopAttention::Beep() { QApplication::beep(); }

// Until the window is active again.
void DesktopAttention::RequestAttention(QWidget* window) { QApplication::alert(window, 0); }

}  // namespace orvane
