#include "qt/cached_group_box.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <utility>

namespace kestrion {

CachedGroupBox::CachedGroupBox(const QString& title, QWidget* parent,
                               std::function<bool()> plainBackdrop)
    : QGroupBox(title, parent), plainBackdrop_(std::move(plainBackdrop)) {}

// Only the parent's background lies beneath: no widget stacked below this one
// overlaps it (a box inside another box lies on that box's frame).
bool CachedGroupBox::onBackgroundAlone() const {
  const QWidget* parent = parentWidget();
  if (parent == nullptr) return false;
  for (const QObject* child : parent->children()) {
    if (child == this) return true;
    const auto* below = qobject_cast<const QWidget*>(child);
    if (below != nullptr && below->isVisible() && below->geometry().intersects(geometry()))
      return false;
  }
  return false;
}

void CachedGroupBox::paintEvent(QPaintEvent* event) {
  if (renderingImage_ || !plainBackdrop_ || !plainBackdrop_() || !onBackgroundAlone()) {
    QGroupBox::paintEvent(event);
    return;
  }
  if (imageKey_ != currentKey()) {
    // A widget cannot be rendered elsewhere while it paints: this paint is
    // the style's own, and the image is made once the event loop is back.
    QGroupBox::paintEvent(event);
    if (!renderQueued_) {
      renderQueued_ = true;
      QTimer::singleShot(0, this, [this] { renderImage(); });
    }
    return;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image_);
}

void CachedGroupBox::changeEvent(QEvent* event) {
  // Palette, font and style changes reach the box here.
  imageKey_ = Key{};
  QGroupBox::changeEvent(event);
}

CachedGroupBox::Key CachedGroupBox::currentKey() const {
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  return Key{size(), devicePixelRatioF(), title(), parentWidget()->palette().window().color(),
             static_cast<int>(option.state)};
}

void CachedGroupBox::renderImage() {
  renderQueued_ = false;
  if (parentWidget() == nullptr) return;
  const Key key = currentKey();
  QImage image((QSizeF(key.size) * key.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(key.ratio);
  image.fill(key.backdrop);
  // The box's own paint through the toolkit's path for painting a widget
  // elsewhere, which starts the painter as a paint on the screen does.
  renderingImage_ = true;
  render(&image, QPoint(), QRegion(), RenderFlags());
  renderingImage_ = false;
  image_ = image;
  imageKey_ = key;
}

}  // namespace kestrion
