// SIGTERM closes the window as the user would: the close question during a
// run, the settings saved when idle. This is how a session that ends, a
// service manager or a script asks the program to go.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace orvane {

class CloseOnSignal : public QObject {
  Q_OBJECT

 public:
  // Takes SIGTERM from now on; a signal that arrives before `window` has
  // finished starting waits for it (posted after its start-up event).
  explicit CloseOnSignal(QWidget& window);
  ~CloseOnSignal() override;

 private:
  QWidget& window_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvane
