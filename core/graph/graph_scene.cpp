/*
 * Records one paint as plain drawing ops, plus helpers to place and colour labels. Fill and Text
 * skip empty input. A line or point batch records where its run starts, and each Segment or Point
 * adds to the count of the last op, so they must follow their Begin call. TextRect gives a label's
 * box for CLabelPlacer to test, and ReadableOn picks a text colour by contrast.
 */
#include "core/graph/graph_scene.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

double Luminance(uint32_t c) {
  auto channel = [](uint32_t v) {
    const double s = static_cast<double>(v & 0xFF) / 255.0;
    // Turns the sRGB channel byte into linear light; small values use the straight-line part of
    // the curve.
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // Colours are 0x00BBGGRR, so red is the low byte. The weights sum to 1, so luminance runs from 0
  // to 1.
  return 0.2126 * channel(c) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c >> 16);
}

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The +0.05 keeps the ratio finite: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ReadableOn(uint32_t fg, uint32_t bg) {
  if (ContrastRatio(fg, bg) >= kReadableContrast) return fg;
  constexpr uint32_t kBlackText = 0, kWhiteText = 0xFFFFFF;
  // On a tie, black is chosen.
  return ContrastRatio(kBlackText, bg) >= ContrastRatio(kWhiteText, bg) ? kBlackText : kWhiteText;
}

GraphRect TextRect(int x, int y, uint8_t align, int w, int h, int ascent) {
  // kHCenter is tested before kRight, so it wins when both are set. For example, x 100 with w 40
  // centred gives 80.
  if (align & GraphOp::kHCenter)
    x -= w / 2;
  else if (align & GraphOp::kRight)
    x -= w;
  // The order bottom, baseline, vcenter decides which flag wins; kTop leaves y unchanged.
  if (align & GraphOp::kBottom)
    y -= h;
  else if (align & GraphOp::kBaseline)
    y -= ascent;
  else if (align & GraphOp::kVCenter)
    y -= h / 2;
  return {x, y, w, h};
}

bool CLabelPlacer::Place(const GraphRect& r, const GraphRect& bounds) {
  // Only accepted boxes are recorded, so a refused label blocks nothing.
  if (!bounds.Contains(r)) return false;
  for (const GraphRect& t : taken)
    if (t.Intersects(r)) return false;
  taken.push_back(r);
  return true;
}

void GraphScene::Fill(int x, int y, int w, int h, uint32_t color) {
  if (w <= 0 || h <= 0) return;
  GraphOp op;
  op.kind = GraphOp::kFill;
  op.x = x, op.y = y, op.w = w, op.h = h;
  op.color = color;
  ops.push_back(std::move(op));
}

void GraphScene::Text(int x, int y, uint8_t align, uint32_t color, int64_t bg, std::string text) {
  if (text.empty()) return;
  GraphOp op;
  op.kind = GraphOp::kText;
  op.x = x, op.y = y;
  op.align = align;
  op.color = color;
  op.bg = bg;
  op.text = std::move(text);
  ops.push_back(std::move(op));
}

void GraphScene::Clip(int x, int y, int w, int h) {
  GraphOp op;
  op.kind = GraphOp::kClip;
  op.x = x, op.y = y, op.w = w, op.h = h;
  ops.push_back(std::move(op));
}

void GraphScene::NoClip() {
  GraphOp op;
  op.kind = GraphOp::kNoClip;
  ops.push_back(std::move(op));
}

void GraphScene::BeginLines(uint32_t color, int width) {
  GraphOp op;
  op.kind = GraphOp::kLines;
  op.color = color;
  op.width = width;
  // The batch starts at the current end of segments and grows through Segment.
  op.first = segments.size();
  ops.push_back(std::move(op));
}

void GraphScene::Segment(int x1, int y1, int x2, int y2) {
  segments.push_back({x1, y1, x2, y2});
  // The last op must be the batch opened by BeginLines.
  ++ops.back().count;
}

void GraphScene::BeginPoints(GraphOp::Kind kind, uint32_t color, int width) {
  GraphOp op;
  op.kind = kind;
  op.color = color;
  op.width = width;
  op.first = points.size();
  ops.push_back(std::move(op));
}

void GraphScene::Point(int x, int y) {
  points.push_back({x, y});
  ++ops.back().count;
}

void GraphScene::EndBatch() {
  // Only the last op is checked, and only if it is a batch kind.
  if (!ops.empty() && ops.back().count == 0 &&
      (ops.back().kind == GraphOp::kLines || ops.back().kind == GraphOp::kCircles ||
       ops.back().kind == GraphOp::kSquares))
    ops.pop_back();
}

}  // namespace qv
