// Direct video writes. Offsets are those of the 80-column buffer, kept as
// 16-bit unsigned values; a cell past the last one of the screen is never
// written.
#include "screen/screen.hpp"

#include <cstring>
#include <span>

#include "platform/pc/video.hpp"

namespace video = pc::video;

namespace {

constexpr std::uint16_t kRowBytes = 160;
constexpr std::uint16_t kScreenBytes = 4000;
constexpr std::uint16_t kModePort = 0x3D8;
constexpr std::uint8_t kDisplayOff = 0x21;
constexpr std::uint8_t kDisplayOn = 0x29;

constexpr std::uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8,
                       kBottomRight = 0xBC, kHorizontal = 0xCD, kVertical = 0xBA;

// The buffer for the current mode; on a colour adapter the display is
// switched off while cells change, against snow.
class DirectWrite {
 public:
  DirectWrite() : mono_(video::bda(video::kBdaVideoMode) == 7) {
    buffer_ = video::segment(mono_ ? video::kMonoSegment : video::kColourSegment);
    if (!mono_) video::port_out(kModePort, kDisplayOff);
  }
  ~DirectWrite() {
    if (!mono_) video::port_out(kModePort, kDisplayOn);
  }
  DirectWrite(const DirectWrite&) = delete;
  DirectWrite& operator=(const DirectWrite&) = delete;

  void put(std::uint16_t offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset + 1 >= kScreenBytes) return;
    buffer_[offset] = ch;
    buffer_[offset + 1] = attr;
  }

 private:
  bool mono_;
  std::span<std::uint8_t> buffer_;
};

std::uint16_t offset_of(int col, int row) {
  return static_cast<std::uint16_t>(col * 2 + row * kRowBytes);
}

int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

void caption(const char* text, int row, int middle, int width, std::uint8_t attr) {
  const int len = text_length(text);
  if (len > 0 && len < width) screen_puts(text, middle - (len >> 1) + 1, row, attr);
}

}  // namespace

void screen_puts(const char* text, int col, int row, std::uint8_t attr) {
  DirectWrite out;
  std::uint16_t offset = offset_of(col, row);
  // The characters are counted with an 8-bit index: at most 255 of them.
  for (std::uint8_t i = 0; text[i] != '\0' && i < 255; ++i, offset += 2) {
    if (offset + 1 >= kScreenBytes) break;
    out.put(offset, static_cast<std::uint8_t>(text[i]), attr);
  }
}

void screen_clear(int left, int top, int right, int bottom) {
  video::scroll_down(0, 0x0F, static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(left),
                     static_cast<std::uint8_t>(bottom), static_cast<std::uint8_t>(right));
}

void screen_box(int left, int top, int right, int bottom, std::uint8_t attr) {
  DirectWrite out;
  const std::uint16_t tl = offset_of(left, top), tr = offset_of(right, top);
  const std::uint16_t bl = offset_of(left, bottom), br = offset_of(right, bottom);
  out.put(tl, kTopLeft, attr);
  out.put(tr, kTopRight, attr);
  out.put(bl, kBottomLeft, attr);
  out.put(br, kBottomRight, attr);
  // Each edge's first cell is always written; the rest while short of the
  // far corner.
  std::uint16_t o = tl + 2;
  do {
    out.put(o, kHorizontal, attr);
    o += 2;
  } while (o < tr);
  o = bl + 2;
  do {
    out.put(o, kHorizontal, attr);
    o += 2;
  } while (o < br);
  o = tl + kRowBytes;
  do {
    out.put(o, kVertical, attr);
    o += kRowBytes;
  } while (o < bl);
  o = tr + kRowBytes;
  do {
    out.put(o, kVertical, attr);
    o += kRowBytes;
  } while (o < br);
}

void screen_centre(const char* text, int row, std::uint8_t attr) {
  const int col = (79 - text_length(text)) >> 1;
  screen_puts(text, col, row, attr);
}

void screen_panel(int left, int top, int right, int bottom, const char* top_caption,
                  const char* bottom_caption, std::uint8_t box_attr, std::uint8_t top_attr,
                  std::uint8_t bottom_attr) {
  screen_box(left, top, right, bottom, box_attr);
  screen_clear(left + 1, top + 1, right - 1, bottom - 1);
  const int width = right - left;
  const int middle = (left + right) >> 1;
  caption(top_caption, top, middle, width, top_attr);
  caption(bottom_caption, bottom, middle, width, bottom_attr);
}

void cursor_to(int col, int row) {
  video::set_cursor_pos(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
}
