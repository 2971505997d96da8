// The control strip: readout texts, picture, CC status, VCONN and peak texts from plain values, the layout
// formula, and the real widget's labels and buttons.
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <climits>

#include "app/views/pl_ctrl_view.h"
#include "app/views/power_flow_picture.h"
#include "core/capture/capture_store.h"
#include "core/pd/ctrl_readouts.h"
#include "core/settings/app_settings.h"

using Readouts = std::array<int32_t, 6>;  // VBUS mV, VBUS mA, CC1 mV, CC2 mV, CC1 mA, CC2 mA
// Registering both types lets them serve as `QTest` data columns and be read back with `QFETCH`.
Q_DECLARE_METATYPE(Readouts)
Q_DECLARE_METATYPE(qv::FlowPicture)

class ViewsCtrlTest : public QObject {
  Q_OBJECT

 private slots:
  // Both edges of each band are listed: below 250 mV no class, 250–610 vRd-USB, 611–699
  // vRd-Connect, 700–1160 vRd-1.5, 1161–1309 vRd-Connect, 1310–2040 vRd-3.0, 2041–2180
  // vRd-Connect, above 2180 no class.
  void ccClasses_data() {
    QTest::addColumn<int>("mv");
    QTest::addColumn<QString>("cc1");
    const struct {
      int mv;
      const char* text;
    } cases[] = {{0, ""},
                 {249, ""},
                 {250, "vRd-USB"},
                 {610, "vRd-USB"},
                 {611, "vRd-Connect"},
                 {699, "vRd-Connect"},
                 {700, "vRd-1.5"},
                 {1160, "vRd-1.5"},
                 {1161, "vRd-Connect"},
                 {1309, "vRd-Connect"},
                 {1310, "vRd-3.0"},
                 {2040, "vRd-3.0"},
                 {2041, "vRd-Connect"},
                 {2180, "vRd-Connect"},
                 {2181, ""},
                 {5000, ""}};
    // An empty text is expected as an empty string; any other class text gets the " (CC1)" suffix.
    for (const auto& c : cases)
      QTest::addRow("%d mV", c.mv) << c.mv << (*c.text ? QString("%1 (CC1)").arg(c.text) : QString());
  }
  void ccClasses() {
    QFETCH(int, mv);
    QFETCH(QString, cc1);
    QCOMPARE(QString::fromStdString(qv::CcClassText(mv, 0)), cc1);
    // The same voltage on the second line must give the same class with the CC2 suffix; an empty
    // expectation stays empty after `replace`.
    QCOMPARE(QString::fromStdString(qv::CcClassText(mv, 1)), QString(cc1).replace("(CC1)", "(CC2)"));
  }

  void readoutTexts_data() {
    QTest::addColumn<Readouts>("in");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("texts");  // VBUS V, A, W, CC1 V, A, CC2 V, A, VCONN V, W
    QTest::addColumn<qv::FlowPicture>("picture");
    QTest::addColumn<QString>("ccStatus");
    using P = qv::FlowPicture;
    // Values in mV and mA: 5000 mV × 1500 mA gives 7.50 W; 400 mV shows as 0.40 V and 12 mA as
    // 0.012 A.
    QTest::newRow("forward, CC1 pulled down")
        << Readouts{5000, 1500, 400, 0, 12, 0} << false
        << QStringList{"5.00 [V]", "1.500 [A]", "7.50 [W]", "0.40 [V]", "0.012 [A]",
                       "0.00 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kForward << "vRd-USB (CC1)";
    // A negative VBUS current shows its size (0.500 A, 9 V × 0.5 A = 4.50 W), draws the reverse
    // picture and flips the sign of both CC currents: 20 becomes -0.020 A and -30 becomes 0.030 A.
    QTest::newRow("reverse current flips the CC currents")
        << Readouts{9000, -500, 1000, 0, 20, -30} << false
        << QStringList{"9.00 [V]", "0.500 [A]", "4.50 [W]", "1.00 [V]", "-0.020 [A]",
                       "0.00 [V]", "0.030 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kReverse << "vRd-1.5 (CC1)";
    QTest::newRow("VBUS present without current")
        << Readouts{5000, 0, 1700, 0, 0, 0} << false
        << QStringList{"5.00 [V]", "0.000 [A]", "0.00 [W]", "1.70 [V]", "0.000 [A]",
                       "0.00 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kIdle << "vRd-3.0 (CC1)";
    // Without current the picture needs VBUS above 3000 mV. Here there is none, yet the CC status
    // text is still computed; it is only left unshown.
    QTest::newRow("3.00 V without current: no picture")
        << Readouts{3000, 0, 400, 0, 0, 0} << false
        << QStringList{"3.00 [V]", "0.000 [A]", "0.00 [W]", "0.40 [V]", "0.000 [A]",
                       "0.00 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kNone << "vRd-USB (CC1)";
    QTest::newRow("3.001 V without current: idle")
        << Readouts{3001, 0, 0, 0, 0, 0} << false
        << QStringList{"3.00 [V]", "0.000 [A]", "0.00 [W]", "0.00 [V]", "0.000 [A]",
                       "0.00 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kIdle << "";
    // When both lines fall in a class band, the two statuses are joined with nothing between them
    // and no line is taken for VCONN.
    QTest::newRow("both lines classed: no VCONN")
        << Readouts{5000, 100, 400, 500, 0, 0} << false
        << QStringList{"5.00 [V]", "0.100 [A]", "0.50 [W]", "0.40 [V]", "0.000 [A]",
                       "0.50 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kForward << "vRd-USB (CC1)vRd-USB (CC2)";
    // CC2 at 5000 mV is above every class band and is read as VCONN: 5.00 V and 5 V × 100 mA =
    // 0.50 W. Only CC1 gets a status.
    QTest::newRow("VCONN on CC2") << Readouts{20000, 3000, 400, 5000, 0, 100} << false
                                  << QStringList{"20.00 [V]", "3.000 [A]", "60.00 [W]",
                                                 "0.40 [V]",  "0.000 [A]", "5.00 [V]",
                                                 "0.100 [A]", "5.00 [V]",  "0.50 [W]"}
                                  << P::kForward << "vRd-USB (CC1)";
    QTest::newRow("VCONN on CC1, currents against VBUS")
        << Readouts{20000, -3000, 5000, 1000, -100, 0} << false
        << QStringList{"20.00 [V]", "3.000 [A]", "60.00 [W]", "5.00 [V]", "0.100 [A]",
                       "1.00 [V]",  "0.000 [A]", "5.00 [V]",  "0.50 [W]"}
        << P::kReverse << "vRd-1.5 (CC2)";
    // 10 mV reads 0.00 V while 11 mV reads 0.01 V. A 1 mA current still gives the forward picture
    // at that voltage.
    QTest::newRow("below 11 mV reads 0")
        << Readouts{10, 1, 10, 11, 0, 0} << false
        << QStringList{"0.00 [V]", "0.001 [A]", "0.00 [W]", "0.00 [V]", "0.000 [A]",
                       "0.01 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kForward << "";
    // The setting turns a positive current into the reverse picture, but the CC current keeps its
    // sign (0.020 A). The CC sign flip follows the measured current, not the setting.
    QTest::newRow("direction reversed by the setting")
        << Readouts{5000, 1000, 400, 0, 20, 0} << true
        << QStringList{"5.00 [V]", "1.000 [A]", "5.00 [W]", "0.40 [V]", "0.020 [A]",
                       "0.00 [V]", "0.000 [A]", "0.00 [V]", "0.00 [W]"}
        << P::kReverse << "vRd-USB (CC1)";
  }
  void readoutTexts() {
    QFETCH(Readouts, in);
    QFETCH(bool, reverse);
    QFETCH(QStringList, texts);
    QFETCH(qv::FlowPicture, picture);
    QFETCH(QString, ccStatus);
    // Live data with no extremes, so every row also expects an empty peak text.
    const qv::CtrlTexts t = qv::ComputeCtrlTexts(in, true, reverse, nullptr);
    const QStringList got = {QString::fromStdString(t.vbusVoltage), QString::fromStdString(t.vbusCurrent),
                             QString::fromStdString(t.vbusPower),   QString::fromStdString(t.cc1Voltage),
                             QString::fromStdString(t.cc1Current),  QString::fromStdString(t.cc2Voltage),
                             QString::fromStdString(t.cc2Current),  QString::fromStdString(t.vconnVoltage),
                             QString::fromStdString(t.vconnPower)};
    QCOMPARE(got, texts);
    QCOMPARE(t.picture, picture);
    // The CC status is shown exactly when a power flow picture is drawn.
    QCOMPARE(t.ccStatusShown, picture != qv::FlowPicture::kNone);
    QCOMPARE(QString::fromStdString(t.ccStatus), ccStatus);
    QVERIFY(t.peak.empty());
  }

  // With live false every readout and the status are blanked and no picture is drawn, but the peak
  // text from the extremes is still built.
  void notLiveBlanksAndPeaksStay() {
    qv::SampleExtremes e;
    e.highestVbusPower = 15000;
    e.highestVbusPowerMv = 5000;
    e.highestVbusPowerMa = 3000;
    const qv::CtrlTexts t = qv::ComputeCtrlTexts({5000, 1000, 400, 0, 0, 0}, false, false, &e);
    for (const std::string* s : {&t.vbusVoltage, &t.vbusCurrent, &t.vbusPower, &t.cc1Voltage, &t.cc1Current,
                                 &t.cc2Voltage, &t.cc2Current, &t.vconnVoltage, &t.vconnPower, &t.ccStatus})
      QVERIFY(s->empty());
    QCOMPARE(t.picture, qv::FlowPicture::kNone);
    QVERIFY(!t.ccStatusShown);
    QCOMPARE(QString::fromStdString(t.peak), QString("Peak VBUS Power\n  15.00 [W] (5.00 [V] 3.000 [A])\n"));
    // A negative lowest power adds a second block, marked Dir=Rvs, after the highest one.
    e.lowestVbusPower = -2500;
    e.lowestVbusPowerMv = 5000;
    e.lowestVbusPowerMa = -500;
    QCOMPARE(QString::fromStdString(qv::ComputeCtrlTexts({}, true, false, &e).peak),
             QString("Peak VBUS Power\n  15.00 [W] (5.00 [V] 3.000 [A])\n"
                     "Peak VBUS Power (Dir=Rvs)\n  -2.50 [W] (5.00 [V] -0.500 [A])\n"));
    // A highest power of 0 drops the first block, so the text begins with the reverse peak.
    e.highestVbusPower = 0;
    QVERIFY(QString::fromStdString(qv::ComputeCtrlTexts({}, true, false, &e).peak)
                .startsWith("Peak VBUS Power (Dir=Rvs)"));
  }

  // For 260: H = 200, r = (200 - 21) / 3 = 59 in integers, w = 295. Cells are spaced w + 7 across
  // and r + 7 down from a 7 px margin.
  void layoutFormula() {
    // H = min(200, height), r = (H - 21) / 3, w = 5r.
    const qv::CtrlLayout l = qv::ComputeCtrlLayout(260);
    QCOMPARE(l.rowHeight, 59);
    QCOMPARE(l.columnWidth, 295);
    auto rect = [](const qv::CtrlRect& r) { return QRect(r.x, r.y, r.w, r.h); };
    // The picture fills column 0 to a height of 95; the CC status sits 7 px below it, at y = 102,
    // and is 29 px high.
    QCOMPARE(rect(l.picture), QRect(7, 7, 295, 7 + 88));
    QCOMPARE(rect(l.ccStatus), QRect(7, 14 + 88, 295, 29));
    QCOMPARE(rect(l.title[0]), QRect(295 + 14, 7, 295, 59));
    QCOMPARE(rect(l.voltage[1]), QRect(2 * 295 + 21, 59 + 14, 295, 59));
    QCOMPARE(rect(l.current[2]), QRect(3 * 295 + 28, 2 * 59 + 21, 295, 59));
    QCOMPARE(rect(l.current[3]), QRect(4 * 295 + 35, 2 * 59 + 21, 295, 59));
    const int runX = 4 * 295 + 35 + 295 + 14;
    // The run button starts one gap after the fifth column: 4 × 295 + 35 + 295 + 14 = 1504.
    // Buttons are H - 7 = 193 square and 200 apart.
    QCOMPARE(rect(l.run), QRect(runX, 7, 193, 193));
    QCOMPARE(rect(l.pause), QRect(runX + 200, 7, 193, 193));
    QCOMPARE(rect(l.clear), QRect(runX + 400, 7, 193, 193));
    // The peak text begins 14 px after the clear button's right edge and is three buttons wide.
    QCOMPARE(rect(l.peak), QRect(runX + 400 + 200 - 7 + 14, 7, 3 * 193, 193));
    QCOMPARE(l.readoutFontHeight, 57);
    QCOMPARE(l.ccStatusFontHeight, 27);
    QCOMPARE(l.peakFontHeight, 39);
    // A low strip: H = 100, r = 26; the CC status line is raised to the smallest readable font.
    const qv::CtrlLayout low = qv::ComputeCtrlLayout(100);
    QCOMPARE(low.rowHeight, 26);
    QCOMPARE(low.ccStatusFontHeight, qv::kCtrlMinFontHeight);
    // With the status line raised, the VBUS power cell in column 0 moves down by the same amount.
    QCOMPARE(rect(low.vbusPower), QRect(7, 14 + 39 + qv::kCtrlMinFontHeight, 130, 26));
  }

  // Below its minimum the strip is laid out as at the minimum: every text at least the readable size and
  // inside the strip (a collapsed splitter row or a stored INT_MIN never gives 4 px text or a negative r).
  void lowStripStaysReadable_data() {
    QTest::addColumn<int>("height");
    for (int h : {INT_MIN, -5, 0, 15, qv::kCtrlMinHeight - 1, qv::kCtrlMinHeight})
      QTest::addRow("%d", h) << h;
  }
  void lowStripStaysReadable() {
    QFETCH(int, height);
    const qv::CtrlLayout l = qv::ComputeCtrlLayout(height);
    // Every height up to the minimum gives the row height of the minimum itself.
    QCOMPARE(l.rowHeight, qv::ComputeCtrlLayout(qv::kCtrlMinHeight).rowHeight);
    for (int font : {l.readoutFontHeight, l.ccStatusFontHeight, l.peakFontHeight})
      QVERIFY(font >= qv::kCtrlMinFontHeight);
    // The CC status box must be at least as tall as its font, and the lowest cells must end inside
    // a strip of the minimum height.
    QVERIFY(l.ccStatus.h >= l.ccStatusFontHeight);
    QVERIFY(l.vbusPower.y + l.vbusPower.h <= qv::kCtrlMinHeight);
    QVERIFY(l.current[0].y + l.current[0].h <= qv::kCtrlMinHeight);
  }

  // A window narrower than the formula's strip: the buttons shrink (never below their images) so that the
  // peak text comes into view.
  void narrowStripMovesPeakIntoView_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("peakX");
    // With H = 100: r = 26, w = 130, so the run button starts at 699. Each button pitch is its
    // side + 7.
    const int runX = 4 * 130 + 35 + 130 + 14;  // H = 100: r = 26, w = 130
    QTest::newRow("wide") << 1600 << 93 << runX + 200 + 93 + 14;
    QTest::newRow("1200") << 1200 << 64 << runX + 2 * 71 + 64 + 14;
    // At 800 px the buttons stop at their minimum side. The expected pitch of 63 and the peak
    // offset of 56 follow from that side.
    QTest::newRow("800") << 800 << qv::kCtrlMinButtonSide << runX + 2 * 63 + 56 + 14;
  }
  void narrowStripMovesPeakIntoView() {
    QFETCH(int, width);
    QFETCH(int, button);
    QFETCH(int, peakX);
    const qv::CtrlLayout l = qv::ComputeCtrlLayout(100, width);
    QCOMPARE(l.run.w, button);
    QCOMPARE(l.clear.h, button);
    QCOMPARE(l.pause.x, l.run.x + button + 7);
    QCOMPARE(l.peak.x, peakX);
    // Only the buttons and the peak text move; column 3's title keeps the x of the layout computed
    // without a width.
    QCOMPARE(l.title[3].x, qv::ComputeCtrlLayout(100).title[3].x);  // the readouts stay where they were
  }

  void storedHeightIsClamped_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    // 0 means automatic and passes through. Values below the minimum, including negatives and
    // `INT_MIN`, become the minimum; values above the maximum become the maximum.
    QTest::newRow("automatic") << 0 << 0;
    QTest::newRow("collapsed") << 15 << qv::kCtrlMinHeight;
    QTest::newRow("negative") << -3 << qv::kCtrlMinHeight;
    QTest::newRow("INT_MIN") << INT_MIN << qv::kCtrlMinHeight;
    QTest::newRow("kept") << 150 << 150;
    QTest::newRow("INT_MAX") << INT_MAX << qv::kCtrlMaxHeight;
  }
  void storedHeightIsClamped() {
    QFETCH(int, stored);
    QFETCH(int, used);
    QCOMPARE(qv::ClampCtrlViewHeight(stored), used);
  }

  void buttonStates_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("thread");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("samples");
    // One letter per button in the order run, pause, clear; a dot means disabled.
    QTest::addColumn<QString>("enabled");  // R, P, C
    // By these rows: run only when connected, with a thread, not recording; pause only while
    // recording and not paused; clear whenever samples exist and a thread runs. With no thread
    // every button is disabled.
    QTest::newRow("idle, connected") << true << true << false << false << false << "R..";
    QTest::newRow("recording") << true << true << false << true << true << ".PC";
    QTest::newRow("paused") << true << true << true << true << true << "..C";
    QTest::newRow("not connected") << false << true << false << false << true << "..C";
    QTest::newRow("no thread") << true << false << false << false << false << "...";
  }
  void buttonStates() {
    QFETCH(bool, connected);
    QFETCH(bool, thread);
    QFETCH(bool, paused);
    QFETCH(bool, recording);
    QFETCH(bool, samples);
    QFETCH(QString, enabled);
    qv::AppSettings settings;
    CPLCtrlView view(settings);
    // A newly built view starts with all three buttons disabled, before any state is applied.
    for (int id : {qv::kIdcRun, qv::kIdcPause, qv::kIdcClear}) QVERIFY(!view.Button(id)->isEnabled());
    view.UpdateButtons({connected, thread, paused, recording, samples});
    QCOMPARE(view.Button(qv::kIdcRun)->isEnabled(), enabled[0] == 'R');
    QCOMPARE(view.Button(qv::kIdcPause)->isEnabled(), enabled[1] == 'P');
    QCOMPARE(view.Button(qv::kIdcClear)->isEnabled(), enabled[2] == 'C');
  }

  void widgetShowsReadoutsAndSendsCommands() {
    qv::AppSettings settings;
    {
      CPLCtrlView view(settings);
      view.resize(1900, 120);
      view.show();
      QSignalSpy run(&view, &CPLCtrlView::runClicked), pause(&view, &CPLCtrlView::pauseClicked),
          clear(&view, &CPLCtrlView::clearClicked);
      QTest::mouseClick(view.Button(qv::kIdcRun), Qt::LeftButton);
      // A click on a disabled button emits no signal.
      QCOMPARE(run.size(), 0);  // disabled until the owner enables it
      view.SetRunEnabled(true);
      view.SetPauseEnabled(true);
      view.SetClearEnabled(true);
      QTest::mouseClick(view.Button(qv::kIdcRun), Qt::LeftButton);
      QTest::mouseClick(view.Button(qv::kIdcPause), Qt::LeftButton);
      QTest::mouseClick(view.Button(qv::kIdcClear), Qt::LeftButton);
      QCOMPARE(run.size() + pause.size() + clear.size(), 3);
      QCOMPARE(run.size(), 1);

      qv::SampleExtremes e;
      e.highestVbusPower = 15000;
      e.highestVbusPowerMv = 5000;
      e.highestVbusPowerMa = 3000;
      // Live values with extremes fill the labels, show the status and the picture, and produce a
      // peak text.
      view.SetReadouts(Readouts{5000, 1500, 400, 0, 0, 0}, true, &e);
      QCOMPARE(view.Label(qv::kIdcVbusVoltage)->text(), QString("5.00 [V]"));
      QCOMPARE(view.Label(qv::kIdcVbusPower)->text(), QString("7.50 [W]"));
      QCOMPARE(view.Label(qv::kIdcCcStatus)->text(), QString("vRd-USB (CC1)"));
      QVERIFY(view.Label(qv::kIdcCcStatus)->isVisible());
      QVERIFY(view.Label(qv::kIdcPeak)->text().startsWith("Peak VBUS Power\n"));
      QCOMPARE(view.findChild<CPowerFlowPicture*>()->Picture(), qv::FlowPicture::kForward);
      QVERIFY(view.findChild<CPowerFlowPicture*>()->isVisible());
      QCOMPARE(view.Label(qv::kIdcVbusTitle)->text(), QString("VBUS"));
      QCOMPARE(view.Label(qv::kIdcVconnTitle)->text(), QString("VCONN"));
      // Laid out by the formula for the strip's height.
      const qv::CtrlLayout l = qv::ComputeCtrlLayout(120);
      QCOMPARE(view.Button(qv::kIdcClear)->geometry(), QRect(l.clear.x, l.clear.y, l.clear.w, l.clear.h));
      QCOMPARE(view.Label(qv::kIdcCc2Voltage)->geometry().topLeft(), QPoint(l.voltage[2].x, l.voltage[2].y));

      // Going not live with no extremes blanks the readouts, hides the picture and empties the
      // peak text.
      view.SetReadouts(Readouts{5000, 1500, 400, 0, 0, 0}, false, nullptr);
      QVERIFY(view.Label(qv::kIdcVbusVoltage)->text().isEmpty());
      QVERIFY(!view.findChild<CPowerFlowPicture*>()->isVisible());
      QVERIFY(view.Label(qv::kIdcPeak)->text().isEmpty());
    }
    // The strip's height is kept for the next start; one that was never shown keeps what was stored.
    QCOMPARE(settings.ctrlViewHeight, 120);
    { CPLCtrlView hidden(settings); }
    QCOMPARE(settings.ctrlViewHeight, 120);
    {
      CPLCtrlView squeezed(settings);
      squeezed.resize(900, 10);
      squeezed.show();
      // Even when resized to 10 px the widget stays at least the minimum height, and that height
      // is what it stores.
      QVERIFY(squeezed.height() >= qv::kCtrlMinHeight);
    }
    QCOMPARE(settings.ctrlViewHeight, qv::kCtrlMinHeight);
  }
};

QTEST_MAIN(ViewsCtrlTest)
#include "views_ctrl_test.moc"
