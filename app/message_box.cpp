/*
 * Turns a message given as a text, a caption and MB_* flags into a QMessageBox, and the pressed
 * button back into mb::kIdOk, kIdYes or kIdNo. Show keeps each box in open_ while its exec runs,
 * so that CloseOpen can answer every box still open over a parent as Escape would.
 */
#include "message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace orvane {
namespace {

// The flags split into fields. For example kAskNo, 0x40124, holds buttons 0x4 (Yes and No), icon
// 0x20 (Question), default 0x100 (the second button), and the kTopmost bit outside all three.
constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultMask = 0xF00;

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & kIconMask) {
    case mb::kIconError:
      return QMessageBox::Critical;
    case mb::kIconQuestion:
      return QMessageBox::Question;
    case mb::kIconWarning:
      return QMessageBox::Warning;
    case mb::kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

void ConfigureMessageBox(QMessageBox& box, const QString& text, const QString& caption,
                         unsigned flags) {
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(caption);
  box.setIcon(IconOf(flags));
  // Any other button value, kOk included, gives OK alone.
  if ((flags & kButtonMask) == mb::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const bool second = (flags & kDefaultMask) == mb::kDefaultButton2;
    box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & mb::kTopmost) != 0);
}

int QtMessageBox::Show(QWidget* parent, const QString& text, const QString& caption,
                       unsigned flags) {
  QMessageBox box(parent);
  ConfigureMessageBox(box, text, caption, flags);
  // Listed before exec and unlisted after it, so a box shown from within this one's event loop
  // comes later in the list.
  open_.append(&box);
  const int pressed = box.exec();
  open_.removeOne(&box);
  switch (pressed) {
    case QMessageBox::Yes:
      return mb::kIdYes;
    case QMessageBox::No:
      return mb::kIdNo;
    default:
      return mb::kIdOk;
  }
}

void QtMessageBox::CloseOpen(QWidget* parent) {
  // A copy: a box closed here leaves the list only once its exec returns.
  const QList<QMessageBox*> open = open_;
  for (QMessageBox* box : open) {
    if (box->parentWidget() == parent && box->escapeButton() != nullptr)
      box->escapeButton()->click();
  }
}

QString ExceptionReportText(const QString& message) {
  // A message ending in '!', ')' or '.' stays as it is, because those are not above '.'. One
  // ending in a letter, a digit or '。' gets a '.'. An empty message stays empty.
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

}  // namespace orvane
