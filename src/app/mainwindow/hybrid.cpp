// Force/position hybrid page: enable at the drive's current position, then a timed burst
// of packed hybrid frames from a worker thread.
#include "protocol/hybrid.h"

#include "app/mainwindow/mainwindow.h"
#include "can/can.h"
#include "forms/ui_mainwindow.h"
#include "app/workers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kPositionWaitMs = 1999;
constexpr std::chrono::microseconds kBurstStep(5000);

// Sleeps until deadline (at once if it has passed); false when the window is stopping.
bool sleepUntil(WorkerPool& workers, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const auto remaining = deadline - steady_clock::now();
    if (remaining >= milliseconds(1)) {
        if (!workers.sleepFor(static_cast<int>(duration_cast<milliseconds>(remaining).count()))) return false;
    }
    // The sub-millisecond rest; resumed after a signal, so the grid holds.
    std::this_thread::sleep_until(deadline);
    return !workers.stopRequested();
}

}   // namespace

void MainWindow::on_pushButton_TP_Enable_clicked(bool)
{
    positionReceived = false;
    if (const SendResult sent = transmitFrame(protocol::positionRequest(), QStringLiteral(">>> Get Position"));
        sent != SendResult::Sent) {
        ui->pushButton_TP_start->setChecked(false);
        showSendFailure(sent);
        return;
    }

    // The reply is decoded on this thread, so keep serving events while waiting for it.
    const QPointer<MainWindow> alive(this);
    QElapsedTimer clock;
    clock.start();
    while (!positionReceived && clock.elapsed() <= kPositionWaitMs) {
        QCoreApplication::processEvents();
        // Closed meanwhile: give up quietly, and touch nothing of a window that is gone.
        if (!alive || closing) return;
        if (!positionReceived) QThread::usleep(200);
    }
    if (!positionReceived) {
        emit writeLog(QStringLiteral(">>> Cannot get Position"));
        return;
    }

    emit writeLog(QStringLiteral(">>> Enable"));
    // A burst must never go to a drive that was not enabled and told to hold: the steps end
    // at the first frame that did not leave, and Start waits for an enable that succeeds.
    for (const protocol::Frame& frame : {protocol::hybridEnableRequest(), hybrid::holdFrame(tpCurrentPosition)}) {
        if (const SendResult sent = transmitFrame(frame); sent != SendResult::Sent) {
            tpEnableRefused = true;
            ui->pushButton_TP_start->setEnabled(false);
            showSendFailure(sent);
            return;
        }
    }
    tpEnableRefused = false;
    // Pressed during a burst: the burst cannot be stopped from the page, so its end enables Start.
    if (!tpBurstRunning) ui->pushButton_TP_start->setEnabled(true);
}

void MainWindow::on_pushButton_TP_start_clicked(bool checked)
{
    if (reentryGuard) return;
    reentryGuard = true;

    if (checked) {
        tpBurstRunning = true;
        ui->groupBox_TP->setEnabled(false);
        ui->pushButton_TP_start->setEnabled(false);
        ui->pushButton_TP_start->setText(QStringLiteral("Stop"));

        const protocol::Frame frame = hybrid::packFrame(
            static_cast<uint16_t>(ui->spinBox_TP_position->value()),
            static_cast<uint16_t>(ui->spinBox_TP_speed->value()), static_cast<uint16_t>(ui->spinBox_TP_Kp->value()),
            ui->doubleSpinBox_TP_Kd->value(), static_cast<uint16_t>(ui->spinBox_TP_torque->value()));
        {
            QMutexLocker lock(&sendMutex);
            std::memcpy(txData, frame.data(), sizeof txData);
        }
        // The count's input stays disabled for the whole burst, so it is read once here.
        const int count = ui->spinBox_TP_times->value();
        const unsigned closes = portCloses.load();

        workers->start([this, frame, count, closes] {
            using clock = std::chrono::steady_clock;
            const clock::time_point t0 = clock::now();
            SendTally tally;
            bool portClosed = false;
            for (int k = 1; k <= count; ++k) {
                if (workers->stopRequested()) return;
                SendResult sent;
                {
                    // Checked under the send lock, which a close takes for its stop frames
                    // only after it has counted itself: none of this burst's frames follow them.
                    QMutexLocker lock(&sendMutex);
                    // Refilled every time: another sender may have used the buffer meanwhile.
                    sent = portCloses.load() == closes ? transmitFrame(frame) : SendResult::PortClosed;
                }
                if (sent == SendResult::PortClosed) {
                    portClosed = true;   // ends quietly: the refusals are logged, no box
                    break;
                }
                // A frame the adapter refused is counted; the burst keeps its grid.
                tally.count(sent);
                if (!sleepUntil(*workers, t0 + k * kBurstStep)) return;
            }
            workers->postToGui([this, tally, portClosed] {
                finishHybridBurst();
                reportRefusals(tally, !portClosed);
            });
        });
    } else {
        tpBurstRunning = false;
        ui->groupBox_TP->setEnabled(true);
        // 上使能 stays pressable during a burst: a refusal there outlasts the burst.
        ui->pushButton_TP_start->setEnabled(!tpEnableRefused);
        ui->pushButton_TP_start->setText(QStringLiteral("Start"));
    }

    reentryGuard = false;
}

void MainWindow::finishHybridBurst()
{
    // The shared guard is only held by a slot waiting in a nested event loop (a box);
    // the reset would be swallowed then, leaving the page disabled, so try again shortly.
    if (reentryGuard) {
        QTimer::singleShot(20, this, [this] { finishHybridBurst(); });
        return;
    }
    on_pushButton_TP_start_clicked(false);
    ui->pushButton_TP_start->setChecked(false);
}
