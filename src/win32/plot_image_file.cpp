// The plot area as a PNG (WIC) or BMP file on Win32.
#include "win32/plot_image_file.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstring>

#include "model/atomic_file.h"
#include "model/file_suffix.h"
#include "win32/win_api.h"

namespace kestrion {

namespace {

// Releases a COM pointer when it goes.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
  // Gives the address to a call that returns a new reference. Writing through it does not release
  // a p already held, so a ComPtr is to be filled once, while p is still null.
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// COM for the length of a call, unless the thread already has it.
struct ComScope {
  // S_FALSE, for a thread that already has COM in this mode, also counts as success and has to be
  // balanced by CoUninitialize. On a thread with the other threading model the call fails, and the
  // destructor then leaves that thread's COM alone.
  ComScope() : ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok) CoUninitialize();
  }
  bool ok;
};

// Rows of 24-bit BGR, as every PNG encoder takes them.
std::string toBgr(const PlotPixels& pixels, int stride, bool bottomUp) {
  // Zero-filled, so the padding at the end of a row stays 0. The copy below takes the first three
  // of every four bytes and drops the unused fourth.
  std::string rows(static_cast<std::size_t>(stride) * pixels.height, '\0');
  for (int y = 0; y < pixels.height; ++y) {
    const char* from = pixels.bgrx.data() + static_cast<std::size_t>(y) * pixels.width * 4;
    char* to = &rows[static_cast<std::size_t>(bottomUp ? pixels.height - 1 - y : y) * stride];
    for (int x = 0; x < pixels.width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
  }
  return rows;
}

// Appends the low `bytes` bytes of value, lowest first: 54 in 4 bytes gives 36 00 00 00 in hex.
// More than 4 would shift a 32-bit value too far, which is undefined.
void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// Draws into a DIB section and copies its memory to `out`; 32-bit rows are exactly width * 4
// bytes, so they need no padding. An empty page, or no context or bitmap, gives false and leaves
// `out` as it was.
bool drawPage(const Rect& page, double scale, const std::function<void(Canvas&)>& draw,
              PenCache& pens, HFONT font, PlotPixels& out) {
  if (scale <= 0) scale = 1;
  const int width = static_cast<int>((page.right - page.left) * scale);
  const int height = static_cast<int>((page.bottom - page.top) * scale);
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap =
      dc != nullptr ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool drawn = false;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    // A white page, then the page's own coordinates moved so that it starts
    // at 0 (and, scaled, through the world transform).
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    if (scale == 1) {
      SetViewportOrgEx(dc, -page.left, -page.top, nullptr);
    } else {
      // A world transform needs the advanced graphics mode. This one maps x to x * scale -
      // page.left * scale: with left 10 and scale 2, x = 15 lands on pixel 10.
      SetGraphicsMode(dc, GM_ADVANCED);
      const XFORM transform{static_cast<FLOAT>(scale),
                            0,
                            0,
                            static_cast<FLOAT>(scale),
                            static_cast<FLOAT>(-page.left * scale),
                            static_cast<FLOAT>(-page.top * scale)};
      SetWorldTransform(dc, &transform);
    }
    {
      GdiCanvas canvas(dc, pens);
      draw(canvas);
    }
    // GDI may batch its drawing, so the batch has to be finished before the bits are read
    // directly.
    GdiFlush();
    out.width = width;
    out.height = height;
    out.bgrx.assign(static_cast<const char*>(bits), static_cast<std::size_t>(width) * height * 4);
    // A bitmap still selected into a context cannot be deleted, so the old objects go back first.
    // `bits` goes with the bitmap, which is why the copy is made earlier.
    if (previousFont != nullptr) SelectObject(dc, previousFont);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    drawn = true;
  }
  if (dc != nullptr) DeleteDC(dc);
  return drawn;
}

bool drawPlotArea(Graph& graph, PenCache& pens, PlotPixels& out) {
  return drawPage(
      graph.rcBckgnd, 1, [&](Canvas& canvas) { graph.GraphOnPaint(canvas); }, pens, nullptr, out);
}

std::string encodePng(const PlotPixels& pixels) {
  std::string bytes;
  // Declared before the interface pointers and so destroyed after them: they are released while
  // COM is still up, on the early returns too.
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> properties;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), properties.out())) ||
      FAILED(frame->Initialize(properties.p)) ||
      FAILED(frame->SetSize(pixels.width, pixels.height)))
    return bytes;
  // SetPixelFormat may replace `format` with the nearest one the encoder supports. Rows built as
  // BGR would not fit another format, so that counts as a failure.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
    return bytes;
  const int stride = (pixels.width * 3 + 3) & ~3;
  std::string rows = toBgr(pixels, stride, false);
  STATSTG stat{};
  if (FAILED(frame->WritePixels(pixels.height, stride, static_cast<UINT>(rows.size()),
                                reinterpret_cast<BYTE*>(&rows[0]))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()) ||
      FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
    return bytes;
  HGLOBAL memory = nullptr;
  // The block can be larger than the image, so the length comes from Stat. The stream owns the
  // block (TRUE at its creation) and frees it on release, hence the copy.
  if (FAILED(GetHGlobalFromStream(stream.p, &memory))) return bytes;
  if (const void* data = GlobalLock(memory)) {
    bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
  }
  return bytes;
}

std::string encodeBmp(const PlotPixels& pixels) {
  // BMP rows fill up to a multiple of 4 bytes: 101 pixels take 303 bytes and get a stride of 304.
  // With 50 rows the image is 15200 bytes and the file 15254.
  const int stride = (pixels.width * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(stride) * pixels.height;
  constexpr uint32_t kHeaders = 14 + 40;
  std::string bytes = "BM";
  putLe(bytes, kHeaders + imageSize, 4);
  putLe(bytes, 0, 4);  // reserved
  putLe(bytes, kHeaders, 4);
  putLe(bytes, 40, 4);  // BITMAPINFOHEADER
  putLe(bytes, static_cast<uint32_t>(pixels.width), 4);
  putLe(bytes, static_cast<uint32_t>(pixels.height), 4);  // bottom row first
  putLe(bytes, 1, 2);
  putLe(bytes, 24, 2);
  putLe(bytes, BI_RGB, 4);
  putLe(bytes, imageSize, 4);
  putLe(bytes, 3780, 4);  // 96 dots an inch
  putLe(bytes, 3780, 4);
  putLe(bytes, 0, 4);
  putLe(bytes, 0, 4);
  return bytes + toBgr(pixels, stride, true);
}

SavedPlot savePlotImage(Graph& graph, PenCache& pens, const char* path, ExportFiles& files,
                        std::string* savedPath, PngEncoder png) {
  std::string target = path != nullptr ? path : "";
  PlotPixels pixels;
  if (target.empty() || !drawPlotArea(graph, pens, pixels)) return SavedPlot::Failed;
  const bool wantBmp = endsWithNoCase(target.c_str(), ".bmp");
  std::string bytes = wantBmp ? std::string() : png(pixels);
  // An empty result covers both a .bmp target, for which `png` is not called, and a failed
  // encoding; either way BMP is written.
  const bool isPng = !bytes.empty();
  if (!isPng) {
    bytes = encodeBmp(pixels);
    if (endsWithNoCase(target.c_str(), ".png")) target.replace(target.size() - 4, 4, ".bmp");
  }
  // Set before the write, so it names the target even when the write then fails.
  if (savedPath != nullptr) *savedPath = target;
  if (!writeFileAtomically(target.c_str(), bytes.data(), bytes.size(), files))
    return SavedPlot::Failed;
  return isPng ? SavedPlot::Png : SavedPlot::Bmp;
}

}  // namespace kestrion
