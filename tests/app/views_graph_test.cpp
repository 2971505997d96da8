// The graph on real widgets: the thinned series painted pixel for pixel like the per-sample rule, a whole
// paint checked at chosen pixels, and the window's wiring (list double click, PD band switch, graph font,
// the graph's double click selecting in the list, area switches written back).
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>
#include <random>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/graph_view.h"
#include "app/views/pl_log_view.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/settings/memory_settings_backend.h"
#include "core/sim/sim_scenario.h"
#include "sim_capture.h"

namespace {

void AddSamples(CCaptureStore& s, const std::vector<CVbusInfo>& samples) {
  for (const CVbusInfo& v : samples) s.AppendSample(v, v.time);  // the store keeps the extremes
}

// The series rule word for word: walk every visited sample; a new column first closes the last one at its
// last value, then draws to the new point; inside a column only a value leaving the column's range draws.
std::vector<QLine> LiteralThinning(const qv::CGraphModel& m, const CCaptureStore& s, int64_t i0, int64_t i1) {
  // `lo` and `hi` hold the value range already drawn in the current column `curX`. `lastY` is the
  // previous sample's y, used to close a column. Example: values 5000, 5200, 5100 in column 10,
  // then a sample in column 11. The first sets the pen, 5200 draws, and 5100 stays inside the
  // range and is skipped. Column 11 then draws to (10, y(5100)) and on to the new point.
  std::vector<QLine> out;
  QPoint pen;
  int curX = 0, lastY = 0;
  int32_t lo = 0, hi = 0;
  for (int64_t i = i0; i <= i1; ++i) {
    const CVbusInfo& v = s.Samples()[static_cast<size_t>(i)];
    // x and y are built the way the model places a sample: display time past the visible start
    // times the zoom, truncated, and area 0's zero line minus the scaled mV.
    const int x = m.PlotLeft() +
                  static_cast<int>(static_cast<float>(s.DisplayTime(v.time) - m.VisibleStart()) * m.Zoom());
    const int y = m.ZeroY()[0] - static_cast<int>(static_cast<float>(v.vbusMv) * m.Scale()[0]);
    auto lineTo = [&](QPoint p) {
      out.emplace_back(pen, p);
      pen = p;
    };
    if (i == i0) {
      pen = {x, y};
      curX = x, lo = hi = v.vbusMv;
    } else if (x == curX) {
      if (v.vbusMv < lo || v.vbusMv > hi) {
        lineTo({x, y});
        lo = std::min<int32_t>(lo, v.vbusMv), hi = std::max<int32_t>(hi, v.vbusMv);
      }
    } else {
      lineTo({curX, lastY});
      lineTo({x, y});
      curX = x, lo = hi = v.vbusMv;
    }
    lastY = y;
  }
  return out;
}

// Both line sets are drawn with the same pen, width, caps and joins, so any pixel difference comes
// from the segments alone.
QImage Render(const std::vector<QLine>& lines, int width, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setPen(QPen(Qt::red, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
  return img;
}

}  // namespace

class ViewsGraphTest : public QObject {
  Q_OBJECT

 private slots:
  void thinnedSeriesPaintsLikeTheSampleRule() {
    // Many samples per column (the summary path) with steps, spikes and flat stretches.
    CCaptureStore store;
    std::mt19937 rng(3);
    std::vector<CVbusInfo> samples;
    // The samples are about 25 time units apart with up to 19 of jitter. Every 3000 samples the
    // level switches between 5000 and 20000. Every 997th sample spikes 3000 higher. One block of
    // 500 in three is flat; the rest carry up to 599 of noise.
    for (int i = 0; i < 40000; ++i) {
      CVbusInfo v;
      v.time = static_cast<uint64_t>(i) * 25 + rng() % 20;
      const int level = (i / 3000) % 2 ? 20000 : 5000;
      v.vbusMv = static_cast<uint16_t>(i % 997 == 0         ? level + 3000
                                       : (i / 500) % 3 == 0 ? level
                                                            : level + static_cast<int>(rng() % 600));
      samples.push_back(v);
    }
    AddSamples(store, samples);
    for (int width : {1, 3}) {
      for (int zoomSteps : {0, 6, 14}) {
        qv::GraphAppearance look;
        look.vBusVolBold = width;
        qv::CGraphModel m(look);
        // Only the first area and only the VBUS voltage series are on, so the lines in that
        // series' colour are this series alone.
        m.SetAreasOn({true, false, false});
        for (const qv::GraphSeriesInfo& row : qv::kGraphSeries)
          m.SetSeriesSwitch(row.id, row.id == qv::kSeriesVbusMv);
        m.Layout(500, 400, 16);
        m.Attach(&store, false);
        for (int k = 0; k < zoomSteps; ++k) m.ZoomIn();
        qv::GraphScene scene;
        m.BuildScene(scene, nullptr);
        std::vector<QLine> drawn;
        for (const auto& op : scene.ops)
          if (op.kind == qv::GraphOp::kLines && op.color == m.Look().colorVBusVol)
            for (size_t i = op.first; i < op.first + op.count; ++i) {
              const auto& s = scene.segments[i];
              drawn.emplace_back(s.x1, s.y1, s.x2, s.y2);
            }
        QVERIFY(!drawn.empty());
        int64_t i0 = 0, i1 = 0;
        // The reference walk starts at the sample found for the visible start, or at 0 when none
        // is found. It ends one sample past the visible end, clamped to the last index, so the
        // segment leaving the plot is drawn too.
        if (store.SampleAtTime(m.VisibleStart(), &i0) == nullptr) i0 = 0;
        store.SampleAtTime(m.VisibleEnd(), &i1);
        i1 = std::min<int64_t>(i1 + 1, store.SampleCount() - 1);
        const QSize size(m.WindowWidth(), m.WindowHeight());
        const QImage a = Render(drawn, width, size),
                     b = Render(LiteralThinning(m, store, i0, i1), width, size);
        int differ = 0;
        for (int y = 0; y < size.height(); ++y)
          for (int x = 0; x < size.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
        // Any differing pixel fails, and the message names the pen width and zoom steps.
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("width %1 zoom steps %2: %3 pixels differ")
                                             .arg(width)
                                             .arg(zoomSteps)
                                             .arg(differ)));
      }
    }
  }

  void defaultPaintAtChosenPixels() {
    // No settings stored: black plot, red VBUS voltage and blue VBUS current, each 3 pixels wide.
    CPLDoc doc;
    std::vector<CVbusInfo> samples;
    // 1001 flat samples 1000 apart: 5000 mV and 1000 mA throughout.
    for (int i = 0; i <= 1000; ++i) {
      CVbusInfo v;
      v.time = static_cast<uint64_t>(i) * 1000;
      v.vbusMv = 5000;
      v.vbusMa = 1000;
      samples.push_back(v);
    }
    AddSamples(doc.store, samples);
    qv::AppSettings settings;
    CGraphView view(settings, nullptr);
    view.resize(1000, 700);
    view.Attach(&doc);
    const QImage img = view.grab().toImage();
    const qv::CGraphModel& m = view.Model();
    const int x = m.PlotLeft() + m.PlotWidth() / 3;
    const int yv = m.ZeroY()[0] - static_cast<int>(5000 * m.Scale()[0]);
    const int yc = m.ZeroY()[1] - static_cast<int>(1000 * m.Scale()[1]);
    // At a third of the plot's width the 3 px voltage line covers y - 1 to y + 1, and nothing red
    // is found 3 px above.
    QCOMPARE(img.pixelColor(x, yv), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(x, yv - 1), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(x, yv + 1), QColor(255, 0, 0));
    QVERIFY(img.pixelColor(x, yv - 3) != QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(x, yc), QColor(0, 0, 255));
    QCOMPARE(img.pixelColor(x, yc + 1), QColor(0, 0, 255));
    QVERIFY(img.pixelColor(x, yc + 3) != QColor(0, 0, 255));
    // Plot background where no area, band or grid line is: just inside the plot's top right corner.
    QCOMPARE(img.pixelColor(m.PlotLeft() + m.PlotWidth() - 3, m.PlotTop() + 1), QColor(0, 0, 0));
    // The window around the plot and the measurement area below it.
    QCOMPARE(img.pixelColor(m.PlotLeft() - 80, m.PlotTop() + 5), QColor(255, 255, 255));
    QCOMPARE(img.pixelColor(m.MeasureWidth() - 2, img.height() - 2), QColor(0, 0, 0));
  }

  void appearanceKeysAndAreaSwitchesWrittenBack() {
    CMemorySettingsBackend profile;
    // The two keys differ by one letter. The colour read back is the one stored under
    // "ColoCC1Curr".
    profile.WriteInt("ColoCC1Curr", 0x0000FF);
    profile.WriteInt("ColorCC1Curr", 0x00FF00);
    qv::AppSettings settings;
    {
      CGraphView view(settings, &profile);
      QCOMPARE(view.Model().Look().colorCC1Curr, 0x0000FFu);
      view.Model().ToggleArea(qv::kAreaWattage);
    }
    // The area switches are written when the view is destroyed. `value_or(7)` makes a missing key
    // fail the comparison.
    QCOMPARE(profile.ReadInt("EnableGraphWattage").value_or(7), 0);
    QCOMPARE(profile.ReadInt("EnableGraphVoltage").value_or(7), 1);
  }

  void windowWiring() {
    QTemporaryDir dir;
    const std::string path = qv::test::WriteLiveCapture(dir.path());
    QVERIFY(!path.empty());
    qv::AppSettings settings;
    settings.columns = qv::GetDefaultColumnTable();
    CRecentFileList recent;
    CMainFrame frame(settings, recent);
    frame.resize(1200, 900);
    frame.show();
    QVERIFY(frame.OpenDocumentFile(QString::fromStdString(path)));
    CGraphView* graph = frame.GraphView();
    QVERIFY(graph != nullptr);
    QVERIFY(frame.Document().store.PacketCount() > 10);

    // The list's double click centres the graph on the message.
    CPLLogView* list = frame.LogView();
    const CCCPacket* p = frame.Document().store.PacketAt(5);
    const int64_t t = frame.Document().store.DisplayTime(p->time);
    // The list's signal carries the message's display time, and the graph must centre on exactly
    // that time.
    emit list->packetActivated(t);
    QCOMPARE(graph->Model().Centre(), t);

    // The graph's double click selects the nearest message in the list.
    graph->Model().ZoomIn();
    const int x = graph->Model().PlotLeft() + graph->Model().PlotWidth() / 2;
    QSignalSpy chosen(graph, &CGraphView::messageChosen);
    // A double click at the plot's horizontal middle emits `messageChosen` once. The list's
    // selection must be the packet with the emitted index and lie within 5000 of the centre.
    QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(x, graph->Model().PlotTop() + 20));
    QCOMPARE(chosen.count(), 1);
    QVERIFY(list->SelectedPacket() != nullptr);
    QCOMPARE(int64_t{list->SelectedPacket()->index}, chosen.at(0).at(0).value<int64_t>());
    QVERIFY(std::abs(frame.Document().store.DisplayTime(list->SelectedPacket()->time) -
                     graph->Model().Centre()) < 5000);

    // Menu switches reach the view; the graph font moves the bottom margin.
    frame.Action(qv::cmd::kShowPDPackets)->trigger();
    QVERIFY(!graph->Model().PdBandShown());
    frame.Action(qv::cmd::kShowMeasuringPoints)->trigger();
    QVERIFY(graph->Model().MeasuringPoints());
    frame.chooseFont = [](QFont& f) {
      f.setPixelSize(20);
      return true;
    };
    frame.Action(qv::cmd::kGraphFontSettings)->trigger();
    // The grab forces a paint, so the bottom margin is recomputed for the 20 px font before it is
    // read.
    graph->grab();
    QCOMPARE(graph->Model().BottomMargin(), 100);

    // Markers set from the graph go into the saved file and come back on reopening.
    graph->Model().SetMarker(false, 100000);
    graph->Model().SetMarker(true, 900000);
    // Marking the markers as changed lets `SaveDocument` write them; reopening the same file must
    // restore both times.
    frame.Document().NoteMarkersChanged();
    QVERIFY(frame.SaveDocument());
    QVERIFY(frame.OpenDocumentFile(QString::fromStdString(path)));
    QCOMPARE(graph->Model().MarkerTime(false), int64_t{100000});
    QCOMPARE(graph->Model().MarkerTime(true), int64_t{900000});
  }

  // With QV_GRAPH_SHOTS=folder: PNGs of the graph on a real capture and on a simulated live capture.
  void screenshots() {
    const QString out = qEnvironmentVariable("QV_GRAPH_SHOTS");
    // Runs only on request and writes its PNGs into the named folder.
    if (out.isEmpty()) QSKIP("QV_GRAPH_SHOTS not set");
    QTemporaryDir dir;
    qv::AppSettings settings;
    settings.graphShowPlots = false;
    auto shoot = [&](CPLDoc& doc, const QString& name, auto&& arrange) {
      CGraphView view(settings, nullptr);
      view.resize(1400, 720);
      view.Attach(&doc);
      arrange(view, doc);
      view.grab().save(out + "/" + name);
    };
    const QString real = QStringLiteral(QV_SHARED_DIR "/captures/apple_power_brick.plc");
    // The real capture is used only when the shared folder holds it; otherwise its two shots are
    // left out.
    if (QFileInfo::exists(real)) {
      CPLDoc doc;
      QVERIFY(doc.OpenDocument(real.toStdString()));
      shoot(doc, "graph_real.png", [](CGraphView& v, CPLDoc& d) {
        qv::CGraphModel& m = v.Model();
        d.store.SetMarkerA(d.store.PacketAt(10));
        d.store.SetMarkerB(d.store.PacketAt(30));
        v.SetSelectedPacket(d.store.PacketAt(20));
        m.SetMarker(false, d.store.DisplayTime(d.store.PacketAt(8)->time));
        m.SetMarker(true, d.store.DisplayTime(d.store.PacketAt(40)->time));
        bool off = false;
        // The x of marker B, measured from the plot's left edge, becomes the highlight position.
        const int xx = m.PlotLeft() + m.MarkerX(m.MarkerTime(true), off);
        m.UpdateHighlight(xx);
        m.SetCursorShown(true);
        m.PointerAt(m.PlotLeft() + m.PlotWidth() / 3,
                    m.ZeroY()[0] - static_cast<int>(5000 * m.Scale()[0]) - 20);
      });
    }
    if (QFileInfo::exists(real)) {
      // The whole window with the graph docked under the list.
      settings.columns = qv::GetDefaultColumnTable();
      CRecentFileList recent;
      CMainFrame frame(settings, recent);
      frame.resize(1500, 1050);
      frame.show();
      QVERIFY(frame.OpenDocumentFile(real));
      frame.LogView()->SelectPacketIndex(12);
      frame.GraphView()->Model().SetMarker(
          false, frame.Document().store.DisplayTime(frame.Document().store.PacketAt(8)->time));
      frame.GraphView()->Model().SetMarker(
          true, frame.Document().store.DisplayTime(frame.Document().store.PacketAt(40)->time));
      QApplication::processEvents();
      frame.grab().save(out + "/window_real.png");
    }
    // A 20 000 000 µs (20 s) recording of the live scenario gives a long graph for the shot.
    const std::string live = qv::test::WriteLiveCapture(dir.path(), 20000000);
    QVERIFY(!live.empty());
    CPLDoc doc;
    QVERIFY(doc.OpenDocument(live));
    shoot(doc, "graph_live.png", [](CGraphView& v, CPLDoc& d) {
      qv::CGraphModel& m = v.Model();
      m.SetMarker(false, 2000000);
      m.SetMarker(true, 12000000);
      v.SetSelectedPacket(d.store.PacketAt(d.store.PacketCount() / 2));
      m.SetCursorShown(true);
      m.PointerAt(m.PlotLeft() + m.PlotWidth() * 2 / 3, m.ZeroY()[1] - static_cast<int>(1500 * m.Scale()[1]));
    });
  }
};

QTEST_MAIN(ViewsGraphTest)
#include "views_graph_test.moc"
