// The earlier runs and the prediction kept as an image of the client area,
// so that a paint with Overlay runs on composites them instead of drawing a
// few thousand lines again. The image is drawn again only when what it
// shows changes (the history, the layer switches, the traces' x mapping:
// the plot's overlay key) or the client area's size does. Its pixels are
// those of drawing the layer directly: the canvas is not antialiased, and
// what it draws is opaque on a transparent image.
//
// Contract: UI thread only; one image per window.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

class QPainter;

namespace kestrion {

class Graph;

class OverlayImage {
 public:
  // Draws the layer through `painter` (clipped as the painter is), from the
  // image kept, made again first when `key` or `size` changed.
  void draw(QPainter& painter, const Graph& graph, uint64_t key, QSize size);
  // How many times the image was made: for tests and benchmarks.
  int made() const { return made_; }

 private:
  QImage image_;
  uint64_t key_ = 0;
  int made_ = 0;
};

}  // namespace kestrion
