#pragma once
// GraphScene: what one paint of the graph draws, as plain data (rectangles, line batches, texts, dots), in
// painting order. The graph widget only turns these into painter calls, so every rule of the picture is
// testable without a window.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct GraphOp {
  enum Kind : uint8_t {
    kFill,     // rect (x, y, w, h) in color
    kLines,    // segments [first, first + count) of the scene, pen color and width
    kText,     // text at (x, y) with alignment, color on background (bg < 0: transparent)
    kCircles,  // 4 × 4 circles around points [first, first + count), pen color
    kSquares,  // 6 × 6 squares around points, pen color and width
    kClip,     // clip to rect (x, y, w, h)
    kNoClip,
  };
  enum Align : uint8_t {
    kLeft = 1,
    kHCenter = 2,
    kRight = 4,
    kTop = 8,
    kBottom = 16,
    kBaseline = 32,
    kVCenter = 64
  };
  Kind kind = kFill;
  uint8_t align = kLeft | kTop;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t color = 0;  // 0x00BBGGRR
  int64_t bg = -1;
  bool axisLabel = false;  // a text placed clear of the other labels (CLabelPlacer)
  int width = 1;
  size_t first = 0, count = 0;
  std::string text;
};

struct GraphSegment {
  int x1, y1, x2, y2;
};
struct GraphPoint {
  int x, y;
};

struct GraphScene {
  std::vector<GraphOp> ops;
  std::vector<GraphSegment> segments;
  std::vector<GraphPoint> points;

  void Clear() {
    ops.clear();
    segments.clear();
    points.clear();
  }
  void Fill(int x, int y, int w, int h, uint32_t color);
  void Text(int x, int y, uint8_t align, uint32_t color, int64_t bg, std::string text);
  void Clip(int x, int y, int w, int h);
  void NoClip();
  // Starts a batch of line segments; add them with Segment.
  void BeginLines(uint32_t color, int width);
  void Segment(int x1, int y1, int x2, int y2);
  void BeginPoints(GraphOp::Kind kind, uint32_t color, int width);
  void Point(int x, int y);
  // Drops the last op when its batch stayed empty.
  void EndBatch();
};

struct GraphRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Intersects(const GraphRect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool Contains(const GraphRect& o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
  }
};

// The box of a text w × h anchored at (x, y) with `align` (kBaseline: `ascent` above y).
GraphRect TextRect(int x, int y, uint8_t align, int w, int h, int ascent);

// Keeps labels readable: a label is placed only when it lies wholly inside its bounds and clear of everything
// placed or blocked before, so a label that does not fit is left out rather than cut or drawn over another.
class CLabelPlacer {
 public:
  void Reset() { taken.clear(); }
  void Block(const GraphRect& r) { taken.push_back(r); }
  bool Place(const GraphRect& r, const GraphRect& bounds);

 private:
  std::vector<GraphRect> taken;
};

constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// WCAG contrast ratio of two colours (1 to 21); text is readable from 4.5 on.
double ContrastRatio(uint32_t a, uint32_t b);
inline constexpr double kReadableContrast = 4.5;
// `fg` where it reads on `bg`, else black or white, whichever reads better.
uint32_t ReadableOn(uint32_t fg, uint32_t bg);

}  // namespace qv
