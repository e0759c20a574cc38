// Images read back on Windows: a file decoded by the imaging component
// (WIC) into 0xRRGGBB pixels, for the tests of PNG files. The caller has
// initialised COM on its thread.
#pragma once

#include <objbase.h>
#include <wincodec.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrion::test {

// 0xRRGGBB pixels, top row first.
struct DecodedImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // Row-major lookup: in an image 4 wide, (1, 2) reads pixels[9]. Both coordinates must lie inside
  // the image.
  uint32_t pixel(int x, int y) const { return pixels[y * width + x]; }
};

// Binary mode keeps every byte as stored; a file that can't be opened gives an empty string, just
// like an empty one.
inline std::string readFile(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    std::fclose(f);
  }
  return bytes;
}

// False as soon as one step fails; `image` may already be resized by then, so its contents count
// only on true.
inline bool decodeWithWic(const std::string& path, DecodedImage& image) {
  std::wstring wide(path.begin(), path.end());
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  // Each step needs the object made before it, so && stops at the first failure and leaves the
  // later pointers null.
  bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom));
  UINT width = 0, height = 0;
  ok = ok && SUCCEEDED(converter->GetSize(&width, &height));
  if (ok) {
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    // Four bytes a pixel without row padding: 100 x 50 takes a stride of 400 and 20000 bytes, just
    // what the vector holds.
    ok = SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                         reinterpret_cast<BYTE*>(image.pixels.data())));
    for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  }
  // Runs after failures too, last made first; pointers never filled are still null.
  for (IUnknown* u : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                      static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
    if (u != nullptr) u->Release();
  return ok;
}

}  // namespace kestrion::test
