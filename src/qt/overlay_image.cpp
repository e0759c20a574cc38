/*
 * Fills a kept layer image piecemeal: each paint draws only the wanted area not yet current, then
 * composites the image.
 */
#include "qt/overlay_image.h"

#include <QPainter>

#include "plot/graph.h"
#include "qt/qt_canvas.h"

namespace kestrion {

bool OverlayImage::draw(QPainter& painter, const Graph& graph, uint64_t key, QSize size,
                        const QRegion* needed) {
  if (!keeping_.imageServes(key)) {
    // Pixels of the former key must not count as current later.
    current_ = QRegion();
    return false;
  }
  if (image_.size() != size) {
    image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    current_ = QRegion();
  }
  const QRegion wanted = needed != nullptr ? *needed : QRegion(image_.rect());
  const QRegion stale = wanted - current_;
  if (!stale.isEmpty()) {
    QPainter onImage(&image_);
    // Source replaces old or uninitialised pixels; blending transparent over them would change
    // nothing.
    onImage.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : stale) onImage.fillRect(r, Qt::transparent);
    onImage.setCompositionMode(QPainter::CompositionMode_SourceOver);
    onImage.setClipRegion(stale);
    {
      // With a null overlay, DrawOverlay draws the layer itself instead of calling back here.
      QPainterCanvas canvas(onImage, &stale, nullptr, &labels_);
      canvas.DrawOverlay(graph, key);
    }
    current_ += stale;
    ++made_;
  }
  painter.drawImage(0, 0, image_);
  return true;
}

}  // namespace kestrion
