#include "platform/windows/win_capture.h"

#include "platform/windows/win_handles.h"

namespace zelvo::windows_host {

namespace {

// Not in every SDK's headers: asks a window to draw content that only the compositor
// would otherwise show (DirectX, the web engine's surfaces).
constexpr UINT kPrintWindowFullContent = 0x00000002;

/// The bitmap's pixels, top row first, as RGBA with opaque alpha.
std::optional<ports::RgbaPicture> read_pixels(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ports::RgbaPicture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.pixels.resize(std::size_t{picture.width} * picture.height * 4);
    if (::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), picture.pixels.data(), &info, DIB_RGB_COLORS) !=
        height)
        return std::nullopt;
    // The device gives blue, green, red and an undefined fourth byte.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        std::swap(picture.pixels[i], picture.pixels[i + 2]);
        picture.pixels[i + 3] = 255;
    }
    return picture;
}

}  // namespace

std::optional<ports::RgbaPicture> capture_screen_area(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return std::nullopt;
    WindowDc screen(nullptr);
    if (!screen.get()) return std::nullopt;
    MemoryBitmap target(screen.get(), width, height);
    if (!target) return std::nullopt;
    if (!::BitBlt(target.dc(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY | CAPTUREBLT))
        return std::nullopt;
    return read_pixels(target.dc(), target.bitmap(), width, height);
}

std::optional<ports::RgbaPicture> capture_window(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return std::nullopt;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return std::nullopt;
    WindowDc screen(nullptr);
    if (!screen.get()) return std::nullopt;
    MemoryBitmap target(screen.get(), width, height);
    if (!target) return std::nullopt;
    if (!::PrintWindow(window, target.dc(), kPrintWindowFullContent)) return std::nullopt;
    return read_pixels(target.dc(), target.bitmap(), width, height);
}

}  // namespace zelvo::windows_host
