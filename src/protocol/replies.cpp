/*
 * Turns the drive's received CAN frames into typed Reply values and formats the log lines that
 * record them. decodeReply clamps the length to at most 8 bytes and switches on the first byte.
 * acknowledgement, parameterReply and identification each check the length and marker bytes they
 * need before reading, and a frame that fits no layout yields an empty Reply. Multi-byte fields go
 * through the byteorder helpers, and raw readings are scaled linearly into units. The log helpers
 * share one "[Recv: t]" stamp, so every received line starts the same way.
 */
#include "protocol/replies.h"

#include <algorithm>
#include <initializer_list>

namespace protocol {
namespace {

// Reads exactly want.size() bytes from d, so the caller must have checked that they exist; in
// acknowledgement, n >= 7 covers the five bytes from d + 2.
bool bytesEqual(const uint8_t* d, std::initializer_list<uint8_t> want)
{
    for (uint8_t b : want)
        if (*d++ != b) return false;
    return true;
}

// Value bytes a value reply carries: flags and small enumerations sit in byte 3 alone,
// the motion set-points answer with a status only.
int valueBytes(MotorConfig code)
{
    switch (code) {
    case MotorConfig::InvertMotorDir:
    case MotorConfig::SynchronizationEnable:
    case MotorConfig::ControlMode:
    case MotorConfig::CalibVaild: return 1;
    case MotorConfig::Torque:
    case MotorConfig::Velocity:
    case MotorConfig::Position: return 0;
    // Every code not listed above is taken to carry a full 4-byte value.
    default: return 4;
    }
}

Reply parameterReply(const uint8_t* d, int n)
{
    // Byte 1 holds the parameter code and byte 2 the status, so a shorter frame is no parameter
    // reply.
    if (n < 3) return {};
    const int code = d[1];
    // Codes above 0x4A or without parameterInfo are rejected, so r.code always names a known
    // parameter.
    if (code > 0x4A || !parameterInfo(code)) return {};
    ParameterReply r;
    r.code = code;
    // Only the low four bits of byte 2 are kept as the status.
    r.status = d[2] & 0x0F;
    // Only status 2 demands the value bytes: a status-2 reply for InvertMotorDir needs n >= 4, for
    // Torque n >= 3, and for any 4-byte code n >= 7.
    if (r.status == 2 && n < 3 + valueBytes(static_cast<MotorConfig>(code))) return {};
    if (n > 3) r.firstByte = d[3];
    // The 32-bit views are filled only when all four value bytes are present, and a one-byte reply
    // sets only firstByte; the same bytes are kept as signed, unsigned and float, so the caller
    // picks the type its parameter uses.
    if (n >= 7) {
        r.asInt = readInt32LE(d + 3);
        r.asUInt = readUInt32LE(d + 3);
        r.asFloat = readFloatLE(d + 3);
    }
    return r;
}

Reply acknowledgement(const uint8_t* d, int n)
{
    using A = Acknowledgement;
    if (n < 7 || d[1] != 0xFF) return {};
    const uint8_t* b = d + 2;   // bytes 2 to 6 select the acknowledgement
    const auto ack = [](A::Kind kind, QString text = QString()) { return A{kind, std::move(text)}; };
    if (bytesEqual(b, {0xFF, 0xFF, 0xFF, 0xFF, 0xFC})) return ack(A::MotorModeOn);
    if (bytesEqual(b, {0xFF, 0xFF, 0xFF, 0xFF, 0xFD})) return ack(A::MotorModeOff);
    if (bytesEqual(b, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE})) return ack(A::ZeroPointSet);
    if (bytesEqual(b, {0xFF, 0xF1, 0x55, 0xA0, 0x00}) || bytesEqual(b, {0xFF, 0xF1, 0x55, 0xA1, 0x00}))
        return ack(A::TransferEcho);
    if (bytesEqual(b, {0xFF, 0xF1, 0x56, 0xA0, 0x00})) return ack(A::FlowPause);
    if (bytesEqual(b, {0xFF, 0xF1, 0x56, 0xA1, 0x00})) return ack(A::FlowResume);
    if (bytesEqual(b, {0xFF, 0xF1, 0x55, 0xB0, 0x00})) return ack(A::BootloaderJump);
    // The version and product-type checks match on two bytes only, because bytes 4 to 6 are their
    // payload; the version is three decimal numbers taken from bytes 4, 5 and 6.
    if (b[0] == 0x57 && b[1] == 0xA0)
        return ack(A::FirmwareVersion, QStringLiteral("%1.%2.%3").arg(d[4]).arg(d[5]).arg(d[6]));
    if (b[0] == 0x56 && b[1] == 0xA0) {
        QString type;
        // Bytes 4 to 6 become three Latin-1 characters. A fourth comes from byte 7 only in an
        // 8-byte frame with a nonzero byte there, so a 7-byte frame or a zero pad gives three
        // characters.
        for (int i = 4; i <= 6; ++i) type += QChar::fromLatin1(static_cast<char>(d[i]));
        if (n == 8 && d[7] != 0) type += QChar::fromLatin1(static_cast<char>(d[7]));
        return ack(A::ProductType, type);
    }
    if (bytesEqual(b, {0x70, 0xA0, 0x00, 0x00, 0x00})) return ack(A::CalibrationFinished);
    // Both kinds share one layout: 0xA0 in byte 3 reports success, and any other value reports the
    // failed kind.
    if ((b[0] == 0x65 || b[0] == 0x66) && b[2] == 0 && b[3] == 0 && b[4] == 0) {
        const bool ok = b[1] == 0xA0;
        if (b[0] == 0x65) return ack(ok ? A::ConfigsSaved : A::ConfigsSaveFailed);
        return ack(ok ? A::ConfigsReset : A::ConfigsResetFailed);
    }
    if (bytesEqual(b, {0x80, 0xA0, 0x00, 0x00, 0x00})) return ack(A::TransferEnd);
    return {};
}

Reply identification(const uint8_t* d, int n)
{
    using I = IdentificationSample;
    if (n < 2) return {};
    switch (d[1]) {
    // Start and End carry no values, so they need only the two marker bytes.
    case 0x10: return I{I::Start, 0, 0};
    case 0x1F:
        if (n < 8) return {};
        // The two 24-bit fields scale linearly onto -200 to 200 and -20 to 20: raw 0 gives -200
        // and -20, and raw 16777215 gives 200 and 20.
        return I{I::Sample, float(readUInt24BE(d + 2)) * 400.0f / 16777215.0f - 200.0f,
                 float(readUInt24BE(d + 5)) * 40.0f / 16777215.0f - 20.0f};
    case 0x11: return I{I::End, 0, 0};
    default: return {};
    }
}

}   // namespace

Reply decodeReply(const uint8_t* d, int length)
{
    // Only the frame's own bytes are read: past them the receive ring holds an older
    // frame's. A frame missing a byte its layout reads matches no layout.
    const int n = std::clamp(length, 0, 8);
    if (n < 1) return {};
    switch (d[0]) {
    case 0xF0: return acknowledgement(d, n);
    case 0xF1: return parameterReply(d, n);
    case 0xF2:
        // The status word needs bytes 3 to 6 and accepts a selector in byte 2 only from 0 to 3.
        if (n < 7 || d[1] != 0xFF || d[2] > 3) return {};
        // The value is read signed and sign-extended into 64 bits, so bytes ff ff ff ff give -1,
        // stored as 0xFFFFFFFFFFFFFFFF.
        return StatusWord{d[2], static_cast<quint64>(static_cast<qint64>(readInt32LE(d + 3)))};
    case 0xF5: {
        if (n < 7) return {};
        Temperatures t;
        // Three big-endian 16-bit readings at bytes 1, 3 and 5 scale onto -45 to 175: raw 0 gives
        // -45, and raw 65535 gives 175.
        for (int k = 0; k < 3; ++k) t.celsius[k] = float(readUInt16BE(d + 1 + 2 * k)) * 220.0f / 65535.0f - 45.0f;
        return t;
    }
    case 0xFA: {
        LiveSamples s;
        // Takes as many whole big-endian pairs as the frame holds, up to three. n = 4 gives one
        // sample and n = 8 gives three; n below 3 gives none, and so an empty Reply.
        s.count = std::min(3, (n - 1) / 2);
        if (s.count == 0) return {};
        for (int k = 0; k < s.count; ++k) s.raw[k] = readUInt16BE(d + 1 + 2 * k);
        return s;
    }
    case 0xFB: return identification(d, n);
    case 0x9C:
        if (n < 8) return {};
        // Only bytes 6 and 7 carry the position, yet all 8 bytes are required.
        return Position{readUInt16LE(d + 6)};
    case 0x33:
        if (n < 8) return {};
        return HybridFeedback{readUInt16LE(d + 2), readUInt16LE(d + 4), readUInt16LE(d + 6)};
    case 0x58:
        if (n < 2) return {};
        return TableWriteResult{d[1] == 0xFF};
    case 0x60:
        // The row needs all 8 bytes and 0x10 in byte 1. Its two values are signed tenths, so bytes
        // f6 ff read -10 and give -1.0.
        if (n < 8 || d[1] != 0x10) return {};
        // Signed, as the table write sends them: negative points read back as written.
        return TableRow{d[2], d[3], float(readInt16LE(d + 4) * 0.1), float(readInt16LE(d + 6) * 0.1)};
    default: return {};
    }
}

bool logsEveryFrame(uint8_t command)
{
    // True only for these five command bytes; every other kind, the 0xFA stream included, gives
    // false.
    return command == 0xF0 || command == 0xF1 || command == 0xF2 || command == 0x9C || command == 0x33;
}

QString receivedStamp(float timestep)
{
    // A timestep of 2.5 gives "[Recv: 2.500]"; the three fixed decimals keep every stamp in one
    // form.
    return QStringLiteral("[Recv: ") + QString::number(timestep, 'f', 3) + QLatin1Char(']');
}

QString receivedFrameLine(const uint8_t* bytes, int length, float timestep)
{
    // The length is clamped to 0..8 as in decodeReply, so the line shows the bytes the decoder
    // read.
    return receivedStamp(timestep) + hexBytes(bytes, std::clamp(length, 0, 8));
}

QString receivedValuesLine(float timestep, const float* values, int count)
{
    QString line = receivedStamp(timestep);
    // Each value follows a space and has two decimals; count 0 leaves the stamp alone.
    for (int k = 0; k < count; ++k) line += QLatin1Char(' ') + QString::number(values[k], 'f', 2);
    return line;
}

}   // namespace protocol
