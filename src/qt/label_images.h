// The overlay's labels ("#3", "predicted") kept as small images, so that a
// paint copies them instead of laying their text out again: each buffer
// that comes while Overlay runs is on draws every label in its bands.
// An image holds the label as the canvas would draw it into its rectangle
// (clipped to it, on white where the text stands, transparent elsewhere),
// so copying it gives the pixels of drawing the text.
//
// Contract: UI thread only; the images are made for one font, and made
// again when it changes. A few labels a plot: past kKept of them, all are
// forgotten and made again as they come.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace kestrion {

class LabelImages {
 public:
  // The label's image, made the first time it is asked for.
  const QImage& of(const QString& text, const QColor& colour, QSize size, const QFont& font);
  // How many images were made: for tests.
  int made() const { return made_; }

 private:
  static constexpr std::size_t kKept = 32;
  struct Label {
    QString text;
    QColor colour;
    QImage image;
  };
  QFont font_;
  std::vector<Label> labels_;
  int made_ = 0;
};

}  // namespace kestrion
