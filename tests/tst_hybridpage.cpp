/*
 * Qt Test suite for the hybrid (TP) page of MainWindow. It first checks the 8-byte frames from
 * hybrid::packFrame and holdFrame, then drives a window over the simulated bus. On that bus it
 * checks the enable sequence, the timing of a burst of repeated frames, and how a burst ends when
 * the port or window closes or another guarded slot is busy. Each slot starts from SimReset and
 * builds a fresh window inside a WorkDir. Before each checked step it calls takeSent to drop
 * earlier frames, then reads what went out with sentBytes or takeSent. pageIdle and expectRunning
 * describe the two UI states a burst moves between.
 */
#include "support/windowharness.h"

#include "protocol/hybrid.h"
#include "app/workers.h"

#include <algorithm>
#include <memory>

namespace {

// Copies the first 8 bytes of the frame, so the frame must hold at least 8 bytes; the result is
// compared with hex strings.
QByteArray bytes(const protocol::Frame& f) { return QByteArray(reinterpret_cast<const char*>(f.data()), 8); }
QByteArray hex(const char* t) { return QByteArray::fromHex(t); }

// Fills the six TP inputs in the order position, speed, Kp, Kd, torque, times; times is the number
// of frames in one burst (100 gives 100 frames below).
void setInputs(Ui_MainWindow* ui, int p, int v, int k, double d, int t, int times)
{
    ui->spinBox_TP_position->setValue(p);
    ui->spinBox_TP_speed->setValue(v);
    ui->spinBox_TP_Kp->setValue(k);
    ui->doubleSpinBox_TP_Kd->setValue(d);
    ui->spinBox_TP_torque->setValue(t);
    ui->spinBox_TP_times->setValue(times);
}

// The state the page returns to after a burst. It needs the start button enabled, which only an
// enable or an explicit setEnabled(true) gives.
bool pageIdle(Ui_MainWindow* ui)
{
    return ui->groupBox_TP->isEnabled() && ui->pushButton_TP_start->isEnabled() &&
           !ui->pushButton_TP_start->isChecked() && ui->pushButton_TP_start->text() == "Start";
}

// The state while a burst runs: the inputs and start are locked, and the button shows Stop while
// checked.
void expectRunning(Ui_MainWindow* ui)
{
    QVERIFY(!ui->groupBox_TP->isEnabled());
    QVERIFY(!ui->spinBox_TP_times->isEnabled());
    QVERIFY(!ui->pushButton_TP_start->isEnabled());
    QVERIFY(ui->pushButton_TP_start->isChecked());
    QCOMPARE(ui->pushButton_TP_start->text(), QString("Stop"));
}

}   // namespace

class HybridPage : public QObject {
    Q_OBJECT

private slots:
    // Runs before every slot, so simulator settings such as a detached drive or a held transmit do
    // not leak between tests.
    void init() { SimReset(); }

    void packedFrame()
    {
        // Layout seen here: bytes 0-1 are the position and bytes 6-7 the torque, both big-endian.
        // The 14-bit speed and 10-bit Kp share bytes 2-4, and byte 5 is Kd in tenths (2.5 gives
        // 0x19 = 25).
        QCOMPARE(bytes(hybrid::packFrame(0x1234, 0x3FFF, 0x3FF, 2.5, 0xABCD)), hex("1234ffffff19abcd"));
        // Trace: 1000 = 03e8; speed 100 << 2 = 0x190; Kp 300 = 0x12C puts its top bits (1) into
        // byte 3, giving 0x91, and 0x2c into byte 4; Kd 0.5 gives 05; torque 2000 = 07d0.
        QCOMPARE(bytes(hybrid::packFrame(1000, 100, 300, 0.5, 2000)), hex("03e801912c0507d0"));
        QCOMPARE(bytes(hybrid::packFrame(0, 0, 0, 0.0, 0)), hex("0000000000000000"));
        // Every tenth of the Kd input goes out exactly, up to its maximum.
        for (int tenths = 0; tenths <= 100; ++tenths)
            QCOMPARE(int(hybrid::packFrame(0, 0, 0, QString::number(tenths / 10.0, 'f', 1).toDouble(), 0)[5]), tenths);
        // Fields wider than their slot keep their low bits and leave the neighbours alone.
        QCOMPARE(bytes(hybrid::packFrame(0, 0xFFFF, 0, 0, 0)), hex("0000fffc00000000"));
        // Kp 0xFFFF keeps its low 10 bits, 0x3FF: two bits land in byte 3 and eight in byte 4.
        QCOMPARE(bytes(hybrid::packFrame(0, 0, 0xFFFF, 0, 0)), hex("00000003ff000000"));
        // The hold frame carries only the position, the same bytes as a packFrame with every other
        // field zero.
        QCOMPARE(bytes(hybrid::holdFrame(0x0102)), hex("0102000000000000"));
    }

    void enableWithoutPort()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        // Checked beforehand so the test can see the refused enable clear it.
        ui->pushButton_TP_start->setChecked(true);
        BoxCatcher boxes;
        ui->pushButton_TP_Enable->click();
        QCOMPARE(boxes.texts(), QStringList{"请先打开设备"});
        QVERIFY(!ui->pushButton_TP_start->isChecked());
        QVERIFY(!ui->pushButton_TP_start->isEnabled());
        QVERIFY(takeSent().empty());
    }

    void enableWithoutReplyGivesUpAfterTwoSeconds()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        // No position reply arrives, so the enable must give up on its own timeout.
        SimSetDriveAttached(0);
        openPort(w);
        takeSent();
        QElapsedTimer clock;
        clock.start();
        ui->pushButton_TP_Enable->click();
        const qint64 took = clock.elapsed();
        // The window allows for timer slack around the two-second wait.
        QVERIFY2(took >= 1990 && took < 3000, qPrintable(QString::number(took)));
        // Only the position request goes out; without a position no enable frame follows.
        QCOMPARE(sentBytes(), QList<QByteArray>{hex("ffffffffffffff9c")});
        const QStringList log = MainWindowProbe::logLines(w);
        QVERIFY(log.contains(">>> Get Position"));
        QVERIFY(log.contains(">>> Cannot get Position"));
        QVERIFY(!log.contains(">>> Enable"));
        QVERIFY(!ui->pushButton_TP_start->isEnabled());
    }

    void enableHoldsThePositionThenABurstMoves()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        // 258 is 0x0102, the value the page stores and then sends in its hold frame.
        SimConfigure("position", "258");
        openPort(w);
        takeSent();
        QElapsedTimer clock;
        clock.start();
        ui->pushButton_TP_Enable->click();
        QVERIFY(clock.elapsed() < 1000);   // left as soon as the reply came
        QCOMPARE(MainWindowProbe::tpCurrentPosition(w), uint16_t(0x0102));
        // Order: position request, enable command, then a hold at the reported position so the
        // drive does not move on enable.
        QCOMPARE(sentBytes(),
                 (QList<QByteArray>{hex("ffffffffffffff9c"), hex("fffffffffffffcfc"), hex("0102000000000000")}));
        QVERIFY(pageIdle(ui));
        const QStringList log = MainWindowProbe::logLines(w);
        QVERIFY(log.indexOf(">>> Get Position") < log.indexOf(">>> Enable"));

        // The drive follows the burst towards the target; its feedback reaches the page.
        setInputs(ui, 1000, 100, 10, 0.5, 0, 10);
        ui->pushButton_TP_start->click();
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(ui->lineEdit_TP_currentPosition->text(), QString("1000"), 2000);
        QCOMPARE(MainWindowProbe::tpCurrentPosition(w), uint16_t(1000));
    }

    void burstOnAFiveMillisecondGrid()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        // Enabled by hand to skip the enable sequence.
        ui->pushButton_TP_start->setEnabled(true);
        setInputs(ui, 1000, 100, 300, 0.5, 2000, 100);
        takeSent();
        // Clears the log so the Trans count further down sees only this burst.
        ui->pushButton_clear->click();
        ui->pushButton_TP_start->click();
        expectRunning(ui);
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 3000);

        const std::vector<SimSentFrame> sent = takeSent();
        QCOMPARE(int(sent.size()), 100);
        // The grid starts when the worker starts, which is not seen on the bus: take the
        // earliest start the frames allow (the first frame itself may have been late).
        int64_t t1 = int64_t(sent.front().timeUs);
        // t1 is the minimum over i of t_i - 5000*i µs, the latest grid origin that leaves no frame
        // early. For frames at 0, 5200 and 9900 µs the candidates are 0, 200 and -100, so t1 =
        // -100 and the first frame is 0.1 ms late.
        for (size_t i = 0; i < sent.size(); ++i) t1 = std::min(t1, int64_t(sent[i].timeUs) - 5000 * int64_t(i));
        std::vector<double> lateMs;
        for (size_t i = 0; i < sent.size(); ++i) {
            QCOMPARE(frameBytes(sent[i]), hex("03e801912c0507d0"));
            const double late = (double(int64_t(sent[i].timeUs) - t1) - 5000.0 * double(i)) / 1000.0;
            QVERIFY2(late > -0.5, qPrintable(QString("frame %1 early by %2 ms").arg(i + 1).arg(-late)));
            lateMs.push_back(late);
        }
        // Deadlines come from the start, so lateness does not pile up.
        std::vector<double> tail(lateMs.end() - 20, lateMs.end());
        // Median of the last 20 latenesses (index 10 after nth_element). If each deadline came
        // from the previous frame, lateness would grow along the burst and this median would rise.
        std::nth_element(tail.begin(), tail.begin() + 10, tail.end());
        QVERIFY2(tail[10] < 2.0, qPrintable(QString("median lateness %1 ms").arg(tail[10])));
        int trans = 0;
        for (const QString& l : MainWindowProbe::logLines(w)) trans += l.startsWith("[Trans ]: 03 e8 01 91") ? 1 : 0;
        QCOMPARE(trans, 100);
    }

    void burstOfOneResetsThePage()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        ui->pushButton_TP_start->setEnabled(true);
        // A burst of one frame, position 5.
        setInputs(ui, 5, 0, 0, 0, 0, 1);
        takeSent();
        ui->pushButton_TP_start->click();
        expectRunning(ui);
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 1000);
        QCOMPARE(sentBytes(), QList<QByteArray>{hex("0005000000000000")});
        // The worker finishes after its single frame, not only the page.
        QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::workers(w)->running(), 0, 1000);
    }

    void otherSendersDoNotMixIntoABurst()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        SimSetDriveAttached(0);   // no reply: the enable waits its two seconds, serving events
        openPort(w);
        ui->pushButton_TP_start->setEnabled(true);
        // The same inputs as the first packFrame case, so every burst frame can be recognised by
        // its bytes.
        setInputs(ui, 0x1234, 0x3FFF, 0x3FF, 2.5, 0xABCD, 300);
        takeSent();
        ui->pushButton_TP_start->click();
        // Lets the burst get going before the enable's event-serving wait begins, so both senders
        // overlap on the bus.
        QTest::qWait(20);
        ui->pushButton_TP_Enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 3000);
        int burst = 0, request = 0;
        for (const QByteArray& f : sentBytes()) {
            if (f == hex("1234ffffff19abcd"))
                ++burst;
            else if (f == hex("ffffffffffffff9c"))
                ++request;
            else
                QFAIL(qPrintable("unexpected frame " + f.toHex()));
        }
        QCOMPARE(burst, 300);
        // Every frame is either a whole burst frame or the one position request; none is mixed.
        QCOMPARE(request, 1);
    }

    void burstEndWaitsForTheSharedGuard()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        ui->pushButton_TP_start->setEnabled(true);
        setInputs(ui, 0, 0, 0, 0, 0, 2);
        ui->pushButton_TP_start->click();
        // Another guarded slot is busy (as in a nested box) when the burst ends.
        MainWindowProbe::reentryGuard(w) = true;
        QTest::qWait(100);
        QVERIFY(!pageIdle(ui));
        MainWindowProbe::reentryGuard(w) = false;
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 1000);
    }

    void closingThePortEndsABurst()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        BoxCatcher boxes;
        openPort(w);
        ui->pushButton_TP_start->setEnabled(true);
        // 100000 frames at 5 ms would run far longer than the test, so only Close Port can end it.
        setInputs(ui, 0, 0, 0, 0, 0, 100000);
        ui->pushButton_TP_start->click();
        QTest::qWait(60);
        ui->pushButton_closeport->click();
        QTRY_VERIFY_WITH_TIMEOUT(pageIdle(ui), 500);
        QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::workers(w)->running(), 0, 500);
        const int count = int(takeSent().size());
        // About 60 ms at 5 ms per frame gives roughly a dozen frames, well inside these bounds.
        QVERIFY(count > 5 && count < 1000);
        QTest::qWait(30);
        QVERIFY(takeSent().empty());
        QVERIFY(boxes.boxes.isEmpty());   // silently
    }

    // A burst frame held in the adapter: the frames that fall due meanwhile would all go out
    // once it returns. Pressed during the hold, Close Port (or the window's close) lets none
    // of them start; the close's own stop frame still follows the held one.
    void closeDuringAHeldBurstFrame_data()
    {
        QTest::addColumn<bool>("displaying");
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Close Port, live display on") << true << false;
        QTest::newRow("Close Port, live display off") << false << false;
        QTest::newRow("window closed") << false << true;
    }

    void closeDuringAHeldBurstFrame()
    {
        QFETCH(bool, displaying);
        QFETCH(bool, closeWindow);
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        w.show();
        BoxCatcher boxes;
        openPort(w);
        // With the live display on, closing the port also sends the stop-display command expected
        // below.
        if (displaying) MainWindowProbe::setDisplay(w, {{"MotorAngle", 0, 360}});
        ui->pushButton_TP_start->setEnabled(true);
        setInputs(ui, 0x0102, 0, 0, 0, 0, 100000);
        ui->pushButton_TP_start->click();
        QTest::qWait(30);
        // Holds the next transmit in the adapter; the wait that follows ensures a burst frame is
        // actually held before the close.
        SimHoldTransmit(2000);
        QTRY_VERIFY(SimTransmitHeld());
        takeSent();
        // Lets many burst frames fall due behind the held one.
        QTest::qWait(300);
        if (closeWindow)
            w.close();
        else
            ui->pushButton_closeport->click();   // waits for the held frame
        // Allows for the close waiting out the held frame.
        QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::workers(w)->running(), 0, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!ui->pushButton_TP_start->isChecked(), 500);

        protocol::Frame stopDisplay;
        protocol::commandFrame(MotorType::StopCurveDisplay, &stopDisplay);
        const QByteArray burstFrame = hex("0102000000000000");
        QList<QByteArray> expected{burstFrame};
        if (displaying) expected << bytes(stopDisplay);
        // Exactly the held burst frame, plus stop-display when displaying; none of the frames that
        // fell due during the hold.
        QCOMPARE(sentBytes(), expected);
        QTest::qWait(30);
        QVERIFY(takeSent().empty());
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(ui->pushButton_TP_start->text(), QString("Start"));
        QVERIFY(ui->groupBox_TP->isEnabled());
    }

    // Rows come from ClosableWindow, giving the deleteOnClose column.
    void closingTheWindowEndsTheEnableWait_data() { ClosableWindow::addRows(); }

    void closingTheWindowEndsTheEnableWait()
    {
        QFETCH(bool, deleteOnClose);
        WorkDir dir(false);
        ClosableWindow window(deleteOnClose);
        MainWindow* w = window.w;
        SimSetDriveAttached(0);   // no position reply: the wait would take its two seconds
        openPort(*w);
        takeSent();
        BoxCatcher boxes;
        QElapsedTimer sinceClose;
        // The single-shot closes the window 100 ms into the enable's wait for a position that
        // never comes.
        runLikeMain([w, &sinceClose] {
            QTimer::singleShot(100, w, [w, &sinceClose] {
                sinceClose.start();
                w->close();
            });
            MainWindowProbe::ui(*w)->pushButton_TP_Enable->click();
        });
        QVERIFY(sinceClose.isValid());
        // The close must end the wait well before its two seconds.
        QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
        if (deleteOnClose) {
            QTRY_VERIFY_WITH_TIMEOUT(window.alive.isNull(), 1000);
        } else {
            QVERIFY(!MainWindowProbe::logLines(*w).contains(">>> Cannot get Position"));
            QVERIFY(!MainWindowProbe::ui(*w)->pushButton_TP_start->isEnabled());
            // A reply that comes before the loop ends shows no box either.
            MainWindowProbe::decode(*w, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
        }
        QTest::qWait(100);
        QVERIFY(boxes.boxes.isEmpty());
        // The enable got no further than its position request.
        QCOMPARE(sentBytes(), QList<QByteArray>{hex("ffffffffffffff9c")});
    }

    void closingTheWindowDuringABurst()
    {
        WorkDir dir(false);
        // Held in a unique_ptr so reset destroys the window while its burst worker is still
        // running.
        auto w = std::make_unique<MainWindow>();
        auto* ui = MainWindowProbe::ui(*w);
        w->show();
        openPort(*w);
        ui->pushButton_TP_start->setEnabled(true);
        setInputs(ui, 0, 0, 0, 0, 0, 100000);
        ui->pushButton_TP_start->click();
        QTest::qWait(50);
        w->close();
        QElapsedTimer clock;
        clock.start();
        w.reset();
        // Destruction must not wait out the burst.
        QVERIFY(clock.elapsed() < 1000);
        takeSent();
        QTest::qWait(30);
        QVERIFY(takeSent().empty());
    }
};

// Supplies main(), which creates the application and runs every HybridPage slot.
QTEST_MAIN(HybridPage)
#include "tst_hybridpage.moc"
