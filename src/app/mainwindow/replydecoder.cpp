// Applies every frame the drive sends, as the protocol decodes it: the entry, parameter
// replies, command acknowledgements and status words. Runs on the GUI thread; never
// sends, never waits.
#include "app/mainwindow/mainwindow.h"

#include "can/can.h"
#include "vocabulary/loadyaml.h"
#include "widgets/nwheeldoublespinbox.h"
#include "app/parameterrows.h"
#include "forms/ui_mainwindow.h"

#include <QDebug>
#include <QMutexLocker>

#include <cmath>

namespace {

// Maps a direction value to its label text: only 1 and -1 have one, and every other value, 0
// included, shows as "NULL".
QString encoderDirText(int32_t v)
{
    if (v == 1) return QStringLiteral("正");
    if (v == -1) return QStringLiteral("反");
    return QStringLiteral("NULL");
}

// The parameter's log name, as used in every Get and Set line below.
QString logName(int code) { return QLatin1String(protocol::parameterInfo(code)->logName); }

}   // namespace

// Hands the frame's bytes on to the decoder, which does all the work.
void MainWindow::onFrameReceived(CanFrameData data, int length, float timestep)
{
    deal_recv_data(data.data(), length, timestep);
}

// Keeps the formatted line in recvText as well as emitting it, so callers that log later can reuse
// it.
void MainWindow::logReceivedFrame(const uchar* recvData, int length, float timestep)
{
    recvText = protocol::receivedFrameLine(recvData, length, timestep);
    emit writeLog(recvText);
}

void MainWindow::deal_recv_data(const uchar* recvData, int length, float timestep)
{
    // A frame without data bytes (a sync message, say) has no kind.
    if (length < 1) return;
    // Turns the raw bytes into one alternative of the Reply variant, chosen by the frame's kind.
    const protocol::Reply reply = protocol::decodeReply(recvData, length);
    // Logged before anything is decoded, even when nothing else comes of the frame; hybrid
    // feedback writes its line once its fields are shown.
    if (protocol::logsEveryFrame(recvData[0]) && !std::holds_alternative<protocol::HybridFeedback>(reply))
        logReceivedFrame(recvData, length, timestep);
    // Calls the applyReply overload that matches the decoded alternative; the overloads in this
    // file and in the stream decoder cover the rest.
    std::visit([&](const auto& r) { applyReply(r, recvData, length, timestep); }, reply);
}

void MainWindow::applyReply(const protocol::ParameterReply& reply, const uchar*, int, float)
{
    const int code = reply.code;
    const protocol::ParameterInfo* info = protocol::parameterInfo(code);
    const int status = reply.status;
    // Logs a value that was read, as a Get line under the parameter's log name.
    const auto got = [this, code](const QString& value) {
        emit writeLog(QStringLiteral(">>> Get \"%1\" Value: ").arg(logName(code)) + value);
    };

    // Calibration results: value replies only.
    switch (static_cast<MotorConfig>(code)) {
    case MotorConfig::MotorPhaseResistance_Calib:
    case MotorConfig::MotorPhaseInductance_Calib: {
        // Only status 2 carries a value; any other status of a calibration result is dropped
        // without a log line.
        if (status != 2) return;
        const float v = reply.asFloat;
        // A NaN or infinity is still logged as it came ("nan", "inf") even though the display
        // keeps its old value.
        const QString text = QString::number(v, 'g', 6);
        // Logged as it came, but no label or box shows what is no number.
        if (std::isfinite(v)) {
            const bool resistance = code == static_cast<int>(MotorConfig::MotorPhaseResistance_Calib);
            (resistance ? ui->label_MotorPhaseResistance_Calib : ui->label_MotorPhaseInductance_Calib)->setText(text);
            (resistance ? ui->doubleSpinBox_MotorPhaseResistance : ui->doubleSpinBox_MotorPhaseInductance)
                ->setValue(static_cast<double>(v));
        }
        got(text);
        return;
    }
    case MotorConfig::MotorPolePairs_Calib: {
        // Same rule as the other calibration results: only status 2 replies are shown.
        if (status != 2) return;
        const int32_t v = reply.asInt;
        ui->label_MotorPolePairs_Calib->setText(QString::number(v));
        ui->doubleSpinBox_MotorPolePairs->setValue(v);
        got(QString::number(v));
        return;
    }
    case MotorConfig::EncoderDir_Calib: {
        if (status != 2) return;
        const QString text = encoderDirText(reply.asInt);
        ui->label_EncoderDir_Calib->setText(text);
        ui->lineEdit_EncoderDir->setText(text);
        // Logs the label's text, which is the same text just set.
        got(ui->label_EncoderDir_Calib->text());
        return;
    }
    case MotorConfig::Torque:
    case MotorConfig::Velocity:
    case MotorConfig::Position:
        // Status 3 is logged as success and every other status as failure; these replies never
        // update the form.
        emit writeLog(QStringLiteral(">>> Set \"%1\" %2")
                          .arg(logName(code), status == 3 ? QStringLiteral("Success") : QStringLiteral("Fail")));
        return;
    default: break;
    }

    // For the codes past the first switch, status 3 means a write was accepted.
    if (status == 3) {
        emit writeLog(QStringLiteral(">>> Set \"%1\" Success").arg(logName(code)));
        return;
    }
    // Anything else but 2 is a failed write; only status 2 goes on to show a value.
    if (status != 2) {
        emit writeLog(QStringLiteral(">>> Set \"%1\" Fail").arg(logName(code)));
        return;
    }

    switch (static_cast<MotorConfig>(code)) {
    case MotorConfig::InvertMotorDir:
    case MotorConfig::SynchronizationEnable: {
        // Only the low nibble counts. For example, 0x21 gives 1, so the box is checked and "1" is
        // logged.
        const int v = reply.firstByte & 0x0F;
        (code == 1 ? ui->checkBox_InvertMotorDir : ui->checkBox_SynchronizationEnable)->setChecked(v != 0);
        got(QString::number(v));
        return;
    }
    case MotorConfig::ControlMode: {
        const int v = reply.firstByte;
        // The raw mode byte goes through controlModeIndex to find the combo entry, and the log
        // shows the entry's text.
        ui->comboBox_ControlMode->setCurrentIndex(protocol::controlModeIndex(v));
        got(ui->comboBox_ControlMode->currentText());
        return;
    }
    case MotorConfig::CalibVaild: {
        const int v = reply.firstByte;
        // 0 and 1 have words; any other byte shows "NULL", while the log keeps the raw number.
        ui->lineEdit_CalibVaild->setText(v == 0   ? QStringLiteral("Uncalibrated")
                                         : v == 1 ? QStringLiteral("Calibrated")
                                                  : QStringLiteral("NULL"));
        got(QString::number(v));
        return;
    }
    case MotorConfig::EncoderDir: {
        const int32_t v = reply.asInt;
        ui->lineEdit_EncoderDir->setText(encoderDirText(v));
        got(QString::number(v));
        return;
    }
    case MotorConfig::EncoderOffset:
    case MotorConfig::EncoderOffset_Calib: {
        const uint32_t v = reply.asUInt;
        ui->doubleSpinBox_EncoderOffset->setValue(static_cast<double>(v));
        // Both codes fill the offset box, but only the calibrated one also updates the label.
        if (code == static_cast<int>(MotorConfig::EncoderOffset_Calib))
            ui->label_EncoderOffset->setText(QString::number(v));
        got(QString::number(v));
        return;
    }
    case MotorConfig::ProductBatch:
    case MotorConfig::VendorType:
    case MotorConfig::HardwareVersion:
    case MotorConfig::MotorType: {
        const int32_t v = reply.asInt;
        // A code other than 70, 71 or 73 falls to the motor-type box.
        CustomComboBox* box = code == 70   ? ui->comboBox_ProductBatch
                              : code == 71 ? ui->comboBox_VendorType
                              : code == 73 ? ui->comboBox_HardwareVersion
                                           : ui->comboBox_MotorType;
        box->setValue(v);
        // Logged unsigned, so a value of -1 appears as 4294967295.
        got(QString::number(static_cast<uint32_t>(v)));
        return;
    }
    case MotorConfig::MotorNumber: {
        const int32_t v = reply.asInt;
        ui->spinBox_MotorNumber->setValue(v);
        got(QString::number(static_cast<uint32_t>(v)));
        return;
    }
    default: break;
    }

    // The remaining codes fill the double spin box of their row.
    const ParameterRow* row = parameterRow(code);
    // A code with no row, or a row whose input has no spin box on the form, is dropped without
    // logging.
    auto* box = row ? formIndex.find<QDoubleSpinBox>(QLatin1String(row->input)) : nullptr;
    if (!box) return;
    // The parameter table decides whether the payload is read as a float or as an integer.
    if (info->type == protocol::ValueType::Float) {
        const float v = reply.asFloat;
        // Erased flash reads as all ones, a NaN: the box would clamp it to a limit and the
        // next Write would send that. The log still shows what came.
        if (std::isfinite(v)) box->setValue(static_cast<double>(v));
        got(QString::number(static_cast<double>(v), 'g', 6));
    } else {
        const int32_t v = reply.asInt;
        box->setValue(v);
        got(QString::number(v));
    }
}

void MainWindow::applyReply(const protocol::Acknowledgement& reply, const uchar*, int, float)
{
    using A = protocol::Acknowledgement;
    switch (reply.kind) {
    case A::MotorModeOn:
    case A::MotorModeOff: {
        // Entering motor mode disables enter, set-zero and TP-enable, and enables exit; leaving
        // does the reverse.
        const bool on = reply.kind == A::MotorModeOn;
        ui->pushButton_EnterMotorMode->setEnabled(!on);
        ui->pushButton_ExitMotorMode->setEnabled(on);
        ui->pushButton_SetZeroPoint->setEnabled(!on);
        ui->pushButton_TP_Enable->setEnabled(!on);
        motorModeOn = on;
        break;
    }
    case A::ZeroPointSet:
        replyBox(QMessageBoxType::Information, QStringLiteral("SUCCESS"), QStringLiteral("Set Zero Point SUCCESS"));
        break;
    case A::TransferEcho: break;
    // These flags are set here and read by whatever drives the firmware transfer.
    case A::FlowPause: fwReady = false; break;
    case A::FlowResume: fwReady = true; break;
    case A::BootloaderJump: fwJumpAck = true; break;
    case A::FirmwareVersion: {
        const QString& version = reply.text;
        {
            // The version string is stored under fwVersionMutex, and the answered flag is raised
            // only after the copy is in place.
            QMutexLocker lock(&fwVersionMutex);
            fwVersion = version;
        }
        fwVersionAnswered = true;
        qDebug().noquote() << "[fw version:]" << version;
        ui->label_FW->setText(version);
        emit writeLog(QStringLiteral(">>> Fw: ") + version);
        break;
    }
    case A::ProductType:
        productType = reply.text;
        productTypeAnswered = true;
        qDebug().noquote() << "[Product Type:]" << productType;
        ui->label_type->setText(productType);
        emit writeLog(QStringLiteral(">>> Product Type: ") + productType);
        break;
    case A::CalibrationFinished:
        ui->pushButton_StartCalib->setText(QStringLiteral("1.开始校准"));
        // The guard is held only across the programmatic uncheck and lowered right after it.
        reentryGuard = true;
        ui->pushButton_StartCalib->setChecked(false);
        reentryGuard = false;
        break;
    case A::ConfigsSaved:
        replyBox(QMessageBoxType::Information, QStringLiteral("Tip"), QStringLiteral("Save Configs Success"));
        break;
    case A::ConfigsReset:
        replyBox(QMessageBoxType::Information, QStringLiteral("Tip"), QStringLiteral("Reset Configs Success"));
        break;
    case A::ConfigsSaveFailed:
        replyBox(QMessageBoxType::Critical, QStringLiteral("ERROR"), QStringLiteral("Save Configs Fail"));
        break;
    case A::ConfigsResetFailed:
        replyBox(QMessageBoxType::Critical, QStringLiteral("ERROR"), QStringLiteral("Reset Configs Fail"));
        break;
    case A::TransferEnd: fwEndAck = true; break;
    }
}

void MainWindow::applyReply(const protocol::StatusWord& reply, const uchar*, int, float)
{
    const int kind = reply.kind;
    const quint64 value = reply.value;

    // When a product type is known, logs that the config lacks that type; otherwise logs the given
    // fallback text.
    const auto missingModel = [this](const QString& unknownText) {
        if (!productType.isEmpty())
            emit writeLog(QStringLiteral("配置文件缺少\"") + productType + QLatin1Char('"'));
        else
            emit writeLog(unknownText);
    };

    // Kind 1 is a single state text, printed once. The other kinds yield lists and use the table
    // below.
    if (kind == 1) {
        QString text;
        // The lookup fails when the product type has no entry, so an unknown or unanswered type
        // reaches missingModel.
        if (stateChecker->getStateWord(productType, value, text)) {
            emit printStateWord(text);
            emit writeLog(QStringLiteral(">>> Motor ") + text);
        } else {
            missingModel(QStringLiteral("设备类型未知，无法解析电机状态字！"));
        }
        return;
    }

    struct Kind {
        QString heading;
        bool (StateChecker::*lookup)(const QString&, quint64, QList<QString>&);
        QString unknown;
    };
    // Indexed by kind. Slot 1 stays empty because kind 1 has already returned above.
    static const Kind kinds[4] = {
        {QStringLiteral("Error Word"), &StateChecker::getErrorWords,
         QStringLiteral("设备类型未知，无法解析电机错误字！")},
        {},
        {QStringLiteral("DrvError Word"), &StateChecker::getDrvErrorWords,
         QStringLiteral("设备类型未知，无法解析drv错误字！")},
        {QStringLiteral("Warnning"), &StateChecker::getWarnning, QStringLiteral("设备类型未知，无法解析警告！")},
    };
    const Kind& k = kinds[kind];
    // If the pane already holds this kind's heading, the whole pane is cleared first, so repeats
    // of one kind don't pile up. Lines of other kinds go too.
    if (ui->textEdit_error->toPlainText().contains(k.heading)) ui->textEdit_error->clear();
    QList<QString> texts;
    // Calls the kind's lookup through its member pointer on stateChecker, filling texts.
    if (!((*stateChecker).*k.lookup)(productType, value, texts)) {
        missingModel(k.unknown);
        return;
    }
    // The heading is printed in blue, then each entry in black, indented three spaces, and each
    // entry is also logged.
    emit printErrorWord(k.heading, Qt::blue);
    for (const QString& text : texts) {
        emit printErrorWord(QStringLiteral("   ") + text, Qt::black);
        emit writeLog(QStringLiteral(">>> ") + text);
    }
}
