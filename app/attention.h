// How a run that found companies draws the user back: the question sound
// and the taskbar button asking for attention. Tests hand the window a
// recorder instead.
#pragma once

class QWidget;

namespace orvane {

class AttentionSeam {
 public:
  virtual ~AttentionSeam() = default;
  virtual void Beep() = 0;
  virtual void RequestAttention(QWidget* window) = 0;
};

// The real one: the desktop's bell and the window manager's urgency hint.
class DesktopAttention final : public AttentionSeam {
 public:
  void Beep() override;
  void RequestAttention(QWidget* window) override;
};

}  // namespace orvane
