/*
 * Runs the window's firmware update end to end against the drive set up by SimReset and
 * SimConfigure, then checks every frame that went out, its order, its timing and the boxes shown.
 * SentLog drains takeSent into one ordered list and splits it into image chunks, whose first byte
 * is 0xFA, and all other frames. DebugCapture gathers the program's debug lines for failures that
 * show no box, and answerWith answers the file dialog only after the drive has answered the
 * queries. Each test configures the drive before building its window, presses the update button,
 * waits with finished and then compares the gathered frames.
 */
#include "support/firmwareimages.h"
#include "support/windowharness.h"

#include "app/workers.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProgressDialog>

#include <memory>

namespace {

// Turns a hex string into bytes; the frame constants below are compared whole against frameBytes
// of each sent frame.
QByteArray hex(const char* t) { return QByteArray::fromHex(t); }

const QByteArray kVersionQuery = hex("ffffffff57a00000");
const QByteArray kTypeQuery = hex("ffffffff56a00000");
const QByteArray kJump = hex("fffffff155b00000");
const QByteArray kStart = hex("fffffff155a00000");
const QByteArray kEnd = hex("fffffff155a10000");
const QByteArray kBusy = hex("f0fffff156a000");

// Writes an image, by default fw.rbl, into the work directory and returns its path, or an empty
// string if the file cannot be opened.
QString writeImage(const WorkDir& dir, const QByteArray& bytes, const QString& name = "fw.rbl")
{
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(bytes);
    return path;
}

// Every frame handed to the adapter, gathered across several takes.
struct SentLog {
    // Every frame in the order sent, each with its time stamp; the list only grows.
    std::vector<SimSentFrame> all;
    void pull()
    {
        // Takes again and again until a take comes back empty, so one pull gathers everything
        // queued so far. pull may be called again, even inside QTRY conditions, and each call
        // appends only frames not yet taken.
        for (;;) {
            std::vector<SimSentFrame> part = takeSent();
            if (part.empty()) return;
            all.insert(all.end(), part.begin(), part.end());
        }
    }
    QList<QByteArray> chunks() const
    {
        QList<QByteArray> out;
        // A chunk is any frame whose first data byte is 0xFA. Every other frame, empty ones
        // included, is a command, so each frame lands in exactly one of the two lists.
        for (const SimSentFrame& f : all)
            if (f.frame.dataLen > 0 && f.frame.data[0] == 0xFA) out << frameBytes(f);
        return out;
    }
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const SimSentFrame& f : all)
            if (f.frame.dataLen == 0 || f.frame.data[0] != 0xFA) out << frameBytes(f);
        return out;
    }
    int indexOf(const QByteArray& bytes, int from = 0) const
    {
        // The search starts at from, so indexOf(kVersionQuery, end) finds the query sent after the
        // end frame, not the one before the transfer; the result is -1 when there is none.
        for (int i = from; i < int(all.size()); ++i)
            if (frameBytes(all[i]) == bytes) return i;
        return -1;
    }
    int chunkIndex(int n) const   // position of the n-th chunk (0-based) in all
    {
        // n counts down on each chunk seen, so chunkIndex(0) is the first chunk and
        // chunkIndex(1023) the 1024th. The result indexes all, so commands between chunks count
        // too.
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].frame.data[0] == 0xFA && n-- == 0) return i;
        return -1;
    }
    // Time stamps are microseconds, and the difference is truncated to whole milliseconds: 1999 µs
    // reads as 1 ms.
    qint64 msBetween(int a, int b) const { return qint64(all[b].timeUs - all[a].timeUs) / 1000; }
};

// Debug output of the program (the worker's only trace of some failures).
class DebugCapture {
public:
    // Each capture starts with an empty list and installs handler, remembering the handler it
    // replaces so the destructor can put it back.
    DebugCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(handler);
    }
    // Restores the earlier handler; the captured lines stay until the next capture clears them.
    ~DebugCapture() { qInstallMessageHandler(previous()); }
    // Matches a whole message exactly, not a part of one.
    static bool contains(const QString& text)
    {
        QMutexLocker lock(&mutex());
        return lines().contains(text);
    }

private:
    // The shared state lives in function-local statics because handler is a plain function pointer
    // with no object. The mutex guards the list against messages logged from another thread while
    // the test reads it.
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            QMutexLocker lock(&mutex());
            lines() << message;
        }
        // Every message is recorded, but only non-debug ones reach the earlier handler, so
        // warnings still print while debug lines stay out of the test output.
        if (type != QtDebugMsg && previous()) previous()(type, context, message);
    }
};

// Picks path in the file dialog after a moment, as a user would.
void answerWith(MainWindow& w, const QString& path, int* asked = nullptr)
{
    // asked, when given, counts how often the window opened its dialog; the 100 ms wait keeps the
    // event loop turning before the answer.
    MainWindowProbe::answerOpenDialog(w, [&w, path, asked] {
        if (asked) ++*asked;
        QTest::qWait(100);
        // A loaded machine may take longer to bring the drive's answers to the queries.
        waitForDriveAnswers(w);
        return path;
    });
}

// Both must hold; the QTRY loops below poll this until the worker has reported done and dropped
// its busy flag.
bool finished(MainWindow& w) { return MainWindowProbe::fwDone(w) && !MainWindowProbe::fwUpdateBusy(w); }

}   // namespace

class FirmwareUpdate : public QObject {
    Q_OBJECT

private slots:
    // Each test and data row starts from SimReset, before any SimConfigure call.
    void init() { SimReset(); }

    void refusalsBeforeTheTransfer()
    {
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        BoxCatcher boxes;
        int asked = 0;
        // The answer is set up before any press; asked stays 0 while each refusal comes before the
        // dialog.
        answerWith(w, writeImage(dir, firmwareimages::make(200, "2.0.0")), &asked);

        // Port closed: the first query fails with its box and no file is asked for.
        ui->pushButton_updateFW->click();
        QCOMPARE(boxes.texts(), QStringList{"请先打开设备"});
        QCOMPARE(asked, 0);

        openPort(w);
        takeSent();
        // With the curve display on, the press is refused with its box before any query goes out.
        MainWindowProbe::setCurveDisplaying(w, true);
        ui->pushButton_updateFW->click();
        QCOMPARE(boxes.texts().last(), QString("请先关闭波形显示"));
        QVERIFY(sentBytes().isEmpty());
        MainWindowProbe::setCurveDisplaying(w, false);

        // Cancelled dialog: the two queries only, no box.
        MainWindowProbe::answerOpenDialog(w, [] { return QString(); });
        ui->pushButton_updateFW->click();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(sentBytes(), (QList<QByteArray>{kVersionQuery, kTypeQuery}));

        // A missing file, a 75-byte file with the magic and a 76-byte file without it.
        answerWith(w, dir.path() + "/missing.rbl");
        ui->pushButton_updateFW->click();
        // A missing file brings no box: the count stays at two.
        QCOMPARE(boxes.texts().size(), 2);
        QByteArray wrongMagic = firmwareimages::make(76, "2.0.0");
        // Byte 3 changes, so this 76-byte image no longer starts with the magic.
        wrongMagic[3] = 'X';
        for (const QByteArray& bad : {firmwareimages::make(75, "2.0.0"), wrongMagic}) {
            answerWith(w, writeImage(dir, bad, "bad.rbl"));
            ui->pushButton_updateFW->click();
            QCOMPARE(boxes.texts().last(), QString("File Error"));
        }
        // Four boxes by now: port closed, curve display, and the two File Error boxes.
        QCOMPARE(boxes.texts().size(), 4);
        // sentBytes already returned the cancelled press's queries, so these six are two queries
        // each for the missing file and the two bad images. Every refusal here comes after the
        // queries.
        QCOMPARE(sentBytes(),
                 (QList<QByteArray>{kVersionQuery, kTypeQuery, kVersionQuery, kTypeQuery, kVersionQuery, kTypeQuery}));
        QVERIFY(ui->pushButton_updateFW->isEnabled());
        QVERIFY(!MainWindowProbe::fwUpdateBusy(w));
    }

    void sameVersionSendsOnlyTheQueries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("driveVersion");
        QTest::addColumn<QByteArray>("imageVersion");
        QTest::newRow("QM72") << "QM72" << QByteArray("2.0.0") << QByteArray("2.0.0");
        QTest::newRow("T71 is not sent to its bootloader") << "T71" << QByteArray("2.0.0") << QByteArray("2.0.0");
        // Versions compare by number, not by text: 1.6.00 equals 1.6.0, and 01.007.0 equals 1.7.0.
        QTest::newRow("1.6.00 on a 1.6.0 drive") << "QM72" << QByteArray("1.6.0") << QByteArray("1.6.00");
        QTest::newRow("01.007.0 on a 1.7.0 T73 drive") << "T73" << QByteArray("1.7.0") << QByteArray("01.007.0");
    }

    void sameVersionSendsOnlyTheQueries()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, driveVersion);
        QFETCH(QByteArray, imageVersion);
        SimConfigure("product_type", type.toLatin1().constData());
        SimConfigure("fw_version", driveVersion.constData());
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        // Every image names QM72. On the T71 and T73 rows the equal version still ends the update
        // alone, so no model question, jump or chunk follows.
        answerWith(w, writeImage(dir, firmwareimages::make(200, imageVersion, "QM72")));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QTest::qWait(100);
        QCOMPARE(boxes.texts(), QStringList{"版本号一致，无需更新"});
        QCOMPARE(sentBytes(), (QList<QByteArray>{kVersionQuery, kTypeQuery}));
    }

    // A drive reported its type and version; then one that answers the update's queries only
    // in part, or not at all, takes its place. The update decides on this press's answers
    // alone, never on the labels' earlier ones: nothing is sent after the queries.
    void decidesOnlyOnThisPressAnswers_data()
    {
        QTest::addColumn<QString>("earlierType");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QList<QByteArray>>("answers");   // decoded while the file dialog is open
        // The version and type answers are decoded by hand inside the dialog, and only in the rows
        // that list them.
        const QByteArray version = hex("f0ff57a0010700");
        const QByteArray type = QByteArray::fromHex("f0ff56a0") + "QM72";
        const QByteArray same = firmwareimages::make(200, "1.7.0", "QM72");
        QTest::newRow("nothing answers") << "QM72" << same << QList<QByteArray>{};
        QTest::newRow("only the version answers") << "QM72" << same << QList<QByteArray>{version};
        QTest::newRow("only the type answers") << "QM72" << same << QList<QByteArray>{type};
        QTest::newRow("no jump on an earlier T71's word")
            << "T71" << firmwareimages::make(200, "2.0.0", "T71") << QList<QByteArray>{};
    }

    void decidesOnlyOnThisPressAnswers()
    {
        QFETCH(QString, earlierType);
        QFETCH(QByteArray, image);
        QFETCH(QList<QByteArray>, answers);
        SimConfigure("product_type", earlierType.toLatin1().constData());
        SimConfigure("fw_version", "1.7.0");
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        // These presses fill the labels from a drive that answers; the update below must not reuse
        // those values.
        ui->pushButton_type->click();
        ui->pushButton_fw->click();
        QTRY_COMPARE(ui->label_FW->text(), QString("1.7.0"));
        QTRY_COMPARE(ui->label_type->text(), earlierType);

        // From here the drive answers nothing, so only frames decoded in the dialog lambda reach
        // the window.
        SimSetDriveAttached(0);
        takeSent();
        BoxCatcher boxes;
        const QString path = writeImage(dir, image);
        MainWindowProbe::answerOpenDialog(w, [&w, path, answers] {
            // 200 ms inside the dialog lets the queries go out before the chosen answers are
            // decoded.
            QTest::qWait(200);
            for (const QByteArray& a : answers)
                MainWindowProbe::decode(w, reinterpret_cast<const uint8_t*>(a.constData()), int(a.size()), 2.0f);
            return path;
        });
        ui->pushButton_updateFW->click();
        QCOMPARE(boxes.texts(), QStringList{"未收到设备的版本号和类型，请重试！"});
        QTest::qWait(100);
        QCOMPARE(sentBytes(), (QList<QByteArray>{kVersionQuery, kTypeQuery}));
        QVERIFY(!MainWindowProbe::fwUpdateBusy(w));
        QVERIFY(ui->pushButton_updateFW->isEnabled());
        // The labels keep the last answer.
        QCOMPARE(ui->label_FW->text(), QString("1.7.0"));
        // A decoded type answer sets the type label to QM72; with no answers, the earlier type
        // stays.
        QCOMPARE(ui->label_type->text(), answers.isEmpty() ? earlierType : QString("QM72"));
    }

    // Only Yes goes on; a stray Enter or Space presses the default, No.
    void otherModelIsAskedAbout_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("No sends nothing") << QMessageBox::No << Qt::Key_unknown << false;
        QTest::newRow("Yes jumps to the bootloader first") << QMessageBox::Yes << Qt::Key_unknown << true;
        QTest::newRow("Enter is No") << QMessageBox::NoButton << Qt::Key_Return << false;
        QTest::newRow("Space on the focused button is No") << QMessageBox::NoButton << Qt::Key_Space << false;
        QTest::newRow("Escape is No") << QMessageBox::NoButton << Qt::Key_Escape << false;
    }

    void otherModelIsAskedAbout()
    {
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(Qt::Key, key);
        QFETCH(bool, yes);
        // A T73 drive with a T71 image brings up the model question.
        SimConfigure("product_type", "T73");
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        // BoxCatcher is built either to press the given button or to send the given key, so the
        // key rows show which button the keyboard reaches.
        BoxCatcher boxes = key == Qt::Key_unknown ? BoxCatcher(button) : BoxCatcher(key);
        answerWith(w, writeImage(dir, firmwareimages::make(100, "2.0.0", "T71")));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QCOMPARE(boxes.texts().value(0), QString("产品型号不一致，是否继续升级"));
        // No is the default, and the key reaches the box instead of being dropped, so Enter and
        // Space really press No.
        QCOMPARE(boxes.boxes.value(0).defaultButton, QMessageBox::No);
        QVERIFY(!boxes.boxes.value(0).keyIgnored);
        SentLog sent;
        if (!yes) {
            QTest::qWait(100);
            sent.pull();
            QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery}));
            QCOMPARE(boxes.texts().size(), 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 5000);
        sent.pull();
        // On Yes the jump frame comes before start, and the version query after end reads the
        // drive's new version.
        QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery, kJump, kStart, kEnd, kVersionQuery}));
        QCOMPARE(sent.chunks().size(), 15);   // ceil(100 / 7)
        QVERIFY(MainWindowProbe::fwSuccess(w));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), (QStringList{"产品型号不一致，是否继续升级", "升级成功"}), 1000);
    }

    void wholeBlockEndsAtOnce()
    {
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        // 7 × 1024 = 7168 bytes fill exactly 1024 chunks of seven image bytes: one whole block
        // with nothing left over.
        const QByteArray image = firmwareimages::make(7 * 1024, "2.0.0");
        answerWith(w, writeImage(dir, image));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        // The progress dialog shows and the button is disabled as soon as the press starts the
        // transfer.
        QVERIFY(MainWindowProbe::progressDialog(w)->isVisible());
        QVERIFY(!MainWindowProbe::ui(w)->pushButton_updateFW->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 10000);
        SentLog sent;
        sent.pull();

        // Start follows the two queries directly; no jump frame goes out in this case.
        QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery, kStart, kEnd, kVersionQuery}));
        const QList<QByteArray> chunks = sent.chunks();
        QCOMPARE(chunks.size(), 1024);
        QByteArray rebuilt;
        for (const QByteArray& c : chunks) {
            // Each chunk is 8 bytes, 0xFA and then seven image bytes; dropping the first byte and
            // joining the rest must give back the image unchanged.
            QCOMPARE(c.size(), 8);
            rebuilt += c.mid(1);
        }
        QCOMPARE(rebuilt, image);
        // The last chunk closes the block but is the last: the end frame follows without a
        // 200 ms poll.
        const int last = sent.chunkIndex(1023);
        // last is the 1024th chunk, and the end frame must be the very next frame. The pacing
        // check after this needs 1023 gaps averaging at least 1.5 ms, so 1534.5 ms or more from
        // the first chunk to the last.
        QCOMPARE(sent.indexOf(kEnd), last + 1);
        QVERIFY2(sent.msBetween(last, last + 1) < 200, qPrintable(QString::number(sent.msBetween(last, last + 1))));
        // Chunks are paced, not burst.
        QVERIFY(sent.msBetween(sent.chunkIndex(0), last) >= 1023 * 1.5);

        QVERIFY(MainWindowProbe::fwSuccess(w));
        QCOMPARE(MainWindowProbe::fwProgress(w), 100);
        QCOMPARE(MainWindowProbe::fwVersion(w), QString("2.0.0"));
        QCOMPARE(MainWindowProbe::ui(w)->label_FW->text(), QString("2.0.0"));
        QVERIFY(MainWindowProbe::ui(w)->pushButton_updateFW->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
        QVERIFY(!MainWindowProbe::progressDialog(w)->isVisible());
        const QStringList log = MainWindowProbe::logLines(w);
        QVERIFY(log.contains("[Trans ]: ff ff ff f1 55 a0 00 00"));
        QVERIFY(log.filter("[Trans ]: fa").isEmpty());   // chunks are not logged
    }

    void oneByteOverWaitsForTheDrive()
    {
        // A slow drive: its busy reply comes 100 ms after the block's last chunk, ready 50 ms
        // later. Only the tool's own clearing of the flag before chunk 1024 keeps chunk 1025
        // from reaching the busy drive, which would spoil the image.
        SimConfigure("fw_busy_delay_ms", "100");
        SimConfigure("fw_ready_delay_ms", "50");
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        // 7 × 1024 + 1 = 7169 bytes: 1024 full chunks, then a 1025th holding the last byte alone,
        // just past the block boundary.
        const QByteArray image = firmwareimages::make(7 * 1024 + 1, "2.0.1");
        answerWith(w, writeImage(dir, image));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 10000);
        SentLog sent;
        sent.pull();

        const QList<QByteArray> chunks = sent.chunks();
        QCOMPARE(chunks.size(), 1025);
        QCOMPARE(chunks.last(), QByteArray("\xFA", 1) + image.right(1));
        const int c1024 = sent.chunkIndex(1023);
        QCOMPARE(sent.chunkIndex(1024), c1024 + 1);
        // At least 150 ms, the 100 ms busy delay plus the 50 ms ready delay, must pass between
        // chunk 1024 and chunk 1025.
        QVERIFY2(sent.msBetween(c1024, c1024 + 1) >= 150,
                 qPrintable(QString::number(sent.msBetween(c1024, c1024 + 1))));
        // No poll inside the block: a poll sleeps 200 ms.
        QVERIFY(sent.msBetween(sent.chunkIndex(1022), c1024) < 200);
        // End follows the one-byte chunk directly.
        QCOMPARE(sent.indexOf(kEnd), c1024 + 2);
        QVERIFY(MainWindowProbe::fwSuccess(w));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
    }

    void busyReplyPausesTheStream()
    {
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        answerWith(w, writeImage(dir, firmwareimages::make(7 * 900, "2.0.2")));   // one block, no pause of its own
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        SentLog sent;
        // Waits until at least 100 of the 900 chunks (6300 / 7) are out, well inside the block,
        // before the busy frame is decoded.
        QTRY_VERIFY_WITH_TIMEOUT((sent.pull(), sent.chunks().size() >= 100), 5000);

        MainWindowProbe::decode(w, {0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA0, 0x00});
        sent.pull();
        const int atBusy = int(sent.chunks().size());
        QTest::qWait(700);
        sent.pull();
        // In 700 ms, at most one more chunk may follow the busy frame: one that may already have
        // been on its way.
        QVERIFY2(sent.chunks().size() <= atBusy + 1, qPrintable(QString::number(sent.chunks().size() - atBusy)));
        QVERIFY(!MainWindowProbe::fwDone(w));

        // Decoding this frame lets the stream resume, and the update then finishes with all 900
        // chunks.
        MainWindowProbe::decode(w, {0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA1, 0x00});
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 5000);
        sent.pull();
        QCOMPARE(sent.chunks().size(), 900);
        QVERIFY(MainWindowProbe::fwSuccess(w));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
    }

    void readyTimeoutFails()
    {
        // The drive never reports ready after a block, so the second block of the 7 × 1024 + 50
        // byte image never starts.
        SimConfigure("fw_ready_reply", "0");
        DebugCapture debug;
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        answerWith(w, writeImage(dir, firmwareimages::make(7 * 1024 + 50, "2.0.3")));
        QElapsedTimer clock;
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        SentLog sent;
        QTRY_VERIFY_WITH_TIMEOUT((sent.pull(), sent.chunks().size() == 1024), 5000);
        // The clock starts once the 1024th chunk is seen, so it times the wait for ready; at least
        // 4800 ms must pass before the update gives up.
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 8000);
        QVERIFY2(clock.elapsed() >= 4800, qPrintable(QString::number(clock.elapsed())));
        sent.pull();
        QCOMPARE(sent.chunks().size(), 1024);
        // No end frame: the update stops at the timeout.
        QCOMPARE(sent.indexOf(kEnd), -1);
        QVERIFY(!MainWindowProbe::fwSuccess(w));
        // The timeout shows only in the debug output collected by DebugCapture.
        QVERIFY(DebugCapture::contains("Receive Timeout"));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级失败"}, 1000);
        QVERIFY(MainWindowProbe::ui(w)->pushButton_updateFW->isEnabled());
    }

    // The drive's version after the transfer decides; it compares by its three numbers. A
    // damaged image is not installed, so the drive keeps its version.
    void resultFollowsTheDrivesVersion_data()
    {
        using namespace firmwareimages;
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("driveVersion");   // afterwards
        QTest::addColumn<QString>("box");

        // 1.07.0 and 1.7.0 are the same three numbers, so this row succeeds.
        QTest::newRow("1.07.0 reported as 1.7.0") << make(200, "1.07.0") << "1.7.0" << "升级成功";
        // The drive runs 1.6.0; the image's 24-byte field only begins with it.
        QTest::newRow("full version field") << make(200, "1.6.0" + QByteArray(19, 'x')) << "1.6.0" << "升级失败";

        const QByteArray sound = make(200, "2.0.0");
        QByteArray headerCrc = sound;
        // Flips bit 0x10 of byte 93, leaving the bytes from 94 on intact.
        headerCrc[93] = char(headerCrc[93] ^ 0x10);
        QTest::newRow("bad header CRC") << headerCrc << "1.6.0" << "升级失败";
        QByteArray body = sound;
        // Flips the low bit of byte 150, further in than the header change above.
        body[150] = char(body[150] ^ 0x01);
        QTest::newRow("bad body CRC") << body << "1.6.0" << "升级失败";
        QByteArray size = sound;
        // The size field at offset 88 becomes 200 − 96 + 7 = 111, and the header is resealed, so
        // only the size disagrees.
        putLE32(size, 88, 200 - 96 + 7);
        sealHeader(size);
        QTest::newRow("size mismatch") << size << "1.6.0" << "升级失败";
        // Ten bytes are cut from the 200-byte image.
        QTest::newRow("truncated") << sound.left(190) << "1.6.0" << "升级失败";
    }

    void resultFollowsTheDrivesVersion()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, driveVersion);
        QFETCH(QString, box);
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        answerWith(w, writeImage(dir, image));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 5000);
        SentLog sent;
        sent.pull();
        // Every row sends the same commands. The images are judged only by the drive, whose
        // version afterwards decides the box.
        QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery, kStart, kEnd, kVersionQuery}));
        QByteArray rebuilt;
        for (const QByteArray& c : sent.chunks()) rebuilt += c.mid(1);
        QCOMPARE(rebuilt, image);   // sent as it is, damaged or not
        QCOMPARE(MainWindowProbe::fwVersion(w), driveVersion);
        QCOMPARE(MainWindowProbe::fwSuccess(w), box == "升级成功");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{box}, 1000);
    }

    void missingEndAcknowledgementIsNoError()
    {
        // The end frame is never acknowledged, yet the update still queries the version and
        // succeeds.
        SimConfigure("fw_end_ack", "0");
        WorkDir dir(false);
        MainWindow w;
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        answerWith(w, writeImage(dir, firmwareimages::make(100, "2.1.0")));
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(w), 15000);
        SentLog sent;
        sent.pull();
        const int end = sent.indexOf(kEnd);
        const int query = sent.indexOf(kVersionQuery, end);
        QVERIFY(end > 0 && query > end);
        // The version query comes at least 10 s after end, so the update waits that long for the
        // acknowledgement before moving on; the 15000 ms wait above leaves room for it.
        QVERIFY2(sent.msBetween(end, query) >= 10000, qPrintable(QString::number(sent.msBetween(end, query))));
        QVERIFY(MainWindowProbe::fwSuccess(w));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"升级成功"}, 1000);
    }

    void bootloaderWaitKeepsTheWindowLiveAndRefusesASecondUpdate()
    {
        SimConfigure("product_type", "T71");
        // A T71 drive whose jump is never acknowledged holds the update in its boot-loader wait.
        SimConfigure("fw_jump_ack", "0");
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        takeSent();
        BoxCatcher boxes;
        int asked = 0;
        answerWith(w, writeImage(dir, firmwareimages::make(100, "2.0.0", "T71")), &asked);
        bool ticked = false;
        bool secondRefused = false;
        // Fires 1 s into the press. That it runs at all proves the event loop turns during the
        // wait, and asked still being 1 after the second press shows that press was refused before
        // the dialog.
        QTimer::singleShot(1000, [&] {
            ticked = true;
            ui->pushButton_updateFW->click();
            secondRefused = asked == 1;
        });
        QElapsedTimer clock;
        clock.start();
        ui->pushButton_updateFW->click();
        const qint64 waited = clock.elapsed();
        QVERIFY(ticked);
        QVERIFY(secondRefused);
        // The wait lasts about ten seconds: 9900 to 12000 ms from the press until it returns.
        QVERIFY2(waited >= 9900 && waited < 12000, qPrintable(QString::number(waited)));
        QCOMPARE(boxes.texts(), QStringList{"跳转失败，请重试！"});
        SentLog sent;
        sent.pull();
        // Commands stop at the jump frame; no start follows the failed jump.
        QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery, kJump}));
        QVERIFY(ui->pushButton_updateFW->isEnabled());
        QVERIFY(!MainWindowProbe::fwUpdateBusy(w));
    }

    // The window is live in the boot-loader wait: what was pressed there is checked again
    // once the drive has confirmed its jump, and no byte of the image leaves unless it passes.
    void checksAgainAfterTheBootloaderWait_data()
    {
        QTest::addColumn<bool>("closePort");
        QTest::newRow("Display pressed") << false;
        QTest::newRow("Close Port pressed") << true;
    }

    void checksAgainAfterTheBootloaderWait()
    {
        QFETCH(bool, closePort);
        SimConfigure("product_type", "T71");
        // With the port closed the drive's answer cannot come: it is decoded in its place.
        SimConfigure(closePort ? "fw_jump_ack" : "fw_jump_delay_ms", closePort ? "0" : "2000");
        WorkDir dir(false);
        MainWindow w;
        auto* ui = MainWindowProbe::ui(w);
        openPort(w);
        ui->checkBox_aCurrent->setChecked(true);
        takeSent();
        BoxCatcher boxes;
        const QString path = writeImage(dir, firmwareimages::make(100, "2.0.0", "T71"));
        MainWindowProbe::answerOpenDialog(w, [&w, ui, path, closePort] {
            waitForDriveAnswers(w);
            // In the wait, after the jump frame, before the drive confirms it.
            QTimer::singleShot(300, &w, [&w, ui, closePort] {
                if (!closePort) {
                    ui->pushButton_display->click();
                    return;
                }
                ui->pushButton_closeport->click();
                // The decoded frame confirms the jump, so the update checks again with the port
                // closed and refuses.
                MainWindowProbe::decode(w, {0xF0, 0xFF, 0xFF, 0xF1, 0x55, 0xB0, 0x00});
            });
            return path;
        });
        ui->pushButton_updateFW->click();
        // The refusal box names what was pressed during the wait.
        QCOMPARE(boxes.texts(), QStringList{closePort ? "请先打开设备" : "请先关闭波形显示"});
        QTest::qWait(200);
        SentLog sent;
        sent.pull();
        QList<QByteArray> expected{kVersionQuery, kTypeQuery, kJump};
        if (!closePort) expected << hex("ffffffff55a00100");   // the display's start frame
        QCOMPARE(sent.commands(), expected);
        QVERIFY(sent.chunks().isEmpty());
        QVERIFY(!MainWindowProbe::fwUpdateBusy(w));
        QVERIFY(ui->pushButton_updateFW->isEnabled());
        QVERIFY(!MainWindowProbe::progressDialog(w)->isVisible());
    }

    // addRows supplies the deleteOnClose column fetched below.
    void closingTheWindowEndsTheBootloaderWait_data() { ClosableWindow::addRows(); }

    void closingTheWindowEndsTheBootloaderWait()
    {
        QFETCH(bool, deleteOnClose);
        SimConfigure("product_type", "T71");
        SimConfigure("fw_jump_ack", "0");
        WorkDir dir(false);
        ClosableWindow window(deleteOnClose);
        MainWindow* w = window.w;
        openPort(*w);
        takeSent();
        BoxCatcher boxes;
        // Closed a moment after the file is picked, when the jump frame is out and the wait runs.
        QElapsedTimer sinceClose;
        const QString path = writeImage(dir, firmwareimages::make(100, "2.0.0", "T71"));
        MainWindowProbe::answerOpenDialog(*w, [w, path, &sinceClose] {
            waitForDriveAnswers(*w);
            // 300 ms after the dialog answers, the window closes while the update waits for the
            // jump acknowledgement.
            QTimer::singleShot(300, w, [w, &sinceClose] {
                sinceClose.start();
                w->close();
            });
            return path;
        });
        runLikeMain([w] { MainWindowProbe::ui(*w)->pushButton_updateFW->click(); });
        QVERIFY(sinceClose.isValid());
        // The press returns within 2 s of the close instead of running out the whole ten-second
        // wait.
        QVERIFY2(sinceClose.elapsed() < 2000, qPrintable(QString::number(sinceClose.elapsed())));
        // When the window deletes itself on close, the tracked pointer must become null within a
        // second.
        if (deleteOnClose) QTRY_VERIFY_WITH_TIMEOUT(window.alive.isNull(), 1000);

        QTest::qWait(200);
        // A closed window shows no box, and nothing past the jump frame leaves.
        QVERIFY(boxes.boxes.isEmpty());
        SentLog sent;
        sent.pull();
        QCOMPARE(sent.commands(), (QList<QByteArray>{kVersionQuery, kTypeQuery, kJump}));
        QVERIFY(sent.chunks().isEmpty());
    }

    void closingTheWindowEndsTheTransfer_data()
    {
        QTest::addColumn<bool>("duringEndWait");
        QTest::newRow("while chunks flow") << false;
        QTest::newRow("while waiting for the end acknowledgement") << true;
    }

    void closingTheWindowEndsTheTransfer()
    {
        QFETCH(bool, duringEndWait);
        if (duringEndWait) SimConfigure("fw_end_ack", "0");
        WorkDir dir(false);
        auto w = std::make_unique<MainWindow>();
        openPort(*w);
        takeSent();
        BoxCatcher boxes;
        // 700 bytes give 100 chunks and reach the end wait quickly. 7 × 1024 × 4 = 28672 bytes
        // give 4096 chunks, so after 200 the stream is still flowing.
        answerWith(*w, writeImage(dir, firmwareimages::make(duringEndWait ? 700 : 7 * 1024 * 4, "2.0.0")));
        MainWindowProbe::ui(*w)->pushButton_updateFW->click();
        SentLog sent;
        if (duringEndWait)
            QTRY_VERIFY_WITH_TIMEOUT((sent.pull(), sent.indexOf(kEnd) >= 0), 5000);
        else
            QTRY_VERIFY_WITH_TIMEOUT((sent.pull(), sent.chunks().size() >= 200), 5000);
        // One worker is running the transfer when the window goes.
        QCOMPARE(MainWindowProbe::workers(*w)->running(), 1);

        QElapsedTimer clock;
        clock.start();
        // Destroying the window must stop that worker within a second.
        w.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        const int before = int(sent.all.size());
        QTest::qWait(100);
        sent.pull();
        // At most one frame, one already under way, may follow the destruction.
        QVERIFY(int(sent.all.size()) <= before + 1);
    }
};

QTEST_MAIN(FirmwareUpdate)
#include "tst_firmwareupdate.moc"
