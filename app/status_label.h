// The window's status line (`lblStatus`): one line, right-aligned, that a
// long text never cuts on the left. A text too wide for it is shortened
// where nothing is lost that the user reads it for: the search label of a
// run's progress in its middle, so that the counts and the time left stay
// whole; any other text at its end. The full text is then its tooltip.
#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

namespace orvane {

// `text` as it fits into `width` pixels: whole when it fits; otherwise its
// first `labelLength` characters shortened in the middle and the rest
// whole, or with no label (0) the text shortened at its end.
QString FitStatusText(const QString& text, qsizetype labelLength, const QFontMetrics& metrics,
                      int width);

class StatusLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLabel(QWidget* parent);

  // Shows `text`; its first `labelLength` characters are the part that may
  // be shortened (0: the end). `note` follows the text in the tooltip
  // whether or not the text was shortened (the log's path, say).
  void SetStatus(const QString& text, qsizetype labelLength = 0, const QString& note = QString());
  // What the line shows now: text() shortened to fit.
  QString Shown() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateTip();

  // The text SetStatus was given last; a text set otherwise (setText)
  // has no label and no note.
  QString status_;
  qsizetype labelLength_ = 0;
  QString note_;
};

}  // namespace orvane
