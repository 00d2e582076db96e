// The drive's replies decoded to values, with no window: one table per frame family.
#include "protocol/replies.h"

#include <QtTest>

using namespace protocol;
using Bytes = QByteArray;

// Registers the enum with Qt's meta-type system so QTest::addColumn can store it in data rows.
Q_DECLARE_METATYPE(Acknowledgement::Kind)

namespace {

// Builds a full 8-byte frame with zero padding, so each row lists only the leading bytes that
// matter and decodeReply always sees eight defined bytes.
Bytes frame(std::initializer_list<int> bytes)
{
    Bytes b(8, '\0');
    int i = 0;
    for (int v : bytes) b[i++] = char(v);
    return b;
}

// Always passes length 8; shortFrames calls decodeReply itself to try shorter lengths.
Reply decode(const Bytes& b) { return decodeReply(reinterpret_cast<const uint8_t*>(b.constData()), 8); }

template <typename T>
T as(const Bytes& b)
{
    const Reply r = decode(b);
    // qFatal aborts the whole run instead of failing one row, and prints the index of the variant
    // alternative actually decoded.
    if (!std::holds_alternative<T>(r)) qFatal("frame decoded to alternative %d", int(r.index()));
    return std::get<T>(r);
}

}   // namespace

class ReplyValues : public QObject {
    Q_OBJECT

private slots:
    void parameterReplies_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<float>("asFloat");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<uint>("asUInt");
        // Byte 1 gives the code (0x07 = 7) and the low nibble of byte 2 the status (0x12 & 0x0F =
        // 2). Bytes 3 to 6, 00 00 A0 41, read little-endian are 0x41A00000, which is 20.0f as a
        // float and the same bits as int and uint.
        QTest::newRow("float value") << frame({0xF1, 0x07, 0x12, 0x00, 0x00, 0xA0, 0x41}) << 7 << 2 << 20.0f
                                     << 0x41A00000 << 0x41A00000u;
        // Only the low nibble counts, so 0xF3 gives status 3; the zero padding makes every value
        // 0.
        QTest::newRow("status from low nibble") << frame({0xF1, 0x07, 0xF3}) << 7 << 3 << 0.0f << 0 << 0u;
        // Code 0x23 = 35. Four FF bytes read as -1 signed and 0xFFFFFFFF unsigned; the float
        // column holds 0, so the float comparison is skipped for this row.
        QTest::newRow("negative int") << frame({0xF1, 0x23, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}) << 35 << 2 << 0.0f << -1
                                      << 0xFFFFFFFFu;
        // 0x4A = 74 is the highest code accepted; ignoredFrames shows that 0x4B decodes to
        // nothing.
        QTest::newRow("highest code") << frame({0xF1, 0x4A, 0x02, 0x05}) << 74 << 2 << 0.0f << 5 << 5u;
    }
    void parameterReplies()
    {
        QFETCH(Bytes, bytes);
        const auto r = as<ParameterReply>(bytes);
        QTEST(r.code, "code");
        QTEST(r.status, "status");
        QFETCH(float, asFloat);
        // Rows whose bits are not a meaningful float put 0.0 here, so the float view is checked
        // only for rows that name a real value.
        if (asFloat != 0.0f) QCOMPARE(r.asFloat, asFloat);
        QTEST(r.asInt, "asInt");
        QTEST(uint(r.asUInt), "asUInt");
        // firstByte is byte 3 alone, the first value byte, whatever width the value has.
        QCOMPARE(r.firstByte, uint8_t(bytes[3]));
    }

    void acknowledgements_data()
    {
        using A = Acknowledgement;
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<A::Kind>("kind");
        QTest::addColumn<QString>("text");
        // Every accepted acknowledgement starts F0 FF; the row with F0 FE under ignoredFrames
        // decodes to nothing.
        QTest::newRow("motor mode on") << frame({0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}) << A::MotorModeOn << "";
        QTest::newRow("motor mode off") << frame({0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}) << A::MotorModeOff << "";
        QTest::newRow("zero point") << frame({0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}) << A::ZeroPointSet << "";
        // Both A0 and A1 after F1 55 give the same TransferEcho kind, so the kind alone does not
        // tell start from end.
        QTest::newRow("start echo") << frame({0xF0, 0xFF, 0xFF, 0xF1, 0x55, 0xA0}) << A::TransferEcho << "";
        QTest::newRow("end echo") << frame({0xF0, 0xFF, 0xFF, 0xF1, 0x55, 0xA1}) << A::TransferEcho << "";
        QTest::newRow("pause") << frame({0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA0}) << A::FlowPause << "";
        QTest::newRow("resume") << frame({0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA1}) << A::FlowResume << "";
        QTest::newRow("jump") << frame({0xF0, 0xFF, 0xFF, 0xF1, 0x55, 0xB0}) << A::BootloaderJump << "";
        // The three bytes after 57 A0 become dotted decimal text: 1, 2, 13 give "1.2.13".
        QTest::newRow("version") << frame({0xF0, 0xFF, 0x57, 0xA0, 1, 2, 13}) << A::FirmwareVersion << "1.2.13";
        // The product type text is the bytes from index 4 on. With seven listed bytes, the zero
        // padding in byte 7 leaves three characters; a fourth byte yields four.
        QTest::newRow("type of three") << frame({0xF0, 0xFF, 0x56, 0xA0, 'Q', 'M', '7'}) << A::ProductType << "QM7";
        QTest::newRow("type of four") << frame({0xF0, 0xFF, 0x56, 0xA0, 'Q', 'M', '7', '2'}) << A::ProductType
                                      << "QM72";
        QTest::newRow("calibrated") << frame({0xF0, 0xFF, 0x70, 0xA0}) << A::CalibrationFinished << "";
        QTest::newRow("saved") << frame({0xF0, 0xFF, 0x65, 0xA0}) << A::ConfigsSaved << "";
        QTest::newRow("save failed") << frame({0xF0, 0xFF, 0x65, 0xA1}) << A::ConfigsSaveFailed << "";
        QTest::newRow("reset") << frame({0xF0, 0xFF, 0x66, 0xA0}) << A::ConfigsReset << "";
        // 0x00 in byte 3, in place of A0, gives the failed kind.
        QTest::newRow("reset failed") << frame({0xF0, 0xFF, 0x66, 0x00}) << A::ConfigsResetFailed << "";
        QTest::newRow("transfer end") << frame({0xF0, 0xFF, 0x80, 0xA0}) << A::TransferEnd << "";
    }
    void acknowledgements()
    {
        QFETCH(Bytes, bytes);
        const auto r = as<Acknowledgement>(bytes);
        QTEST(r.kind, "kind");
        QTEST(r.text, "text");
    }

    void statusWords_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("value");
        // Byte 2 is the kind and the value is read little-endian from byte 3 on: 05 gives 5, and
        // 00 01 gives 0x100.
        QTest::newRow("error word") << frame({0xF2, 0xFF, 0, 0x05}) << 0 << quint64(5);
        QTest::newRow("state word") << frame({0xF2, 0xFF, 1, 0x00, 0x01}) << 1 << quint64(0x100);
        // 0x80000000 has bit 31 set and is sign-extended into the 64-bit value, giving
        // 0xFFFFFFFF80000000.
        QTest::newRow("bit 31 widens") << frame({0xF2, 0xFF, 3, 0, 0, 0, 0x80}) << 3 << quint64(0xFFFFFFFF80000000ull);
    }
    void statusWords()
    {
        QFETCH(Bytes, bytes);
        const auto r = as<StatusWord>(bytes);
        QTEST(r.kind, "kind");
        QTEST(r.value, "value");
    }

    // Samples are big-endian, scaled in single precision.
    void streams_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QList<float>>("values");
        // Raw 0x0000 gives -45 and 0xFFFF gives 175, i.e. raw * 220 / 65535 - 45. 0x4000 is worked
        // out by the same formula in float so the comparison is exact.
        QTest::newRow("temperatures") << frame({0xF5, 0x00, 0x00, 0xFF, 0xFF, 0x40, 0x00})
                                      << QList<float>{-45.0f, 175.0f, float(16384) * 220.0f / 65535.0f - 45.0f};
        // Live samples are kept raw and unscaled: 0x1234, 0x0001 and 0xFFFF.
        QTest::newRow("live samples") << frame({0xFA, 0x12, 0x34, 0x00, 0x01, 0xFF, 0xFF})
                                      << QList<float>{float(0x1234), 1.0f, 65535.0f};
        // Two three-byte fields: all ones gives speed 200 and all zeros gives Iq -20, the ends of
        // the two scales.
        QTest::newRow("identification sample")
            << frame({0xFB, 0x1F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}) << QList<float>{200.0f, -20.0f};
    }
    void streams()
    {
        QFETCH(Bytes, bytes);
        QFETCH(QList<float>, values);
        const Reply r = decode(bytes);
        QList<float> got;
        // At most one branch matches. If the frame decodes to any other alternative, got stays
        // empty and the comparison fails.
        if (auto* t = std::get_if<Temperatures>(&r)) got = {t->celsius[0], t->celsius[1], t->celsius[2]};
        if (auto* s = std::get_if<LiveSamples>(&r)) got = {float(s->raw[0]), float(s->raw[1]), float(s->raw[2])};
        if (auto* i = std::get_if<IdentificationSample>(&r)) {
            QCOMPARE(i->phase, IdentificationSample::Sample);
            got = {i->speed, i->iq};
        }
        QCOMPARE(got, values);
    }

    void identificationPhases_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("phase");
        // Byte 1 picks the phase: 0x10 start and 0x11 end, while 0x1F in the streams rows is a
        // sample.
        QTest::newRow("start") << frame({0xFB, 0x10}) << int(IdentificationSample::Start);
        QTest::newRow("end") << frame({0xFB, 0x11}) << int(IdentificationSample::End);
    }
    void identificationPhases()
    {
        QFETCH(Bytes, bytes);
        QTEST(int(as<IdentificationSample>(bytes).phase), "phase");
    }

    // Fields of the hybrid page and the torque table are little-endian.
    void workflowReplies_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QList<double>>("fields");
        // The position is bytes 6 and 7, little-endian: 34 12 gives 0x1234.
        QTest::newRow("position") << frame({0x9C, 0, 0, 0, 0, 0, 0x34, 0x12}) << QList<double>{0x1234};
        // Torque is bytes 2-3 (01 00 gives 1), speed is bytes 4-5 (02 01 gives 0x102) and position
        // is bytes 6-7 (FF FF gives 0xFFFF, unsigned).
        QTest::newRow("hybrid feedback") << frame({0x33, 0, 0x01, 0x00, 0x02, 0x01, 0xFF, 0xFF})
                                         << QList<double>{1, 0x102, 0xFFFF};
        // FF in byte 1 means the write was accepted and 00 means it was refused.
        QTest::newRow("table written") << frame({0x58, 0xFF}) << QList<double>{1};
        QTest::newRow("table refused") << frame({0x58, 0x00}) << QList<double>{0};
        // Byte 2 is the row count (5) and byte 3 the index (2). Current 0F 00 = 15 becomes 1.5 and
        // torque E8 03 = 1000 becomes 100, both in tenths. Expected values go through float to
        // match the precision the fields hold.
        QTest::newRow("table row") << frame({0x60, 0x10, 5, 2, 0x0F, 0x00, 0xE8, 0x03})
                                   << QList<double>{5, 2, double(float(15 * 0.1)), 100};
        // Signed, as the table write sends them.
        QTest::newRow("table row, negative") << frame({0x60, 0x10, 5, 3, 0xF4, 0xFF, 0x00, 0x80})
                                             << QList<double>{5, 3, double(float(-12 * 0.1)), double(float(-32768 * 0.1))};
    }
    void workflowReplies()
    {
        QFETCH(Bytes, bytes);
        QFETCH(QList<double>, fields);
        const Reply r = decode(bytes);
        QList<double> got;
        if (auto* p = std::get_if<Position>(&r)) got = {double(p->position)};
        if (auto* h = std::get_if<HybridFeedback>(&r)) got = {double(h->torque), double(h->speed), double(h->position)};
        if (auto* w = std::get_if<TableWriteResult>(&r)) got = {w->ok ? 1.0 : 0.0};
        if (auto* t = std::get_if<TableRow>(&r)) got = {double(t->total), double(t->index), t->current, t->torque};
        QCOMPARE(got, fields);
    }

    void ignoredFrames_data()
    {
        QTest::addColumn<Bytes>("bytes");
        // Each of these rows must decode to std::monostate, meaning the frame is dropped.
        QTest::newRow("unknown command") << frame({0x12, 1, 2, 3});
        QTest::newRow("code beyond the set") << frame({0xF1, 0x4B, 0x02});
        // 0x1F lies below the highest code but is not accepted, so the accepted codes have gaps.
        QTest::newRow("code not in the set") << frame({0xF1, 0x1F, 0x02});
        QTest::newRow("acknowledgement without FF") << frame({0xF0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC});
        QTest::newRow("unknown acknowledgement") << frame({0xF0, 0xFF, 0x12});
        QTest::newRow("status kind 4") << frame({0xF2, 0xFF, 4});
        QTest::newRow("status without FF") << frame({0xF2, 0x00, 1});
        QTest::newRow("identification other") << frame({0xFB, 0x12});
        // Table rows need 0x10 in byte 1; 0x01 is neither a row nor any other table reply.
        QTest::newRow("table other") << frame({0x60, 0x01});
    }
    void ignoredFrames()
    {
        QFETCH(Bytes, bytes);
        QVERIFY(std::holds_alternative<std::monostate>(decode(bytes)));
    }

    // Only a frame's own bytes are read: past them the receive ring holds an older frame's,
    // here 0x77. A frame one byte short of what its layout reads matches nothing; the window
    // tests hand over frames of just the length their layout reads.
    void shortFrames_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("decoded");   // product type, or live samples carried; empty: nothing
        const auto row = [](const char* name, std::initializer_list<int> bytes, int length,
                            const QString& decoded = QString()) {
            // Filling with 0x77 stands for stale ring bytes, so any read past the given length
            // shows up in the decoded text or values.
            Bytes b(8, '\x77');
            int i = 0;
            for (int v : bytes) b[i++] = char(v);
            QTest::newRow(name) << b << length << decoded;
        };
        // A length of 0 matches nothing even though the buffer holds a valid table-write reply.
        row("empty frame", {0x58, 0xFF}, 0);
        row("value reply, short", {0xF1, 0x07, 0x12, 0, 0, 0xA0}, 6);
        row("one-byte value, short", {0xF1, 0x0B, 0x02}, 3);
        row("parameter reply without status", {0xF1, 0x07}, 2);
        row("motor mode, short", {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 6);
        // At length 7 the text stops at '1'. At length 8 the stale 0x77 byte is read as the fourth
        // character, 'w', because the length alone bounds the text.
        row("product type of three", {0xF0, 0xFF, 0x56, 0xA0, 'T', '7', '1'}, 7, "T71");
        row("product type of four", {0xF0, 0xFF, 0x56, 0xA0, 'T', '7', '1'}, 8, "T71w");
        row("status word, short", {0xF2, 0xFF, 1, 0, 0, 0}, 6);
        row("temperatures, short", {0xF5, 0, 0, 0, 0, 0}, 6);
        // Live samples are two bytes each after the command byte: length 2 carries none and
        // decodes to nothing, 3 carries one, and 6 carries two, with its last odd byte left out.
        row("live, no sample", {0xFA, 0x12}, 2);
        row("live, one sample", {0xFA, 0x12, 0x34}, 3, "1");
        row("live, two samples", {0xFA, 0x12, 0x34, 0, 0}, 6, "2");
        row("identification, no phase", {0xFB}, 1);
        row("identification sample, short", {0xFB, 0x1F, 0, 0, 0, 0, 0}, 7);
        row("position, short", {0x9C, 0, 0, 0, 0, 0, 0x34}, 7);
        row("hybrid feedback, short", {0x33, 0, 1, 0, 2, 0, 3}, 7);
        row("table written, short", {0x58}, 1);
        row("table row, short", {0x60, 0x10, 2, 0, 0x0A, 0, 0x05}, 7);
    }
    void shortFrames()
    {
        QFETCH(Bytes, bytes);
        QFETCH(int, length);
        QFETCH(QString, decoded);
        const Reply r = decodeReply(reinterpret_cast<const uint8_t*>(bytes.constData()), length);
        // An empty expected string means the frame must decode to nothing; any other means it must
        // decode to something.
        QCOMPARE(std::holds_alternative<std::monostate>(r), decoded.isEmpty());
        QString got;
        if (auto* a = std::get_if<Acknowledgement>(&r)) got = a->text;
        if (auto* s = std::get_if<LiveSamples>(&r)) {
            got = QString::number(s->count);
            // Sample slots beyond count stay zero and never take the stale 0x77 bytes.
            for (int k = s->count; k < 3; ++k) QCOMPARE(s->raw[k], uint16_t(0));
        }
        QCOMPARE(got, decoded);
    }

    void receivedLines()
    {
        const uint8_t d[8] = {0xF1, 0x07, 0x12, 0x00, 0x00, 0x20, 0x41, 0x00};
        // The time is shown with three decimals, then the bytes as lower-case hex separated by
        // spaces; a length of 2 prints only two bytes.
        QCOMPARE(receivedFrameLine(d, 8, 12.5f), QString("[Recv: 12.500] f1 07 12 00 00 20 41 00"));
        QCOMPARE(receivedFrameLine(d, 2, 0.0f), QString("[Recv: 0.000] f1 07"));
        // A length of 12 on an 8-byte buffer still prints eight bytes: one space after "Recv:",
        // one after "]" and seven between bytes make 9.
        QCOMPARE(receivedFrameLine(d, 12, 0.0f).count(' '), 9);
        const float v[3] = {1.0f, -2.345f, 100.0f};
        // Values are printed with two decimals, so -2.345f shows as -2.35.
        QCOMPARE(receivedValuesLine(3.25f, v, 3), QString("[Recv: 3.250] 1.00 -2.35 100.00"));
        // These four reply commands are logged for every frame received.
        QVERIFY(logsEveryFrame(0xF0) && logsEveryFrame(0xF1) && logsEveryFrame(0xF2) && logsEveryFrame(0x9C));
    }
};

QTEST_GUILESS_MAIN(ReplyValues)
#include "tst_replyvalues.moc"
