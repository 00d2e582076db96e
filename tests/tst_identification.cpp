#include "support/windowharness.h"

#include "support/filesizelimit.h"
#include "support/firmwareimages.h"

#include <QProgressDialog>
#include <QRegularExpression>

namespace {

QByteArray hex(const char* t) { return QByteArray::fromHex(t); }

const QString kNoRunLine = ">>> Identification end ignored: no run in progress";

void start(MainWindow& w, float t) { MainWindowProbe::decode(w, {0xFB, 0x10}, t); }
void sample(MainWindow& w, float t) { MainWindowProbe::decode(w, {0xFB, 0x1F, 0, 0, 0, 0, 0, 0}, t); }
void end(MainWindow& w, float t) { MainWindowProbe::decode(w, {0xFB, 0x11}, t); }

// Decodes fn's frame once the window next handles events, as a frame that came while it
// was busy.
void queueOnWindow(MainWindow& w, std::function<void()> fn)
{
    QMetaObject::invokeMethod(&w, std::move(fn), Qt::QueuedConnection);
}

// A run of samples 0.5 s apart from t0, long enough that its bar has moved: a modal
// QProgressDialog handles events in every later setValue.
void runWithMovedBar(MainWindow& w, float t0, int samples)
{
    start(w, t0);
    for (int i = 0; i < samples; ++i) sample(w, t0 + 0.5f * float(i));
    MainWindowProbe::identificationTick(w, 1000);
    QVERIFY(MainWindowProbe::progressDialog(w)->value() > 0);
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Counts the export dialogs and answers them with path.
struct SaveAnswer {
    int asked = 0;
    void install(MainWindow& w, const QString& path)
    {
        MainWindowProbe::answerSaveDialog(w, [this, path] {
            ++asked;
            return path;
        });
    }
};

// A shown window whose export dialog answers with target, in a fresh working directory.
struct ExportRig {
    explicit ExportRig(const QString& name) : target(dir.path() + "/" + name)
    {
        w.show();
        save.install(w, target);
    }
    WorkDir dir{false};
    MainWindow w;
    BoxCatcher boxes;
    SaveAnswer save;
    QString target;
};

}   // namespace

class Identification : public QObject {
    Q_OBJECT

private slots:
    void init() { SimReset(); }

    void closedPortChangesNothing()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        ui->comboBox_ControlMode->setCurrentIndex(0);
        BoxCatcher boxes;
        ui->pushButton_Identify->click();
        QCOMPARE(boxes.texts(), QStringList{"请先打开设备"});
        QCOMPARE(ui->comboBox_ControlMode->currentIndex(), 0);
        QVERIFY(sentBytes().isEmpty());
    }

    void startSequence()
    {
        SimConfigure("identify_s", "600");
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        SaveAnswer save;
        save.install(w, QString());
        openPort(w);
        takeSent();
        ui->pushButton_Identify->click();
        QCOMPARE(ui->comboBox_ControlMode->currentIndex(), 2);
        const std::vector<SimSentFrame> sent = takeSent();
        QList<QByteArray> bytes;
        for (const SimSentFrame& f : sent) bytes << frameBytes(f);
        QCOMPARE(bytes, (QList<QByteArray>{hex("f10b010200000000"), hex("ffffffff56a00000"), hex("fffffffffffffffc"),
                                           hex("f130110000803f00")}));
        // Two pauses: after the mode write, and after entering motor mode.
        QVERIFY(sent[1].timeUs - sent[0].timeUs >= 50000);
        QVERIFY(sent[3].timeUs - sent[2].timeUs >= 50000);
    }

    void runPlotsTwoCurvesAndOffersTheExport()
    {
        SimConfigure("identify_s", "1");
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        BoxCatcher boxes;
        SaveAnswer save;
        const QString target = dir.path() + "/run.csv";
        save.install(w, target);
        openPort(w);
        ui->pushButton_Identify->click();
        QTRY_COMPARE_WITH_TIMEOUT(save.asked, 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"文件已保存至: " + target}, 1000);
        QVERIFY(!MainWindowProbe::progressDialog(w)->isVisible());

        QCPGraph* speed = MainWindowProbe::curveGraph(w, 1);
        QCPGraph* iq = MainWindowProbe::curveGraph(w, 2);
        QCOMPARE(speed->name(), QString("电机速度"));
        QCOMPARE(iq->name(), QString("Iq电流"));
        QVERIFY(speed->visible() && iq->visible());
        QVERIFY(!MainWindowProbe::curveGraph(w, 3)->visible());
        QCOMPARE(speed->dataCount(), 500);   // every sample plotted
        QCOMPARE(iq->dataCount(), 500);

        const QStringList lines = fileLines(target);
        QCOMPARE(lines.size(), 500);
        QVERIFY(lines.first().startsWith("0.0000 "));
        static const QRegularExpression format("^\\d+\\.\\d{4} -?\\d+\\.\\d{4} -?\\d+\\.\\d{4}$");
        for (const QString& l : lines) QVERIFY2(format.match(l).hasMatch(), qPrintable(l));
    }

    void exportHoldsOnlyTheLastRun()
    {
        SimConfigure("identify_s", "2");
        WorkDir dir(false);
        MainWindow w;
        BoxCatcher boxes;
        SaveAnswer save;
        save.install(w, dir.path() + "/first.csv");
        openPort(w);
        MainWindowProbe::ui(w)->pushButton_Identify->click();
        QTRY_COMPARE_WITH_TIMEOUT(save.asked, 1, 6000);
        QCOMPARE(fileLines(dir.path() + "/first.csv").size(), 1000);

        // Motor mode is still on: the second press starts the run with its torque write alone.
        SimConfigure("identify_s", "1");
        save.install(w, dir.path() + "/second.csv");
        MainWindowProbe::ui(w)->pushButton_Identify->click();
        QTRY_COMPARE_WITH_TIMEOUT(save.asked, 2, 6000);
        const QStringList second = fileLines(dir.path() + "/second.csv");
        QCOMPARE(second.size(), 500);
        QVERIFY(second.first().startsWith("0.0000 "));
    }

    void dataFileLines()
    {
        WorkDir dir(false);
        MainWindow w;
        BoxCatcher boxes;
        SaveAnswer save;
        const QString target = dir.path() + "/decoded.csv";
        save.install(w, target);
        MainWindowProbe::decode(w, {0xFB, 0x10}, 0.3f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0, 0, 0, 0, 0, 0}, 0.3f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0.8f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 1.55f);
        MainWindowProbe::decode(w, {0xFB, 0x11}, 1.6f);
        QCOMPARE(save.asked, 1);
        QCOMPARE(fileBytes(target),
                 QByteArray("0.0000 -200.0000 -20.0000\n0.5000 200.0000 20.0000\n1.2500 200.0000 -20.0000\n"));
        QCOMPARE(boxes.texts(), QStringList{"文件已保存至: " + target});
    }

    // The end frame repeated while its export's dialog is open (decoded in the dialog's own
    // event loop) belongs to no run in progress: one export, a log line for the repeat. A run
    // started and ended in that dialog only logs that the export is open.
    void repeatedEndOpensOneExport()
    {
        WorkDir dir(false);
        MainWindow w;
        BoxCatcher boxes;
        const QString target = dir.path() + "/once.csv";
        int asked = 0;
        MainWindowProbe::answerSaveDialog(w, [&] {
            if (++asked == 1) {
                for (int i = 0; i < 50; ++i) end(w, 2.0f);
                start(w, 2.5f);
                end(w, 3.0f);
            }
            return target;
        });
        start(w, 1.5f);
        end(w, 1.6f);
        QCOMPARE(asked, 1);
        QCOMPARE(boxes.texts(), QStringList{"文件已保存至: " + target});
        const QStringList log = MainWindowProbe::logLines(w);
        QCOMPARE(log.filter(kNoRunLine).size(), 50);
        QCOMPARE(log.filter(">>> Identification data export already open").size(), 1);
        // Once it has closed, the next run's end opens its export again.
        start(w, 4.0f);
        end(w, 5.0f);
        QCOMPARE(asked, 2);
    }

    // An end frame of no run in progress opens nothing and logs one line: before any run,
    // repeated after the export has closed, late after the watchdog gave the run up.
    void endOfNoRunOpensNothing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("before any run") << "";
        QTest::newRow("repeated after the export closed") << "ended";
        QTest::newRow("late after a give-up") << "given up";
    }

    void endOfNoRunOpensNothing()
    {
        QFETCH(QString, before);
        ExportRig r("run.csv");
        if (!before.isEmpty()) {
            start(r.w, 1.0f);
            sample(r.w, 1.0f);
            if (before == "ended")
                end(r.w, 1.5f);
            else
                MainWindowProbe::identificationTick(r.w, 30000);
        }
        const int asked = r.save.asked;
        const QStringList shown = r.boxes.texts();
        end(r.w, 2.0f);
        end(r.w, 2.1f);
        QCOMPARE(r.save.asked, asked);
        QCOMPARE(r.boxes.texts(), shown);
        QCOMPARE(MainWindowProbe::logLines(r.w).filter(kNoRunLine).size(), 2);
        QVERIFY(!MainWindowProbe::progressDialog(r.w)->isVisible());
    }

    // A frame that came while the window was busy waits until the run's end is decided: the
    // end frame's export has the run's data, the give-up has closed its dialog. Queued on the
    // window behind the end, after a tick has moved the bar.
    void frameBehindTheEndWaits_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::addColumn<bool>("nextStart");   // else another end
        QTest::newRow("end, the next run's start behind it") << false << true;
        QTest::newRow("end, a repeated end behind it") << false << false;
        QTest::newRow("give-up, the next run's start behind it") << true << true;
        QTest::newRow("give-up, a late end behind it") << true << false;
    }

    void frameBehindTheEndWaits()
    {
        QFETCH(bool, givenUp);
        QFETCH(bool, nextStart);
        ExportRig r("run.csv");
        HeldProgressDialog* dialog = MainWindowProbe::progressDialog(r.w);
        runWithMovedBar(r.w, 1.0f, 4);
        if (QTest::currentTestFailed()) return;

        queueOnWindow(r.w, [&r, nextStart] { nextStart ? start(r.w, 5.0f) : end(r.w, 5.0f); });
        if (givenUp)
            MainWindowProbe::identificationTick(r.w, 30000);
        else
            end(r.w, 2.6f);
        QCoreApplication::processEvents();

        if (givenUp) {
            QCOMPARE(r.boxes.texts().join("|"), QString("参数辨识失败"));
            QCOMPARE(r.save.asked, 0);
        } else {
            QCOMPARE(r.save.asked, 1);
            QCOMPARE(fileLines(r.target).size(), 4);
            QCOMPARE(r.boxes.texts(), QStringList{"文件已保存至: " + r.target});
        }
        if (nextStart) {
            // The next run took its dialog after the end had closed the last one's.
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->isHeld());
            QCOMPARE(MainWindowProbe::progressMode(r.w), 1);
            QVERIFY(MainWindowProbe::progressTimer(r.w).isActive());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
        } else {
            QVERIFY(!dialog->isVisible());
            QCOMPARE(MainWindowProbe::logLines(r.w).filter(kNoRunLine).size(), 1);
        }
    }

    // A run the drive starts during "Update FW" is ignored whole, also once the update is
    // over: its samples are neither plotted nor written into the last run's data, and its
    // end exports nothing.
    void runStartedDuringAnUpdateIsIgnoredWhole()
    {
        ExportRig r("first.csv");
        openPort(r.w);
        start(r.w, 1.0f);
        sample(r.w, 1.0f);
        sample(r.w, 1.5f);
        end(r.w, 1.6f);
        QCOMPARE(r.save.asked, 1);
        const QByteArray firstRun = fileBytes(r.target);
        QCOMPARE(firstRun, QByteArray("0.0000 -200.0000 -20.0000\n0.5000 -200.0000 -20.0000\n"));

        pressUpdateWithImage(r.w, r.dir.path(), firmwareimages::make(700, "2.0.0"), [&r] {
            start(r.w, 3.0f);
            sample(r.w, 3.0f);
        });
        sample(r.w, 3.5f);
        QTRY_COMPARE_WITH_TIMEOUT(r.boxes.texts().last(), QString("升级成功"), 15000);
        sample(r.w, 4.0f);
        end(r.w, 4.5f);

        QCOMPARE(r.save.asked, 1);
        QCOMPARE(MainWindowProbe::curveGraph(r.w, 1)->dataCount(), 2);
        QCOMPARE(MainWindowProbe::curveGraph(r.w, 2)->dataCount(), 2);
        const QString again = r.dir.path() + "/again.csv";
        r.save.install(r.w, again);
        MainWindowProbe::saveCalibrationData(r.w);
        QCOMPARE(fileBytes(again), firstRun);
        const QStringList log = MainWindowProbe::logLines(r.w);
        QCOMPARE(log.filter(">>> Identification frame ignored during the firmware update").size(), 1);
        QCOMPARE(log.filter(kNoRunLine).size(), 1);
    }

    // The drive starts another run while the export's dialog is open: the export saves the
    // run whose end opened it, and the new run records on, for its own export.
    void exportSavesTheRunThatEnded()
    {
        WorkDir dir(false);
        MainWindow w;
        BoxCatcher boxes;
        const QString first = dir.path() + "/first.csv";
        const QString second = dir.path() + "/second.csv";
        int asked = 0;
        MainWindowProbe::answerSaveDialog(w, [&] {
            if (++asked > 1) return second;
            MainWindowProbe::decode(w, {0xFB, 0x10}, 5.0f);
            MainWindowProbe::decode(w, {0xFB, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5.0f);
            MainWindowProbe::decode(w, {0xFB, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5.5f);
            return first;
        });
        MainWindowProbe::decode(w, {0xFB, 0x10}, 1.0f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0, 0, 0, 0, 0, 0}, 1.0f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0, 0, 0, 0, 0, 0}, 1.25f);
        MainWindowProbe::decode(w, {0xFB, 0x1F, 0, 0, 0, 0, 0, 0}, 1.5f);
        MainWindowProbe::decode(w, {0xFB, 0x11}, 1.6f);
        QCOMPARE(asked, 1);
        QCOMPARE(fileBytes(first), QByteArray("0.0000 -200.0000 -20.0000\n0.2500 -200.0000 -20.0000\n"
                                              "0.5000 -200.0000 -20.0000\n"));
        QCOMPARE(boxes.texts(), QStringList{"文件已保存至: " + first});

        MainWindowProbe::decode(w, {0xFB, 0x11}, 5.6f);
        QCOMPARE(asked, 2);
        QCOMPARE(fileBytes(second), QByteArray("0.0000 200.0000 20.0000\n0.5000 200.0000 20.0000\n"));
    }

    void exportCopiesTheDataFile()
    {
        WorkDir dir(false);
        MainWindow w;
        BoxCatcher boxes;
        SaveAnswer save;
        const QString target = dir.path() + "/out.csv";

        // Before any run: an empty file, still confirmed.
        save.install(w, target);
        MainWindowProbe::saveCalibrationData(w);
        QCOMPARE(fileBytes(target), QByteArray());
        QCOMPARE(boxes.texts(), QStringList{"文件已保存至: " + target});

        // Unflushed lines are exported, and writing goes on after the export.
        QTemporaryFile& data = MainWindowProbe::calibrationDataFile(w);
        QVERIFY(data.open());
        data.write("0.0000 1.0000 2.0000\n");
        MainWindowProbe::saveCalibrationData(w);
        QCOMPARE(fileBytes(target), QByteArray("0.0000 1.0000 2.0000\n"));
        data.write("0.0020 3.0000 4.0000\n");
        MainWindowProbe::saveCalibrationData(w);
        QCOMPARE(fileBytes(target), QByteArray("0.0000 1.0000 2.0000\n0.0020 3.0000 4.0000\n"));
        QCOMPARE(boxes.texts().size(), 3);

        // Cancelled: nothing written, no box.
        save.install(w, QString());
        MainWindowProbe::saveCalibrationData(w);
        QCOMPARE(boxes.texts().size(), 3);

        // A target that cannot be opened.
        const QString bad = dir.path() + "/no/such/dir/out.csv";
        save.install(w, bad);
        MainWindowProbe::saveCalibrationData(w);
        QCOMPARE(boxes.texts().last(), "无法保存校准数据: " + bad);
        QCOMPARE(save.asked, 5);
    }

    // An export that fails part-way (a full disk) keeps the previous file byte for byte and
    // leaves nothing half-written beside it.
    void failedExportKeepsThePreviousFile()
    {
        WorkDir dir(false);
        QTemporaryDir files;
        MainWindow w;
        BoxCatcher boxes;
        SaveAnswer save;
        const QString target = files.filePath("run.csv");
        QTemporaryFile& data = MainWindowProbe::calibrationDataFile(w);
        QVERIFY(data.open());
        data.write("0.0000 1.0000 2.0000\n");
        save.install(w, target);
        MainWindowProbe::saveCalibrationData(w);
        const QByteArray previous = fileBytes(target);
        QCOMPARE(previous, QByteArray("0.0000 1.0000 2.0000\n"));

        for (int i = 1; i < 10; ++i) data.write(QByteArray::number(i) + ".0000 1.0000 2.0000\n");
        QVERIFY(data.flush());
        {
            FileSizeLimit limit(previous.size() + 8);
            if (!limit.active()) QSKIP("no file-size limit here");
            MainWindowProbe::saveCalibrationData(w);
        }
        QCOMPARE(boxes.texts(), (QStringList{"文件已保存至: " + target, "无法保存校准数据: " + target}));
        QCOMPARE(fileBytes(target), previous);
        QCOMPARE(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.csv"});
    }
};

QTEST_MAIN(Identification)
#include "tst_identification.moc"
