// The earlier runs and the prediction kept as an image of the client area,
// so that a paint with Overlay runs on composites them instead of drawing a
// few thousand lines again. What the image shows is named by the plot's
// overlay key (the history, the layer switches, the shared axis). When the
// image is used: plot/overlay_keeping.h. A paint that uses it draws the
// image first where that paint needs it and the image does not show the
// layer yet, then copies it. Its pixels are those of drawing the layer
// directly: the canvas is not antialiased, and what it draws is opaque on a
// transparent image.
//
// Contract: UI thread only; one image per window.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <cstdint>

#include "plot/overlay_keeping.h"
#include "qt/label_images.h"

class QPainter;

namespace kestrion {

class Graph;

class OverlayImage {
 public:
  // Draws the layer through `painter` within `needed` (null: all of it)
  // from the image kept, drawn first where it is not yet of `key` and
  // `size`; false, drawing nothing, for the first paint of a key: the
  // caller draws the layer itself.
  bool draw(QPainter& painter, const Graph& graph, uint64_t key, QSize size, const QRegion* needed);
  // How many times some of the image was drawn: for tests and benchmarks.
  int made() const { return made_; }
  // The layer's labels, for the paints that draw it directly too.
  LabelImages& labels() { return labels_; }

 private:
  QImage image_;
  OverlayKeeping keeping_;
  QRegion current_;  // where the image shows the layer of the key kept
  int made_ = 0;
  LabelImages labels_;
};

}  // namespace kestrion
