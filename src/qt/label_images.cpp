/*
 * Finds a label by text, colour and size in a short list searched from the front, and paints it
 * only on a miss.
 */
#include "qt/label_images.h"

#include <QPainter>

namespace kestrion {

const QImage& LabelImages::of(const QString& text, const QColor& colour, QSize size,
                              const QFont& font) {
  if (font != font_) {
    font_ = font;
    labels_.clear();
  }
  for (const Label& label : labels_)
    if (label.image.size() == size && label.colour == colour && label.text == text)
      return label.image;
  // Emptying before the push keeps the list within kKept; this, like a push that reallocates, ends
  // references returned earlier.
  if (labels_.size() == kKept) labels_.clear();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  }
  ++made_;
  labels_.push_back(Label{text, colour, image});
  return labels_.back().image;
}

}  // namespace kestrion
