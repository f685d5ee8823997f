/*
 * Draws the status line's text fitted to its width, recomputed on every paint, and keeps the
 * tooltip in step. SetStatus stores the text with its label length and note, paintEvent draws
 * Shown(), and resizeEvent rebuilds the tooltip, since a new width changes whether the text is
 * shortened.
 */
#include "status_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace orvane {

QString FitStatusText(const QString& text, qsizetype labelLength, const QFontMetrics& metrics,
                      int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  // With no label, or a label that covers the whole text, there is no separate rest to keep, so
  // the text is shortened at its end.
  if (labelLength <= 0 || labelLength >= text.size()) {
    return metrics.elidedText(text, Qt::ElideRight, width);
  }
  const QString rest = text.mid(labelLength);
  // The rest keeps its full width and the label gets what is left. For example, width 200 and a
  // rest of 150 pixels leave the label 50; a rest wider than the line leaves it 0.
  const int room = std::max(0, width - metrics.horizontalAdvance(rest));
  return metrics.elidedText(text.left(labelLength), Qt::ElideMiddle, room) + rest;
}

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {}

void StatusLabel::SetStatus(const QString& text, qsizetype labelLength, const QString& note) {
  status_ = text;
  labelLength_ = labelLength;
  note_ = note;
  setText(text);
  UpdateTip();
}

QString StatusLabel::Shown() const {
  // A text put there by setText differs from status_, so its stored label length is not applied.
  const bool ours = text() == status_;
  return FitStatusText(text(), ours ? labelLength_ : 0, fontMetrics(), contentsRect().width());
}

void StatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(),
                        QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), Shown(), foregroundRole());
}

void StatusLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  UpdateTip();
}

void StatusLabel::UpdateTip() {
  // A tooltip appears only when the text is cut or a note goes with it.
  const bool shortened = Shown() != text();
  const QString note = text() == status_ ? note_ : QString();
  QString tip;
  if (shortened || !note.isEmpty()) tip = text();
  if (!note.isEmpty()) tip += u'\n' + note;
  setToolTip(tip);
}

}  // namespace orvane
