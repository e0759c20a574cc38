// PNG bytes read back with cairo, for pixel checks.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kestrion::test {

// Decodes a PNG held in memory into a cairo surface and lets tests read single pixels of it. The
// constructor copies the bytes, and cairo then pulls them through the read callback, which
// advances an offset, before the constructor returns. Check valid() first, because a failed decode
// still leaves a surface object, in an error state.
class PngImage {
 public:
  explicit PngImage(const std::string& bytes) : bytes_(bytes) {
    surface_ = cairo_image_surface_create_from_png_stream(&PngImage::read, this);
  }
  ~PngImage() { cairo_surface_destroy(surface_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // 0xRRGGBB of the pixel at (x, y).
  uint32_t at(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t pixel;
    // Assumes four bytes a pixel; the mask below drops the top byte, which is not colour.
    std::memcpy(&pixel, row + 4 * x, 4);
    return pixel & 0xFFFFFF;
  }

 private:
  static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<PngImage*>(closure);
    // offset_ never passes the size, so the subtraction can't wrap.
    if (self->bytes_.size() - self->offset_ < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->bytes_.data() + self->offset_, length);
    self->offset_ += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::string bytes_;
  std::size_t offset_ = 0;
  cairo_surface_t* surface_;
};

constexpr uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace kestrion::test
