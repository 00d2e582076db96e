// Every kind of file the tool reads, damaged in the ways files get damaged or crafted:
// each read ends with the tool's message or an empty result, quickly, never a crash.
#include "support/firmwareimages.h"
#include "support/windowharness.h"

#include "files/boundedfile.h"
#include "files/yamltokens.h"
#include "formats/configfiles.h"
#include "formats/firmwareimage.h"
#include "vocabulary/loadyaml.h"

#include <QElapsedTimer>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The sanitizers slow parsing several times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kBoundMs = 20000;
#else
// Bound, in milliseconds, on each timed read below: 5000 in ordinary builds, raised to 20000 when
// the address sanitizer is on.
constexpr qint64 kBoundMs = 5000;
#endif

// Returns the shipped copy of a definition file from QUINTREL_CONFIG_DIR, or an empty array if it
// cannot be opened; damagedYaml then builds its truncated rows from that empty input without
// error.
QByteArray original(const char* name)
{
    QFile f(QStringLiteral(QUINTREL_CONFIG_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Several megabytes of well-formed YAML the tool does not expect.
QByteArray hugeYaml()
{
    QByteArray out;
    // 2 << 20 is 2,097,152 bytes; reserving it up front keeps the appends from reallocating while
    // the text grows.
    out.reserve(2 << 20);
    // Each key is distinct, so nothing merges: a line such as key_12345: value, then 40 x's and a
    // newline, is 58 bytes, so roughly 36,000 lines go in before the size reaches the bound.
    for (int i = 0; out.size() < (2 << 20); ++i)
        out += "key_" + QByteArray::number(i) + ": value " + QByteArray(40, 'x') + "\n";
    return out;
}

// Every value swapped for a sequence holding a map.
QByteArray wrongTypes(const QByteArray& good)
{
    QString text = QString::fromUtf8(good);
    // The pattern matches only a line whose key does not start with a colon, hash or dash and is
    // followed by blanks and a value that runs to the line's end with no comment. The captured
    // indent and key are kept, so "  key: 1.5" becomes "  key: [1, {a: b}]" at the same depth,
    // while a bare "key:" that opens a block is left alone.
    text.replace(QRegularExpression(QStringLiteral("^(\\s*[^:#\\n-][^:#\\n]*:)[ \\t]+[^\\n#]+$"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("\\1 [1, {a: b}]"));
    return text.toUtf8();
}

QByteArray notUtf8(const QByteArray& good)
{
    QByteArray out = good;
    // The step is recomputed from the growing size. A 70-byte input gets runs at 10, 21, 33, 46,
    // 60, 75, 91 and 108, eight in all, ending at 118 bytes. An empty input gets none and becomes
    // the two-byte prefix alone.
    for (int i = out.size() / 7; i < out.size(); i += out.size() / 7 + 1) out.insert(i, "\xff\xfe\xc3\x28\xe2\x82");
    return "\xc0\xaf" + out;
}

QByteArray aliasBomb()
{
    // Ten anchored lists, a to j: a holds nine strings, and each later list holds nine aliases of
    // the one before. The text stays under a kilobyte, while fully expanding j would give 9^10 =
    // 3,486,784,401 strings.
    QByteArray y = "a: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n";
    const char* names = "abcdefghij";
    for (int i = 1; i < 10; ++i) {
        const char p = names[i - 1], n = names[i];
        y += QByteArray(1, n) + ": &" + n + " [";
        // The first alias has no leading comma, giving lists such as [*a,*a,*a,*a,*a,*a,*a,*a,*a].
        for (int k = 0; k < 9; ++k) y += QByteArray(k ? ",*" : "*") + p;
        y += "]\n";
    }
    return y;
}

QList<std::pair<QByteArray, QByteArray>> damagedYaml(const QByteArray& good)
{
    // Eight damaged forms of one good text, each named for its test row; the two truncations cut
    // at a half and at a third plus one byte, two different points in the text.
    return {
        {"truncated", good.left(good.size() / 2)},
        {"truncated mid-line", good.left(good.size() / 3 + 1)},
        {"empty", QByteArray()},
        {"huge", hugeYaml()},
        {"wrong types", wrongTypes(good)},
        {"not UTF-8", notUtf8(good)},
        {"alias bomb", aliasBomb()},
        {"binary", QByteArray::fromHex("00010203ff00") + QByteArray("{[}]&*!|>%@`").repeated(100)},
    };
}

// Writes bytes to dir/name, replacing any earlier file of that name, and returns the path; it
// returns an empty string if the file cannot be opened.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(bytes);
    return path;
}

}   // namespace

class BadFiles : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so each case starts from
    // SimReset's state.
    void init() { SimReset(); }
    // Drops the file-dialog hook after each case. configurationFiles and
    // onlyRegularFilesWithinTheirLimits set it to a lambda returning that case's path, and a later
    // window would otherwise be answered with it.
    void cleanup() { configfile::openDialogHook = nullptr; }

    void definitionFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // Three definition files times the eight forms from damagedYaml make 24 rows, named like
        // "motor_config.yaml, truncated".
        for (const char* file : {"state_config.yaml", "motor_config.yaml", "motor_parameter_config.yaml"})
            for (const auto& [name, bytes] : damagedYaml(original(file)))
                QTest::addRow("%s, %s", file, name.constData()) << QString(file) << bytes;
    }

    void definitionFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        WorkDir dir(true);
        writeFile(dir.path(), file, bytes);
        BoxCatcher boxes;
        QElapsedTimer clock;
        // The clock runs around the whole block, so building the window, which loads the
        // definition files, and destroying it both count against kBoundMs.
        clock.start();
        {
            MainWindow w;
            const QStringList log = MainWindowProbe::logLines(w);
            // No Load line is checked for the motor parameter file. For the other two, a damaged
            // file may load or fail, but one of the two lines must appear, showing that the read
            // ended with a message.
            if (file != QLatin1String("motor_parameter_config.yaml")) {
                const QString ok = QStringLiteral(">>> File \"%1\" Load OK").arg(file);
                const QString fail = QStringLiteral(">>> File \"%1\" Load FAIL!").arg(file);
                QVERIFY2(log.contains(ok) || log.contains(fail), qPrintable(log.join('\n')));
            }
            // The window still works: a parameter read goes out and is answered.
            openPort(w);
            // Clears the frames sent so far, so the count below sees only the one request made by
            // read.
            takeSent();
            QVERIFY(MainWindowProbe::read(w, MotorConfig::MotorPolePairs, true));
            QCOMPARE(sentBytes().size(), 1);
        }
        QVERIFY2(clock.elapsed() < kBoundMs, qPrintable(QString::number(clock.elapsed())));
    }

    // The token bound counted by hand: every flow indicator, colon and quote, the byte right
    // after one, and each word; a lone carriage return is part of a word.
    void yamlTokenStartsByHand_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("starts");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("blanks and breaks only") << QByteArray(" \t\n\r\n ") << 0;
        QTest::newRow("one word") << QByteArray("word") << 1;
        QTest::newRow("flow sequence") << QByteArray("[~,~]") << 5;
        QTest::newRow("longer flow sequence") << QByteArray("[~,~,~,~]") << 9;
        QTest::newRow("flow mapping") << QByteArray("{a: b}") << 5;
        // Quote, x right after it, closing quote, colon, and y right after the colon: five starts.
        QTest::newRow("quoted key, no blank") << QByteArray("\"x\":y") << 5;
        QTest::newRow("block sequence entry") << QByteArray("- a") << 2;
        QTest::newRow("key and value") << QByteArray("key: value") << 3;
        QTest::newRow("comment of words") << QByteArray("# a comment of words") << 5;
        QTest::newRow("lines") << QByteArray("a: 1\nb: 2\n") << 6;
        // A carriage return before a line feed is a break, so a and b are two words; a carriage
        // return alone joins them into one.
        QTest::newRow("carriage return before a line feed") << QByteArray("a\r\nb") << 2;
        QTest::newRow("lone carriage return") << QByteArray("a\rb") << 1;
        // Worked count for this row: [ [ a ] , { b : c } ] are eleven starts, and the blank after
        // the colon adds none.
        QTest::newRow("nested flow") << QByteArray("[[a],{b: c}]") << 11;
    }

    void yamlTokenStartsByHand()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, starts);
        QCOMPARE(int(files::yamlTokenStarts(text.constData(), std::size_t(text.size()))), starts);
    }

    void definitionFilesBeyondAnyRealOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        // The real file padded with a comment to its size limit, or a byte past it.
        const auto sized = [](const char* file, qint64 extra) {
            QByteArray out = original(file) + "#";
            // The result is padded with x's to MaxDefinitionFileSize + extra bytes in all, after
            // the added hash. Extra 0 lands exactly on the limit; extra 1 is one byte past it.
            return out + QByteArray(MaxDefinitionFileSize + extra - out.size(), 'x');
        };
        // The real file with a list that no loader reads, to its token limit or one past:
        // each entry is one token.
        const auto listed = [](const char* file, const QByteArray& head, std::size_t extra) {
            const QByteArray base = original(file) + head;
            // Counts the tokens the base already uses, so the list brings the total to
            // MaxDefinitionTokens + extra. Each " -\n" adds one start, the dash; the blank and the
            // line feed add none.
            const std::size_t used = files::yamlTokenStarts(base.constData(), std::size_t(base.size()));
            return base + QByteArray(" -\n").repeated(qsizetype(MaxDefinitionTokens + extra - used));
        };
        for (const char* file : {"state_config.yaml", "motor_config.yaml", "motor_parameter_config.yaml"}) {
            // Four rows per file, twelve in all: at each limit the file must still load, and one
            // past it the file must fail.
            QTest::addRow("%s, at the size limit", file) << file << sized(file, 0) << true;
            QTest::addRow("%s, past the size limit", file) << file << sized(file, 1) << false;
            // A product type's unknown section, or an unknown key at the root.
            const bool state = file == QLatin1String("state_config.yaml");
            // For the state file the list sits under other inside a section X; for the other two
            // files, other is a key at the root.
            const QByteArray head = state ? "X:\n other:\n" : "other:\n";
            QTest::addRow("%s, at the token limit", file) << file << listed(file, head, 0) << true;
            QTest::addRow("%s, past the token limit", file) << file << listed(file, head, 1) << false;
        }
        // A small file naming one map many times.
        QByteArray state = original("state_config.yaml") + "A: &a\n  error_word: {";
        // Fills the anchored map with 64 keys, "1<<0: t" through "1<<63: t".
        for (int n = 0; n < 64; ++n) state += (n ? ", 1<<" : "1<<") + QByteArray::number(n) + ": t";
        state += "}\n";
        // i runs to MaxDefinitionEntries / 64 inclusive, giving MaxDefinitionEntries / 64 + 1
        // aliases of the 64-key map. Expanded, that is always more than MaxDefinitionEntries
        // entries, though the text holds each key once.
        for (int i = 0; i <= MaxDefinitionEntries / 64; ++i) state += "T" + QByteArray::number(i) + ": *a\n";
        QTest::newRow("state, aliases") << "state_config.yaml" << state << false;
        QByteArray element = "x: &a {name: p, value: 1";
        for (int i = 0; i < 999; ++i) element += ", k" + QByteArray::number(i) + ": 1";
        // The anchored element holds name, value and 999 more keys, 1001 in all. It comes before
        // the real parameter file's text, so the anchor is defined before the MaxDefinitionEntries
        // / 1000 aliases appended after that text name it.
        const QByteArray parameters = element + "}\n" + original("motor_parameter_config.yaml") +
                                      QByteArray("  - *a\n").repeated(MaxDefinitionEntries / 1000);
        QTest::newRow("parameters, aliases") << "motor_parameter_config.yaml" << parameters << false;
    }

    void definitionFilesBeyondAnyRealOne()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        WorkDir dir(true);
        writeFile(dir.path(), file, bytes);
        MainWindow w;
        const QStringList log = MainWindowProbe::logLines(w);
        for (const char* name : {"state_config.yaml", "motor_config.yaml", "motor_parameter_config.yaml"}) {
            // Only the written file may fail, and only when its row says so. The other two must
            // log Load OK, so refusing one file does not spill onto the rest.
            const bool ok = name != file || loads;
            const QString line = QStringLiteral(">>> File \"%1\" Load %2").arg(name, ok ? "OK" : "FAIL!");
            QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
        }
    }

    void configurationFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A small well-formed configuration with two sections. Its eight damaged forms and the
        // three rows below make eleven cases.
        const QByteArray good =
            QString("校准:\n  校准电压: 1.5\n  电机静摩擦: 0.25\n电机:\n  转动惯量: 1.234567\n").toUtf8();
        for (const auto& [name, bytes] : damagedYaml(good)) QTest::newRow(name.constData()) << bytes;
        QTest::newRow("wrong top level") << QByteArray("- 1\n- 2\n");
        QTest::newRow("numbers as maps") << QString("校准:\n  校准电压: {a: 1}\n电机: 7\n").toUtf8();
        // .nan and -.inf are YAML's spellings of not-a-number and negative infinity; the check
        // after loading requires the spin box to stay finite.
        QTest::newRow("nan and inf") << QString("校准:\n  校准电压: .nan\n  电机静摩擦: -.inf\n").toUtf8();
    }

    void configurationFiles()
    {
        QFETCH(QByteArray, bytes);
        WorkDir dir(true);
        const QString path = writeFile(dir.path(), "bad.yaml", bytes);
        // The hook answers the window's open-file dialog with the written path, so the button
        // reads that file.
        configfile::openDialogHook = [path](QWidget*, const QString&, const QString&) { return path; };
        MainWindow w;
        BoxCatcher boxes;
        QDoubleSpinBox* voltage = w.findChild<QDoubleSpinBox*>("doubleSpinBox_CalibVoltage");
        QElapsedTimer clock;
        clock.start();
        w.findChild<QPushButton*>("pushButton_loadConfigFile")->click();
        QVERIFY2(clock.elapsed() < kBoundMs, qPrintable(QString::number(clock.elapsed())));
        // A damaged file may bring one message box, but never more than one.
        QVERIFY(boxes.boxes.size() <= 1);
        // Whatever was taken stays a number inside the box's range.
        QVERIFY(qIsFinite(voltage->value()));
        // The spin box's own range is the check, whatever values the file held or failed to give.
        QVERIFY(voltage->value() >= voltage->minimum() && voltage->value() <= voltage->maximum());
    }

    void firmwareImages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The four bytes RBL and a zero are the magic. The 75-byte row, the magic plus 71 bytes,
        // is the size the firmware update test also refuses with the magic intact.
        QTest::newRow("magic only") << QByteArray("RBL\0", 4);
        QTest::newRow("75 bytes") << (QByteArray("RBL\0", 4) + QByteArray(71, '\x01'));
        // 18 << 20 is 18,874,368 bytes of one repeated byte, with no magic.
        QTest::newRow("huge, no magic") << QByteArray(18 << 20, '\x5a');
        QTest::newRow("text") << QByteArray("version: 9.9.9\n").repeated(10);
    }

    void firmwareImages()
    {
        QFETCH(QByteArray, bytes);
        WorkDir dir(false);
        const QString path = writeFile(dir.path(), "fw.rbl", bytes);
        MainWindow w;
        openPort(w);
        // Clears the frames sent while opening the port, so the two counted below come only from
        // the button press.
        takeSent();
        BoxCatcher boxes;
        MainWindowProbe::answerOpenDialog(w, [path] { return path; });
        QElapsedTimer clock;
        clock.start();
        MainWindowProbe::ui(w)->pushButton_updateFW->click();
        QVERIFY2(clock.elapsed() < kBoundMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxes.texts(), QStringList{"File Error"});
        QCOMPARE(sentBytes().size(), 2);   // the two queries, no transfer
        // The refusal leaves no update running and the button usable for another try.
        QVERIFY(!MainWindowProbe::fwUpdateBusy(w));
        QVERIFY(MainWindowProbe::ui(w)->pushButton_updateFW->isEnabled());
    }

    // Only regular files are read, and none past its limit: a device or a FIFO is refused
    // as a file that cannot be opened, without blocking.
    void onlyRegularFilesWithinTheirLimits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // "@" stands for the "Cannot open file: " box naming the file.
        for (const char* file : {"zero", "fifo"}) {
            // Each special file goes through five readers, ten rows in all, followed by two
            // firmware rows around the size limit.
            QTest::addRow("configuration, %s", file) << "config.yaml" << file << QStringList{"YAML 文件无法打开！"};
            QTest::addRow("firmware, %s", file) << "fw.rbl" << file << QStringList();
            // The text point list shows two boxes: the open failure, then the same box the
            // workbook row shows alone.
            QTest::addRow("text point list, %s", file) << "p.txt" << file << QStringList{"@", "数据不足"};
            QTest::addRow("workbook, %s", file) << "p.xlsx" << file << QStringList{"数据不足"};
            // Firmware and definition rows expect no box; the definition file's failure shows in
            // the log instead.
            QTest::addRow("definitions, %s", file) << "state_config.yaml" << file << QStringList();
        }
        QTest::newRow("firmware at its limit") << "fw.rbl"
                                               << "at" << QStringList{"版本号一致，无需更新"};
        QTest::newRow("firmware past its limit") << "fw.rbl"
                                                 << "past" << QStringList{"File Error"};
    }

    void onlyRegularFilesWithinTheirLimits()
    {
        QFETCH(QString, input);
        QFETCH(QString, file);
        WorkDir dir(true);
        const QString path = dir.path() + "/" + input;
        // Removes any leftover of that name first, because QFile::link and mkfifo both fail on an
        // existing path.
        QFile::remove(path);
        if (file == "zero") {
            // A symbolic link to /dev/zero, a device that never reaches end of file, so a read
            // that runs to the end would never stop.
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (file == "fifo") {
#ifdef Q_OS_UNIX
            // Opening a FIFO for reading blocks until a writer opens it, and none ever does here;
            // mode 0600 gives the owner read and write.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#else
            QSKIP("no FIFOs on this platform");
#endif
        } else {
            // The drive's own version: an image that is read stops at the version check.
            writeFile(dir.path(), input, firmwareimages::make(FirmwareImageMaxSize + (file == "past"), "1.6.0"));
        }
        // Definition files are read while the window is built, so building it is the whole test,
        // and neither the hook nor the port is needed.
        if (input == "state_config.yaml") {
            MainWindow w;
            QVERIFY(MainWindowProbe::logLines(w).contains(">>> File \"state_config.yaml\" Load FAIL!"));
            return;
        }
        configfile::openDialogHook = [path](QWidget*, const QString&, const QString&) { return path; };
        MainWindow w;
        Ui_MainWindow* ui = MainWindowProbe::ui(w);
        openPort(w);
        // The firmware update compares the image with the drive's version, once it is known.
        const bool firmware = input == "fw.rbl";
        MainWindowProbe::answerOpenDialog(w, [&w, path, firmware] {
            if (firmware) waitForDriveAnswers(w);
            return path;
        });
        // Questions are answered No, so a point list that does get read is not written to the
        // drive.
        BoxCatcher boxes(QMessageBox::No);
        // The configuration row uses its load button. The point-list rows press the torque
        // calibration write, which reads the file whose path the dialog returns.
        if (input == "config.yaml")
            ui->pushButton_loadConfigFile->click();
        else
            (firmware ? ui->pushButton_updateFW : ui->pushButton_writeTorqueCalib)->click();
        QStringList seen = boxes.texts();
        // The path differs on each run, so it is folded into "@" before the comparison with the
        // row's expected list.
        seen.replaceInStrings("Cannot open file: " + path, "@");
        QTEST(seen, "expected");
    }

    // Kernel files report a size of 0: the read still stops one byte past the limit.
    void readStopsAtTheLimitWhateverTheReportedSize()
    {
        QByteArray bytes;
        if (!QFile::exists("/proc/self/status")) QSKIP("no kernel files on this platform");
        // /proc/self/status holds more than 16 bytes, so that limit gives TooLarge, while 1 << 20,
        // one MiB, takes all of it.
        QVERIFY(files::readRegularFile("/proc/self/status", 16, &bytes) == files::ReadStatus::TooLarge);
        QVERIFY(files::readRegularFile("/proc/self/status", 1 << 20, &bytes) == files::ReadStatus::Ok);
    }

    void pointLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QString wb = QStringLiteral(QUINTREL_TEST_DATA "/workbooks/");
        // Prepared workbooks from QUINTREL_TEST_DATA; a missing one fails the data function at
        // once instead of leaving a row with no bytes.
        for (const char* f : {"bomb.xlsx", "bomb-hidden.xlsx", "doctype.xlsx", "notazip.xlsx", "noworkbook.xlsx"}) {
            QFile file(wb + f);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::addRow("workbook %s", f) << QString(f) << file.readAll();
        }
        QFile points(wb + "points.xlsx");
        QVERIFY(points.open(QIODevice::ReadOnly));
        const QByteArray good = points.readAll();
        QTest::newRow("workbook truncated") << "cut.xlsx" << good.left(good.size() / 2);
        QTest::newRow("workbook empty") << "empty.xlsx" << QByteArray();
        QTest::newRow("workbook bytes flipped") << "flip.xlsx" << [good] {
            QByteArray b = good;
            // Every 37th byte from offset 40 is XORed with 0x5A, so bytes 40, 77, 114 and so on
            // change while the first 40 stay intact.
            for (int i = 40; i < b.size(); i += 37) b[i] = char(b[i] ^ 0x5A);
            return b;
        }();
        QTest::newRow("text empty") << "p.txt" << QByteArray();
        QTest::newRow("text not UTF-8") << "p.txt" << QByteArray("\xff\xfe 1.0\xc3\x28 2.0\n\x80\x81 3 4\n");
        QTest::newRow("text words") << "p.txt" << QByteArray("current torque\nabc def\n1,2,3\n;;;\n");
        // 1e400 is beyond a double's range and 1e308 is near its largest value; with nan and inf,
        // every line holds a non-finite or extreme number.
        QTest::newRow("text nan and inf") << "p.txt" << QByteArray("nan nan\ninf inf\n-inf 1e400\n1e308 1e308\n");
        QByteArray huge;
        // 3 << 20 is 3,145,728 bytes of pairs: i thousandths and twice that, about 200,000 lines.
        for (int i = 0; huge.size() < (3 << 20); ++i)
            huge += QByteArray::number(i * 0.001) + " " + QByteArray::number(i * 0.002) + "\n";
        QTest::newRow("text huge") << "p.txt" << huge;
        // Three million sevens and no line break: one number with 3,145,728 digits, far beyond a
        // double's range.
        QTest::newRow("text one line, no newline") << "p.txt" << QByteArray(3 << 20, '7');
    }

    void pointLists()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        WorkDir dir(false);
        const QString path = writeFile(dir.path(), name, bytes);
        MainWindow w;
        openPort(w);
        takeSent();
        MainWindowProbe::answerOpenDialog(w, [path] { return path; });
        BoxCatcher boxes(QMessageBox::No);   // declines the write if a list was read
        QElapsedTimer clock;
        clock.start();
        MainWindowProbe::ui(w)->pushButton_writeTorqueCalib->click();
        QVERIFY2(clock.elapsed() < kBoundMs, qPrintable(QString::number(clock.elapsed())));
        // Exactly one box whatever the input, either an error or the write question declined by
        // No; either way, no frame goes out.
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(sentBytes().isEmpty());
        // Whatever was read is a finite list the drive's table can hold.
        const auto list = MainWindowProbe::readPointList(w, path);
        // Each pair must be finite; an empty list passes.
        for (const auto& [x, y] : list) QVERIFY(qIsFinite(x) && qIsFinite(y));
    }
};

QTEST_MAIN(BadFiles)
#include "tst_badfiles.moc"
