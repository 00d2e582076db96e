#include "support/firmwareimages.h"
#include "support/windowharness.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QWindow>

namespace {

enum class Workflow { FirmwareUpdate, IdentificationEnded, IdentificationGivenUp };

// Tries every way a user has to dismiss the dialog: Escape, the window manager's close
// request, close(). None may hide it, and it keeps the window.
void tryToDismiss(QProgressDialog* dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowHandle());
    QVERIFY(!dialog->windowHandle()->close());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->close());
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), dialog);
}

// Runs fn once, when obj's next timer event comes and before obj handles it: for a QTimer,
// before the slots of its timeout.
class BeforeNextTimerEvent : public QObject {
public:
    BeforeNextTimerEvent(QObject* obj, std::function<void()> fn) : fn_(std::move(fn)) { obj->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && fn_) std::exchange(fn_, nullptr)();
        return false;
    }

private:
    std::function<void()> fn_;
};

}   // namespace

class ProgressDisplay : public QObject {
    Q_OBJECT

private slots:
    void init() { SimReset(); }

    void firmwareTransfer()
    {
        WorkDir dir(false);
        MainWindow w;
        QProgressDialog* dialog = MainWindowProbe::progressDialog(w);
        QTimer& timer = MainWindowProbe::progressTimer(w);
        MainWindowProbe::setProgressMode(w, 0);
        dialog->show();
        timer.start(100);
        BoxCatcher boxes;

        MainWindowProbe::setFirmwareState(w, 42, false, false);
        MainWindowProbe::progressTick(w);
        QCOMPARE(dialog->value(), 42);
        QVERIFY(timer.isActive());
        QVERIFY(boxes.boxes.isEmpty());

        // Done before the last chunk's progress: finished all the same.
        MainWindowProbe::setFirmwareState(w, 99, true, true);
        MainWindowProbe::progressTick(w);
        QVERIFY(!timer.isActive());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QString("Tip"));
        QCOMPARE(boxes.boxes[0].text, QString("升级成功"));

        timer.start(100);
        MainWindowProbe::setFirmwareState(w, 100, true, false);
        MainWindowProbe::progressTick(w);
        QCOMPARE(boxes.texts().last(), QString("升级失败"));
        QVERIFY(!timer.isActive());
    }

    // The dialog a workflow shows stays until that workflow ends: the transfer, or the run
    // the drive ends or the watchdog gives up.
    void heldUntilItsWorkflowEnds_data()
    {
        QTest::addColumn<Workflow>("workflow");
        QTest::newRow("firmware transfer") << Workflow::FirmwareUpdate;
        QTest::newRow("identification ended by the drive") << Workflow::IdentificationEnded;
        QTest::newRow("identification given up") << Workflow::IdentificationGivenUp;
    }

    void heldUntilItsWorkflowEnds()
    {
        QFETCH(Workflow, workflow);
        WorkDir dir(false);
        MainWindow w;
        w.show();
        QProgressDialog* dialog = MainWindowProbe::progressDialog(w);
        BoxCatcher boxes;
        openPort(w);
        MainWindowProbe::answerSaveDialog(w, [] { return QString(); });
        if (workflow == Workflow::FirmwareUpdate) {
            // About 5 s of transfer.
            pressUpdateWithImage(w, dir.path(), firmwareimages::make(7 * 1024 * 3, "2.0.0"));
            QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::fwProgress(w) > 0, 5000);
        } else {
            MainWindowProbe::decode(w, {0xFB, 0x10}, 2.0f);
        }
        QVERIFY(dialog->isVisible());
        const QString label = dialog->labelText();
        tryToDismiss(dialog);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dialog->labelText(), label);
        if (workflow == Workflow::FirmwareUpdate) QVERIFY(!MainWindowProbe::fwDone(w));

        switch (workflow) {
        case Workflow::FirmwareUpdate:
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
            break;
        case Workflow::IdentificationEnded:
            MainWindowProbe::decode(w, {0xFB, 0x11}, 3.0f);
            QVERIFY(!dialog->isVisible());
            break;
        case Workflow::IdentificationGivenUp:
            MainWindowProbe::identificationTick(w, 30000);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(boxes.texts(), QStringList{"参数辨识失败"});
            break;
        }
    }

    // Identification start and end frames that come while an update runs (in its file dialog,
    // during the transfer, before its result is shown) leave its dialog and its result alone.
    void identificationFramesDuringAnUpdate()
    {
        WorkDir dir(false);
        MainWindow w;
        w.show();
        QProgressDialog* dialog = MainWindowProbe::progressDialog(w);
        BoxCatcher boxes;
        int exports = 0;
        MainWindowProbe::answerSaveDialog(w, [&exports] {
            ++exports;
            return QString();
        });
        openPort(w);
        pressUpdateWithImage(w, dir.path(), firmwareimages::make(7 * 1024 * 2, "2.0.0"),
                             [&w] { MainWindowProbe::decode(w, {0xFB, 0x10}, 2.0f); });
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::fwProgress(w) > 0, 5000);
        MainWindowProbe::decode(w, {0xFB, 0x10}, 3.0f);
        MainWindowProbe::decode(w, {0xFB, 0x11}, 4.0f);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QString("正在更新..."));
        QCOMPARE(MainWindowProbe::progressMode(w), 0);

        // Also once the transfer has ended, until the next tick shows its result.
        MainWindowProbe::progressTimer(w).stop();
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe::fwDone(w) && !MainWindowProbe::fwUpdateBusy(w), 15000);
        MainWindowProbe::decode(w, {0xFB, 0x10}, 5.0f);
        QCOMPARE(dialog->labelText(), QString("正在更新..."));
        MainWindowProbe::progressTick(w);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(exports, 0);
        QCOMPARE(MainWindowProbe::logLines(w).filter(">>> Identification frame ignored during the firmware update").size(),
                 4);
        // Once the result is shown, a run takes the dialog as before.
        MainWindowProbe::decode(w, {0xFB, 0x10}, 6.0f);
        QVERIFY(dialog->isVisible());
        QCOMPARE(MainWindowProbe::progressMode(w), 1);
        MainWindowProbe::decode(w, {0xFB, 0x11}, 7.0f);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(exports, 1);
    }

    // A frame that opens a box, come while a tick moves the bar, opens it once the tick has
    // returned: the progress timer ticks on under the box, and a run that stalls meanwhile is
    // given up on time, not when the box is dismissed.
    void stalledRunGivenUpUnderABox()
    {
        WorkDir dir(false);
        MainWindow w;
        w.show();
        QProgressDialog* dialog = MainWindowProbe::progressDialog(w);
        MainWindowProbe::decode(w, {0xFB, 0x10}, 1.0f);
        // Once the bar has moved, a modal QProgressDialog handles events in each setValue.
        MainWindowProbe::setIdentifySeconds(w, 1);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), 2, 2000);

        // Inside the next tick, before its slot: the bar moves again, and the zero-point
        // acknowledgement is queued. The data falls behind by more than 5 s after it, so the
        // tick after that gives the run up.
        BeforeNextTimerEvent hook(&MainWindowProbe::progressTimer(w), [&w] {
            MainWindowProbe::setIdentifySeconds(w, 5);
            QMetaObject::invokeMethod(
                &w,
                [&w] {
                    MainWindowProbe::setIdentifySeconds(w, 12);
                    MainWindowProbe::decode(w, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
                },
                Qt::QueuedConnection);
        });

        // The zero-point box stays up 1.5 s; the give-up's box is answered at once.
        QElapsedTimer zeroBoxUp;
        bool givenUp = false;
        bool givenUpUnderTheBox = false;
        bool zeroBoxDismissed = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->text() == "参数辨识失败") {
                givenUp = true;
                box->accept();
            } else if (box->text() == "Set Zero Point SUCCESS") {
                if (!zeroBoxUp.isValid()) zeroBoxUp.start();
                if (zeroBoxUp.elapsed() < 1500) return;
                givenUpUnderTheBox = givenUp;
                zeroBoxDismissed = true;
                box->accept();
            }
        });
        watch.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(zeroBoxDismissed, 5000);
        QVERIFY(givenUpUnderTheBox);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!MainWindowProbe::progressTimer(w).isActive());
    }

    void identificationWatchdog()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        QObject::disconnect(&w, &MainWindow::requestSaveCalibrationData, nullptr, nullptr);
        QProgressDialog* dialog = MainWindowProbe::progressDialog(w);
        QTimer& timer = MainWindowProbe::progressTimer(w);
        BoxCatcher boxes;

        MainWindowProbe::decode(w, {0xFB, 0x10}, 2.0f);
        QCOMPARE(MainWindowProbe::progressMode(w), 1);
        // The real clock has just started: on track at 0.
        MainWindowProbe::progressTick(w);
        QCOMPARE(dialog->value(), 0);

        MainWindowProbe::setIdentifySeconds(w, 5);
        MainWindowProbe::identificationTick(w, 10999);   // 10 s on the clock, 5 behind
        QCOMPARE(dialog->value(), 10);
        MainWindowProbe::setIdentifySeconds(w, 49);
        MainWindowProbe::identificationTick(w, 50000);
        QCOMPARE(dialog->value(), 99);   // never 100 while the run is on track
        MainWindowProbe::setIdentifySeconds(w, 52);
        MainWindowProbe::identificationTick(w, 55900);
        QCOMPARE(dialog->value(), 99);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(timer.isActive());

        // Data six seconds behind the clock: given up.
        MainWindowProbe::setIdentifySeconds(w, 24);
        MainWindowProbe::identificationTick(w, 30000);
        QCOMPARE(boxes.texts(), QStringList{"参数辨识失败"});
        QCOMPARE(boxes.boxes[0].title, QString("Tip"));
        QVERIFY(!timer.isActive());
        QVERIFY(!dialog->isVisible());
        QVERIFY(!MainWindowProbe::plotTimer(w).isActive());
        QCOMPARE(ui->plot->axisRect()->rangeZoom(), Qt::Horizontal | Qt::Vertical);

        // Past 55 s the run is given up however well the data keeps up.
        MainWindowProbe::decode(w, {0xFB, 0x10}, 3.0f);
        MainWindowProbe::setIdentifySeconds(w, 56);
        MainWindowProbe::identificationTick(w, 56000);
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(!timer.isActive());

        // A mode nobody uses does nothing.
        MainWindowProbe::setProgressMode(w, 2);
        timer.start(100);
        MainWindowProbe::progressTick(w);
        QVERIFY(timer.isActive());
        QCOMPARE(boxes.boxes.size(), 2);
        timer.stop();
    }
};

QTEST_MAIN(ProgressDisplay)
#include "tst_progressdisplay.moc"
