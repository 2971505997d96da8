#include "core/graph/graph_scene.h"

#include <utility>

namespace qv {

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
  op.first = segments.size();
  ops.push_back(std::move(op));
}

void GraphScene::Segment(int x1, int y1, int x2, int y2) {
  segments.push_back({x1, y1, x2, y2});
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
  if (!ops.empty() && ops.back().count == 0 &&
      (ops.back().kind == GraphOp::kLines || ops.back().kind == GraphOp::kCircles ||
       ops.back().kind == GraphOp::kSquares))
    ops.pop_back();
}

}  // namespace qv
