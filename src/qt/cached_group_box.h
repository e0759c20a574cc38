// A group box that keeps its look in an image and copies it when it paints.
//
// The labels in a group box are transparent, so each change of their text
// repaints the box behind them, and the style lays out and shapes the box's
// title again at every paint: the step panel's lines change four times a
// second while a measurement runs. The image holds the box as it paints over
// the window's background colour, which is what lies beneath it while the
// backdrop is plain; it is made again, by the box's own paint, when the box's
// size, title, palette, font, style or state change.
//
// Contract: UI thread only. While `plainBackdrop` says no (something other
// than the window's background may lie under the box), or when it is empty,
// when a widget stacked below overlaps the box, and for the first paint after
// a change, the box paints as a QGroupBox does.
#pragma once

#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace kestrion {

class CachedGroupBox final : public QGroupBox {
 public:
  CachedGroupBox(const QString& title, QWidget* parent, std::function<bool()> plainBackdrop);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What the image was made for.
  struct Key {
    QSize size;
    qreal ratio = 0;
    QString title;
    QColor backdrop;
    int state = -1;
    bool operator==(const Key& o) const {
      return size == o.size && ratio == o.ratio && title == o.title && backdrop == o.backdrop &&
             state == o.state;
    }
    bool operator!=(const Key& o) const { return !(*this == o); }
  };
  Key currentKey() const;
  bool onBackgroundAlone() const;
  void renderImage();

  std::function<bool()> plainBackdrop_;
  QImage image_;
  Key imageKey_;
  bool renderQueued_ = false;
  bool renderingImage_ = false;
};

}  // namespace kestrion
