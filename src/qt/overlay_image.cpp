#include "qt/overlay_image.h"

#include <QPainter>

#include "plot/graph.h"
#include "plot/plot_layers.h"
#include "qt/qt_canvas.h"

namespace kestrion {

void OverlayImage::draw(QPainter& painter, const Graph& graph, uint64_t key, QSize size) {
  if (image_.isNull() || image_.size() != size || key != key_) {
    if (image_.size() != size) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter onImage(&image_);
    {
      QPainterCanvas canvas(onImage);
      paintOverlay(canvas, graph);
    }
    key_ = key;
    ++made_;
  }
  painter.drawImage(0, 0, image_);
}

}  // namespace kestrion
