// Modal message boxes described as the program's messages are: a text, a
// caption and Windows MB_* flags in, the button pressed out. Tests answer
// through their own MessageBoxSeam instead of a real dialog.
#pragma once

#include <QList>
#include <QString>

class QMessageBox;
class QWidget;

namespace orvane {

namespace mb {
// Buttons.
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kYesNo = 0x4;
// Icons.
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
// The second button is the default one.
inline constexpr unsigned kDefaultButton2 = 0x100;
inline constexpr unsigned kTopmost = 0x40000;

// Answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

class MessageBoxSeam {
 public:
  virtual ~MessageBoxSeam() = default;
  // Shows the message modally over `parent` and returns mb::kIdOk,
  // mb::kIdYes or mb::kIdNo.
  virtual int Show(QWidget* parent, const QString& text, const QString& caption,
                   unsigned flags) = 0;
  // Closes the messages still open over `parent` as Escape would: their
  // Show returns mb::kIdNo or mb::kIdOk.
  virtual void CloseOpen(QWidget* parent) = 0;
};

// The real one: a QMessageBox.
class QtMessageBox final : public MessageBoxSeam {
 public:
  int Show(QWidget* parent, const QString& text, const QString& caption, unsigned flags) override;
  void CloseOpen(QWidget* parent) override;

 private:
  QList<QMessageBox*> open_;  // The innermost last.
};

// Sets up `box` for the flags: the icon, OK or Yes and No, the default
// button, and staying on top.
void ConfigureMessageBox(QMessageBox& box, const QString& text, const QString& caption,
                         unsigned flags);

// The text of the report of an exception that nothing else caught: its
// message with a full stop added when it ends in a character above ".".
QString ExceptionReportText(const QString& message);

}  // namespace orvane
