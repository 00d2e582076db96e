/*
 * Simulates a motor drive that exchanges eight-byte frames with a host tool. receive() drops
 * frames not sent to the configured node id. It then dispatches on the first data byte to
 * parameter access, firmware chunks, torque-table transfer or fixed commands, and frames none of
 * those take fall to hybrid control once that is enabled. Work that unfolds over time is kept in
 * member state and emitted by advance(nowUs), which the caller must call repeatedly with a rising
 * microsecond clock. This covers firmware busy, ready and acknowledge replies, calibration
 * results, temperature and live-display streams, and the identification sweep. Settings come in
 * through DriveConfig, filled from key/value text by applySetting or from the environment by
 * configFromEnvironment.
 */
#include "simdrive.h"

#include "crc32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

using VT = SimDrive::ValueType;

// Every parameter the drive keeps: code, type, read, write, default, min, max. The defaults
// lie within the ranges, decimals and choices the tool's boxes get at start-up, so a read
// shows them unchanged; NodeID alone stays 0, the identifier the drive answers on.
const std::vector<SimDrive::ParamSpec> kParams = {
    {1, VT::Int, true, true, 0, 0, 1},                      // InvertMotorDir
    {2, VT::Float, true, true, 0.0012, 0, 100},             // Inertia
    {3, VT::Float, true, true, 0.095, 0, 100},              // TorqueCostant
    {4, VT::Int, true, true, 14, 1, 100},                   // MotorPolePairs
    {5, VT::Float, true, true, 0.42, 0, 100},               // MotorPhaseResistance
    {6, VT::Float, true, true, 0.00031, 0, 10},             // MotorPhaseInductance
    {7, VT::Float, true, true, 21, 0, 200},                 // CurrentLimit
    {8, VT::Float, true, true, 50, 0, 2000},                // VelocityLimit
    {9, VT::Float, true, true, 5, 0, 100},                  // CalibCurrent
    {10, VT::Float, true, true, 2, 0, 100},                 // CalibVoltage
    {11, VT::Int, true, true, 0, 0, 5},                     // ControlMode
    {12, VT::Float, true, true, 20, 0, 10000},              // PosGain
    {13, VT::Float, true, true, 0.16, 0, 10000},            // VelGain
    {14, VT::Float, true, true, 0.32, 0, 10000},            // VelIntegratorGain
    {15, VT::Float, true, true, 1000, 0, 100000},           // CurrentControlBandwidth
    {16, VT::Int, true, true, 0, 0, 1},                     // SynchronizationEnable
    {17, VT::Float, true, true, 1, 0, 10000},               // VelocityWindow
    {18, VT::Float, true, true, 0.1, 0, 10000},             // PositionWindow
    {19, VT::Float, true, true, 1, 0, 10000},               // TorqueRampRate
    {20, VT::Float, true, true, 10, 0, 10000},              // VelocityRampGate
    {21, VT::Float, true, true, 100, 0, 10000},             // PositionFilterBandwidth
    {22, VT::Float, true, true, 10, 0, 10000},              // ProfileVelocity
    {23, VT::Float, true, true, 20, 0, 10000},              // profileAccel
    {24, VT::Float, true, true, 20, 0, 10000},              // ProfileDecel
    {25, VT::Float, true, true, 18, 0, 100},                // ProtectUnderVoltage
    {26, VT::Float, true, true, 56, 0, 100},                // ProtectOverVoltage
    {27, VT::Float, true, true, 60, 0, 500},                // ProtectOverCurrent
    {28, VT::Float, true, true, 30, 0, 500},                // ProtectIBusMax
    {29, VT::Float, true, true, 1, 0, 100},                 // ProtectILeakMax
    {30, VT::Int, true, true, 0, 0, 10000},                 // NodeID
    {32, VT::Int, true, true, 0, 0, 60000},                 // HeartbeatConsumer_ms
    {33, VT::Int, true, true, 0, 0, 60000},                 // HeartbeatProducer_ms
    {34, VT::Int, true, false, 1, 0, 1},                    // CalibVaild
    {35, VT::Int, true, false, 1, -1, 1},                   // EncoderDir
    {36, VT::UInt, true, false, 123456, 0, 4294967295.0},   // EncoderOffset
    {37, VT::Float, true, true, 10, 0, 1000},               // ReductionRatio
    {38, VT::Float, true, true, 85, -40, 200},              // McuMaxTemperature
    {40, VT::Float, true, true, 100, -40, 200},             // MosMaxTemperature
    {42, VT::Float, true, true, 120, -40, 200},             // MotorMaxTemperature
    {48, VT::Float, false, true, 0, -1000, 1000},           // Torque
    {49, VT::Float, false, true, 0, -10000, 10000},         // Velocity
    {50, VT::Float, false, true, 0, -100000, 100000},       // Position
    {52, VT::Float, true, true, 10, 0, 1000},               // Protect_stuck_iq
    {53, VT::Float, true, true, 0.5, 0, 1000},              // Protect_stuck_velocity
    {54, VT::Int, true, true, 1000, 0, 100000},             // Protect_stuck_time
    {55, VT::Float, true, true, 12, 0, 100000},             // Current_cutoff
    {56, VT::Float, true, true, 1, 0, 1000},                // Torque_scale
    {57, VT::Float, true, true, 1, 0, 1000},                // Current_scale
    {58, VT::Float, true, true, 0.0001, 0, 1000},           // J_motor
    {59, VT::Float, true, true, 0.001, 0, 1000},            // B_motor
    {60, VT::Float, true, true, 0.01, 0, 1000},             // Fric_motor
    {70, VT::Int, true, true, 1, 0, 2147483647.0},          // ProductBatch
    {71, VT::Int, true, true, 1, 0, 2147483647.0},          // VendorType
    {72, VT::Int, true, true, 1, 0, 2147483647.0},          // MotorNumber
    {73, VT::Int, true, true, 10, 0, 2147483647.0},         // HardwareVersion
    {74, VT::Int, true, true, 1, 0, 2147483647.0},          // MotorConfig::MotorType
};

// Codes whose value travels in byte 3 alone.
bool singleByteCode(int code) { return code == 1 || code == 11 || code == 16; }

// Writes the low byte first, so 0x12345678 becomes 78 56 34 12.
void putLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Inverse of putLE32: the bytes 78 56 34 12 read back as 0x12345678.
uint32_t getLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Compares the leading data bytes with the list, one position per entry; a negative entry matches
// any byte, so {0xF1, 0xFF, 0xFF, 0xFF, -1, 0xA0} accepts any byte 4. It does not look at f.len,
// and entries past the list's end are not checked.
bool matches(const Frame& f, std::initializer_list<int> bytes)
{
    int i = 0;
    for (int b : bytes) {
        if (b >= 0 && f.data[i] != uint8_t(b)) return false;
        ++i;
    }
    return true;
}

// Base 0 lets strtoul take decimal, 0x-prefixed hex or 0-prefixed octal text. Empty text is
// refused before strtoul runs, so an empty value never parses as 0.
bool parseUnsigned(const std::string& text, uint32_t* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // A non-NUL end rejects trailing text such as "12ms", and the upper bound refuses anything
    // wider than 32 bits. strtoul also accepts a leading minus sign, which is why some callers
    // test for '-' themselves.
    if (*end != '\0' || v > 0xFFFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

}   // namespace

// Helpers of the streams and workflows.
namespace {

constexpr double kPi = 3.14159265358979323846;

// Every frame the drive sends is built from this, addressed to the given id and always eight bytes
// long.
Frame blank(uint32_t id)
{
    Frame f;
    f.id = id;
    f.len = 8;
    return f;
}

void putLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The streamed samples are big-endian, unlike the little-endian parameter and reply words.
void putBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Writes the low 24 bits high byte first. The identification samples use it for their two 24-bit
// values.
void putBE24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

// Maps v in [lo, hi] onto 0..full, the inverse of the tool's raw * (hi - lo) / full + lo.
uint32_t scaleToRaw(double v, double lo, double hi, uint32_t full)
{
    // Example: v = 0 on a -60..60 channel with full 0xFFFF gives 0.5 * 65535 = 32767.5, which
    // rounds to 32768.
    const double r = std::round((v - lo) / (hi - lo) * full);
    // Written as !(r > 0) so that negative results, zero and NaN all map to 0. Values above hi
    // clamp to full on the next line.
    if (!(r > 0)) return 0;
    if (r >= full) return full;
    return uint32_t(r);
}

// The live channels in mask-bit order with the ranges the tool unscales them with.
struct ChannelRange {
    double lo, hi;
};
// The index is the bit number in the display start mask, so reordering rows changes which channel
// a mask bit selects.
constexpr ChannelRange kChannels[] = {
    {-60, 60},   {-60, 60},     {-60, 60}, {-60, 60}, {-60, 60},   // a, b, c, q, d currents
    {-625, 625}, {-12.5, 12.5}, {0, 6.28},                         // motor, axle, electrical angle
    {-30, 30},   {-30, 30},     {0, 60},                           // motor, axle speed, bus voltage
};
// Eleven channels, which limits the mask bits the display start can use to 0..10.
constexpr int kChannelCount = int(sizeof(kChannels) / sizeof(kChannels[0]));

// A drive turning slowly under load: three-phase currents, angles that ramp and wrap,
// speeds and bus voltage with a little ripple. t in seconds since the display started.
double channelValue(int bit, double t)
{
    // w is one full turn, so w * 5 * t is a 5 Hz wave. The three phase currents are offset by a
    // third of a turn each.
    const double w = 2 * kPi;
    switch (bit) {
    case 0: return 20 * std::sin(w * 5 * t);
    case 1: return 20 * std::sin(w * 5 * t - w / 3);
    case 2: return 20 * std::sin(w * 5 * t + w / 3);
    case 3: return 10 + 3 * std::sin(w * 1 * t);
    case 4: return 2 * std::sin(w * 3 * t);
    // Ramps up 125 units per second from -625 and wraps after 10 s. The axle angle below likewise
    // wraps every 10 s, at 2.5 units per second.
    case 5: return -625 + std::fmod(125 * t, 1250);
    case 6: return -12.5 + std::fmod(2.5 * t, 25);
    // Five electrical turns per second, each rising from 0 to 6.28.
    case 7: return 6.28 * (5 * t - std::floor(5 * t));
    case 8: return 20 * std::sin(w * 0.2 * t);
    case 9: return 2 * std::sin(w * 0.2 * t);
    // A 48 V bus with 0.5 V of 2 Hz ripple.
    case 10: return 48 + 0.5 * std::sin(w * 2 * t);
    default: return 0;
    }
}

// Temperatures approach their working values with a ten-minute time constant.
double temperature(int which, double t)
{
    static const double start[3] = {32, 30, 28};   // MCU, MOS, motor
    static const double end[3] = {52, 58, 66};
    // Example: at t = 600 s the MCU reads 52 - 20 * e^-1, about 44.6. which must be 0, 1 or 2,
    // because the arrays have three entries.
    return end[which] - (end[which] - start[which]) * std::exp(-t / 600.0);
}

// What calibration measures on the simulated motor.
constexpr float kMeasuredResistance = 0.4312f;
// These measured values differ from the kParams defaults of codes 5 and 6, so a read after
// calibration shows what the calibration stored.
constexpr float kMeasuredInductance = 0.0003057f;
constexpr int32_t kMeasuredPolePairs = 14;
constexpr int32_t kMeasuredEncoderDir = 1;
constexpr uint32_t kMeasuredEncoderOffset = 125873;

// Only the exact texts "0" and "1" are accepted. On refusal *out is left untouched.
bool parseBool(const std::string& value, bool* out)
{
    if (value != "0" && value != "1") return false;
    *out = value == "1";
    return true;
}

// The range test is written negated so that a NaN fails it too. Text such as "inf" parses but then
// fails any finite range.
bool parseDouble(const std::string& value, double lo, double hi, double* out)
{
    if (value.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (*end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// A version text "a.b.c": three runs of decimal digits, each at most 255 (leading zeros
// allowed), nothing else.
bool parseVersion(const std::string& text, uint8_t out[3])
{
    // Traces: "1.02.3" gives {1, 2, 3}; "1..2" fails at the second dot because no digits came
    // before it; "1.2" and "1.2.3." both fail.
    unsigned parts[3] = {0, 0, 0};
    int part = 0;
    size_t digits = 0;
    for (char ch : text) {
        if (ch == '.') {
            // A dot needs at least one digit before it, and a third dot would push part past 2.
            if (digits == 0 || ++part > 2) return false;
            digits = 0;
        } else if (ch >= '0' && ch <= '9') {
            parts[part] = parts[part] * 10 + unsigned(ch - '0');
            // The bound is checked after each digit, so long runs such as "99999" are refused
            // before they can grow.
            if (parts[part] > 255) return false;
            ++digits;
        } else {
            return false;
        }
    }
    // Requires exactly two dots and digits after the last one. out is written only on success, so
    // a refused text leaves the old version in place.
    if (part != 2 || digits == 0) return false;
    for (int i = 0; i < 3; ++i) out[i] = uint8_t(parts[i]);
    return true;
}

// Reads four little-endian bytes starting at at. The caller must make sure at + 3 lies inside
// bytes.
uint32_t le32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// What the boot loader checks before it installs an image: the magic, the header's own CRC,
// the package size against the bytes after the header, and the body's CRC. The header's
// words are little-endian, as the format's packer writes them.
bool imageInstallable(const std::vector<uint8_t>& img)
{
    static const uint8_t magic[4] = {'R', 'B', 'L', 0};
    // The size test comes first, so the header fields read below always lie inside img.
    if (img.size() < SimDrive::kFwHeaderSize || std::memcmp(img.data(), magic, 4) != 0) return false;
    // The header CRC covers every header byte before the CRC field itself.
    if (crc32(img.data(), SimDrive::kFwHeaderCrcAt) != le32At(img, SimDrive::kFwHeaderCrcAt)) return false;
    const size_t bodySize = img.size() - SimDrive::kFwHeaderSize;
    // The package size must equal the bytes after the header exactly, so an image with extra or
    // missing trailing bytes is refused.
    if (le32At(img, SimDrive::kFwPackageSizeAt) != bodySize) return false;
    return crc32(img.data() + SimDrive::kFwHeaderSize, bodySize) == le32At(img, SimDrive::kFwBodyCrcAt);
}

}   // namespace

// Returns false for an unknown key or an unacceptable value. On false every branch leaves cfg as
// it was.
bool applySetting(DriveConfig& cfg, const std::string& key, const std::string& value)
{
    if (key == "node_id") {
        uint32_t id;
        if (!parseUnsigned(value, &id)) return false;
        cfg.nodeId = id;
        return true;
    }
    if (key == "product_type") {
        // The product-type reply carries at most four characters, so texts outside three to four
        // characters are refused.
        if (value.size() < 3 || value.size() > 4) return false;
        cfg.productType = value;
        return true;
    }
    if (key == "fw_version") return parseVersion(value, cfg.fwVersion);
    if (key == "attached") return parseBool(value, &cfg.attached);
    if (key == "stream_rate_hz") {
        double hz;
        // A zero rate is refused because advanceDisplay divides by it when it computes sample
        // times.
        if (!parseDouble(value, 0, 100000.0, &hz) || hz <= 0) return false;
        cfg.streamRateHz = hz;
        return true;
    }
    if (key == "fw_ready_delay_ms" || key == "fw_busy_delay_ms" || key == "fw_jump_delay_ms" || key == "calib_ms" ||
        key == "position") {
        uint32_t v;
        // position is stored in 16 bits. The delay keys share a ten-minute ceiling of 600000 ms.
        const uint32_t limit = key == "position" ? 65535u : 600000u;
        // The '-' test refuses text such as "-0", which strtoul would otherwise accept as 0.
        // value[0] is reached only after parseUnsigned succeeded, so value is not empty.
        if (!parseUnsigned(value, &v) || v > limit || value[0] == '-') return false;
        if (key == "fw_ready_delay_ms")
            cfg.fwReadyDelayMs = v;
        else if (key == "fw_busy_delay_ms")
            cfg.fwBusyDelayMs = v;
        else if (key == "fw_jump_delay_ms")
            cfg.fwJumpDelayMs = v;
        else if (key == "calib_ms")
            cfg.calibMs = v;
        else
            cfg.position = uint16_t(v);
        return true;
    }
    if (key == "fw_ready_reply") return parseBool(value, &cfg.fwReadyReply);
    if (key == "fw_end_ack") return parseBool(value, &cfg.fwEndAck);
    if (key == "fw_jump_ack") return parseBool(value, &cfg.fwJumpAck);
    if (key == "table_write_result") return parseBool(value, &cfg.tableWriteResult);
    if (key == "identify_s") {
        double s;
        // Must be positive and at most 120 s. It becomes the sample count of an identification
        // run.
        if (!parseDouble(value, 0, 120.0, &s) || s <= 0) return false;
        cfg.identifySeconds = s;
        return true;
    }
    return false;
}

// Starts from DriveConfig's defaults. Variables that are absent, or whose values applySetting
// refuses, leave the matching field at its default without any report.
DriveConfig configFromEnvironment()
{
    DriveConfig cfg;
    const std::pair<const char*, const char*> vars[] = {
        {"QUINTREL_SIM_NODE_ID", "node_id"},
        {"QUINTREL_SIM_PRODUCT_TYPE", "product_type"},
        {"QUINTREL_SIM_FW_VERSION", "fw_version"},
        {"QUINTREL_SIM_STREAM_HZ", "stream_rate_hz"},
        {"QUINTREL_SIM_FW_BUSY_DELAY_MS", "fw_busy_delay_ms"},
        {"QUINTREL_SIM_FW_READY_DELAY_MS", "fw_ready_delay_ms"},
        {"QUINTREL_SIM_FW_READY_REPLY", "fw_ready_reply"},
        {"QUINTREL_SIM_FW_END_ACK", "fw_end_ack"},
        {"QUINTREL_SIM_FW_JUMP_ACK", "fw_jump_ack"},
        {"QUINTREL_SIM_FW_JUMP_DELAY_MS", "fw_jump_delay_ms"},
        {"QUINTREL_SIM_CALIB_MS", "calib_ms"},
        {"QUINTREL_SIM_IDENTIFY_S", "identify_s"},
        {"QUINTREL_SIM_TABLE_WRITE_RESULT", "table_write_result"},
        {"QUINTREL_SIM_POSITION", "position"},
    };
    for (const auto& [env, key] : vars) {
        if (const char* v = std::getenv(env)) applySetting(cfg, key, v);
    }
    // Applied last: the value "1" detaches the drive, and any other value marks it attached.
    if (const char* v = std::getenv("QUINTREL_SIM_NO_DRIVE")) cfg.attached = std::string(v) != "1";
    return cfg;
}

// Starts with the built-in torque table and every parameter at its kParams default, in the idle
// state.
SimDrive::SimDrive(const DriveConfig& config) : cfg_(config), table_(defaultTorqueTable()) { resetParameters(); }

// Only a detached configuration clears the running activities. Parameter values, the torque table,
// the status words and motor mode carry over either way.
void SimDrive::configure(const DriveConfig& config)
{
    cfg_ = config;
    // A drive taken off the bus forgets what it was doing.
    if (!cfg_.attached) stopActivity();
}

void SimDrive::stopActivity()
{
    // Each activity returns to its default-constructed state, except temperature, which is only
    // switched off below.
    display_ = Display();
    // The temperature epoch is kept, so a later start continues along the same warming curve
    // instead of starting cold again.
    temp_.on = false;
    fw_ = Firmware();
    calib_ = Calibration();
    ident_ = Identification();
    tableWrite_ = TableWrite();
    hybridOn_ = false;
}

const std::vector<SimDrive::ParamSpec>& SimDrive::parameterTable() { return kParams; }

// Linear search over kParams. Codes absent from the list, such as 31 or 44, give nullptr.
const SimDrive::ParamSpec* SimDrive::spec(int code)
{
    for (const auto& p : kParams)
        if (p.code == code) return &p;
    return nullptr;
}

// Rows are (current, torque) in tenths. For i = 5, torque = 0.95 * 5 * 0.9 = 4.275, giving the row
// (50, 42). int() truncates, so i = 10 gives (100, 76).
std::vector<std::pair<uint16_t, uint16_t>> SimDrive::defaultTorqueTable()
{
    // 1 to 10 A with the torque constant falling off a little as the iron saturates.
    std::vector<std::pair<uint16_t, uint16_t>> rows;
    for (int i = 1; i <= 10; ++i) {
        const double torque = 0.95 * i * (1.0 - 0.02 * i);
        rows.emplace_back(uint16_t(i * 10), uint16_t(int(torque * 10)));
    }
    return rows;
}

void SimDrive::resetParameters()
{
    values_.clear();
    // Every code in kParams gets its default. values_ is cleared first, so it holds exactly the
    // listed codes.
    for (const auto& p : kParams) values_[p.code] = p.defaultValue;
    // Only the state word is reset. The error, driver-error and warning words, motor mode and the
    // torque table stay as they were.
    words_[1] = 2;   // idle: bit 1 of the state word
}

// Returns false for codes outside kParams. These are the same codes handleParameter refuses to
// read.
bool SimDrive::parameter(int code, double* value) const
{
    auto it = values_.find(code);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
}

void SimDrive::setStatusWords(uint32_t errorWord, uint32_t stateWord, uint32_t drvErrorWord, uint32_t warningWord)
{
    words_[0] = errorWord;
    words_[1] = stateWord;
    words_[2] = drvErrorWord;
    words_[3] = warningWord;
}

// True while advance() may still emit frames. While the drive is busy, this counts only when a
// ready reply will be sent.
bool SimDrive::streaming() const
{
    if (!cfg_.attached) return false;
    return display_.on || temp_.on || ident_.on || calib_.on || (fw_.busy && cfg_.fwReadyReply) || fw_.busyReplyPending ||
           fw_.endAckPending || fw_.jumpAckPending;
}

// Replies go out on the drive's own node id.
Frame SimDrive::reply() const { return blank(cfg_.nodeId); }

void SimDrive::receive(const Frame& in, uint64_t nowUs, std::vector<Frame>& out)
{
    // A detached drive, another node's id or an empty frame produces no reply and changes nothing.
    if (!cfg_.attached || in.id != cfg_.nodeId || in.len == 0) return;
    bool handled;
    // A 0xF1 frame with 0xFF in byte 1 is a command such as calibration or save, so it goes to
    // handleCommand instead of parameter access.
    if (in.data[0] == 0xF1 && in.data[1] != 0xFF)
        handled = handleParameter(in, nowUs, out);
    else if (in.data[0] == 0xFA)
        handled = handleFirmwareChunk(in, nowUs, out);
    else if (in.data[0] == 0x60)
        handled = handleTable(in, out);
    else
        handled = handleCommand(in, nowUs, out);
    // Hybrid frames have no command byte: once enabled, whatever is no command is one.
    if (!handled && hybridOn_ && in.len == 8) handleHybrid(in, out);
}

// The low nibble of byte 2 selects 1 for a write or 2 for a read, and the high nibble is 0x1 for a
// float value. Reply status nibbles are 2 for a read, 3 for an accepted write and 4 for a refusal.
// Other operations return false so the frame can still reach hybrid handling.
bool SimDrive::handleParameter(const Frame& in, uint64_t nowUs, std::vector<Frame>& out)
{
    const int code = in.data[1];
    const int op = in.data[2] & 0x0F;
    if (op != 1 && op != 2) return false;
    const ParamSpec* p = spec(code);
    Frame r = reply();
    r.data[0] = 0xF1;
    r.data[1] = uint8_t(code);
    // The reply's type nibble follows the parameter's declared type. Unknown codes get 0.
    const uint8_t typeNibble = (p && p->type == ValueType::Float) ? 0x10 : 0x00;

    // Floats travel as their IEEE bits in little-endian order. Single-byte codes fill only byte 3,
    // unsigned values are written as they are, and signed ones as two's complement.
    auto encode = [&](double v) {
        if (p && p->type == ValueType::Float) {
            float f = float(v);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            putLE32(r.data + 3, bits);
        } else if (singleByteCode(code)) {
            r.data[3] = uint8_t(int32_t(v));
        } else if (p && p->type == ValueType::UInt) {
            putLE32(r.data + 3, uint32_t(v));
        } else {
            putLE32(r.data + 3, uint32_t(int32_t(v)));
        }
    };

    if (op == 2) {
        // Unknown codes and codes that cannot be read are refused, for example the set-points 48
        // to 50.
        if (!p || !p->readable) {
            r.data[2] = typeNibble | 0x04;
        } else {
            r.data[2] = typeNibble | 0x02;
            // p is known here, so the code is already a key in values_ and indexing adds no entry.
            encode(values_[code]);
        }
        out.push_back(r);
        return true;
    }

    double v = 0;
    bool typeOk = p && p->writable;
    if (typeOk) {
        const bool floatWrite = (in.data[2] & 0xF0) == 0x10;
        // The float nibble must match the parameter's type. For example, a float write to the
        // integer code 4 is refused.
        if ((p->type == ValueType::Float) != floatWrite) {
            typeOk = false;
        } else if (p->type == ValueType::Float) {
            uint32_t bits = getLE32(in.data + 3);
            float f;
            std::memcpy(&f, &bits, 4);
            v = f;
            // NaN and infinities are refused even when the parameter's range would seem to allow
            // them.
            typeOk = std::isfinite(f);
        } else if (singleByteCode(code)) {
            // Single-byte codes read byte 3 as 0..255, and the range check below narrows that. For
            // example, 6 for code 11 exceeds its maximum of 5 and is refused.
            v = in.data[3];
        } else {
            v = int32_t(getLE32(in.data + 3));
        }
    }
    if (typeOk && v >= p->minValue && v <= p->maxValue) {
        values_[code] = v;
        r.data[2] = typeNibble | 0x03;
        encode(v);
    } else {
        r.data[2] = typeNibble | 0x04;   // refused
        // A refused write echoes the requested value bytes unchanged, not the stored value.
        std::memcpy(r.data + 3, in.data + 3, 4);
        out.push_back(r);
        return true;
    }
    out.push_back(r);

    // A torque set-point in sine-curve mode with the motor on starts identification.
    if (code == 48 && v != 0 && motorMode_ && values_[11] == 2 && !ident_.on) {
        ident_ = Identification();
        ident_.on = true;
        ident_.startUs = nowUs;
        ident_.total = uint64_t(std::llround(cfg_.identifySeconds * kIdentifyRateHz));
        // The amplitude is eight times the set-point, held between 0.5 and 18. A set-point of 0.5
        // gives 4, 3 gives 18, and 0.01 gives 0.5.
        ident_.amplitude = std::min(18.0, std::max(0.5, 8.0 * std::fabs(v)));
    }
    return true;
}

// Command replies start with F0 FF. Unrecognised patterns return false so that hybrid handling may
// still take the frame.
bool SimDrive::handleCommand(const Frame& in, uint64_t nowUs, std::vector<Frame>& out)
{
    Frame r = reply();
    r.data[0] = 0xF0;
    r.data[1] = 0xFF;

    // Enter / exit motor mode, set zero point: FF x7 + FC/FD/FE.
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) &&
        (in.data[7] == 0xFC || in.data[7] == 0xFD || in.data[7] == 0xFE)) {
        // 0xFC enters motor mode and 0xFD leaves it. 0xFE changes no state here but is echoed in
        // the same way.
        if (in.data[7] == 0xFC) {
            motorMode_ = true;
            words_[1] = 4;   // motor mode: bit 2
        } else if (in.data[7] == 0xFD) {
            motorMode_ = false;
            words_[1] = 2;
            // The motor stops: an identification run breaks off without its end frame.
            ident_ = Identification();
            hybridOn_ = false;
        }
        // The reply carries four 0xFF bytes and then the command byte it answers.
        std::memset(r.data + 2, 0xFF, 4);
        r.data[6] = in.data[7];
        out.push_back(r);
        return true;
    }
    // Checked before the hybrid enable pattern, but the two cannot overlap because they differ in
    // bytes 6 and 7.
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C})) {   // hybrid position query
        Frame p = reply();
        p.data[0] = 0x9C;
        // The reply holds the position as a little-endian 16-bit value in bytes 6 and 7.
        putLE16(p.data + 6, cfg_.position);
        out.push_back(p);
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFC})) {   // hybrid enable
        // Enabling hybrid mode sends no reply. Only leaving motor mode or stopActivity switches it
        // off again.
        hybridOn_ = true;
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0x57, 0xA0})) {   // firmware version
        r.data[2] = 0x57;
        r.data[3] = 0xA0;
        std::memcpy(r.data + 4, cfg_.fwVersion, 3);
        out.push_back(r);
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0x56, 0xA0})) {   // product type
        r.data[2] = 0x56;
        r.data[3] = 0xA0;
        // A three-character type leaves the last byte as reply() made it.
        for (size_t i = 0; i < 4 && i < cfg_.productType.size(); ++i) r.data[4 + i] = uint8_t(cfg_.productType[i]);
        out.push_back(r);
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0xA0})) {   // live display start
        // The channel mask is bytes 6 and 7, little-endian. Only the first three set bits in bit
        // order are used. For example, mask 0x0418 selects bits 3, 4 and 10: the q and d currents
        // and the bus voltage.
        const uint32_t mask = uint32_t(in.data[6]) | uint32_t(in.data[7]) << 8;
        display_ = Display();
        for (int bit = 0; bit < kChannelCount && display_.count < 3; ++bit)
            if (mask & (1u << bit)) display_.channels[display_.count++] = bit;
        // A mask with no bit below 11 leaves the display off. Every start resets the sample count
        // and the clock.
        display_.on = display_.count > 0;
        display_.startUs = nowUs;
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0xA1})) {   // live display stop
        display_ = Display();
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xFF, 0x5E}) && (in.data[5] == 0xA0 || in.data[5] == 0xA1)) {
        // A start while the stream is already on changes nothing, so its schedule keeps going.
        if (in.data[5] == 0xA0 && !temp_.on) {
            temp_.on = true;
            if (!temp_.epochSet) {
                temp_.epochSet = true;
                temp_.epochUs = nowUs;
            }
            // The first temperature frame is due on the next advance() call.
            temp_.nextUs = nowUs;
        } else if (in.data[5] == 0xA1) {
            temp_.on = false;
        }
        return true;
    }
    if (matches(in, {0xFF, 0xFF, 0xFF, 0xF1, 0x55}) &&
        (in.data[5] == 0xA0 || in.data[5] == 0xA1 || in.data[5] == 0xB0)) {
        if (in.data[5] == 0xB0) {   // boot-loader jump: only these models have one
            // The jump is acknowledged only for the two listed product types and only when
            // fwJumpAck is set. Otherwise the command is consumed silently.
            if ((cfg_.productType == "T71" || cfg_.productType == "T73") && cfg_.fwJumpAck) {
                fw_.jumpAckPending = true;
                fw_.jumpAckAtUs = nowUs + uint64_t(cfg_.fwJumpDelayMs) * 1000;
                // With no delay configured, the acknowledgement goes out inside this same call.
                if (cfg_.fwJumpDelayMs == 0) sendJumpAck(out);
            }
            return true;
        }
        // Transfer start and end are echoed.
        r.data[2] = 0xFF;
        r.data[3] = 0xF1;
        r.data[4] = 0x55;
        r.data[5] = in.data[5];
        out.push_back(r);
        // The echo is queued before the state changes. A0 discards any earlier image and starts a
        // new one, and A1 hands the collected image to finishFirmware.
        if (in.data[5] == 0xA0) {
            fw_ = Firmware();
            fw_.active = true;
        } else {
            finishFirmware(nowUs);
        }
        return true;
    }
    if (matches(in, {0xF2, 0xFF, 0xFF, 0xFF, 0x55, 0xA0})) {   // status words
        // Four frames go out, one each for the error, state, driver-error and warning words in
        // that order, with the kind number in byte 2.
        for (int kind = 0; kind < 4; ++kind) {
            Frame w = reply();
            w.data[0] = 0xF2;
            w.data[1] = 0xFF;
            w.data[2] = uint8_t(kind);
            putLE32(w.data + 3, words_[kind]);
            out.push_back(w);
        }
        return true;
    }
    if (matches(in, {0xF2, 0xFF, 0xFF, 0xFF, 0x55, 0xA1})) {   // clear state
        // The state word survives, so the drive stays idle or in motor mode.
        words_[0] = words_[2] = words_[3] = 0;
        return true;
    }
    if (matches(in, {0xF1, 0xFF, 0xFF, 0xFF, 0x70}) && (in.data[5] == 0xA0 || in.data[5] == 0xA1)) {
        if (in.data[5] == 0xA0) {   // calibration start; a second start restarts the clock
            calib_.on = true;
            // A second start moves the deadline to calibMs after this frame.
            calib_.doneUs = nowUs + uint64_t(cfg_.calibMs) * 1000;
        } else {
            calib_ = Calibration();
        }
        return true;
    }
    if (matches(in, {0xF1, 0xFF, 0xFF, 0xFF, -1, 0xA0}) && (in.data[4] == 0x65 || in.data[4] == 0x66)) {
        // 0x65 changes no state here. 0x66 restores the parameter defaults and the idle state word
        // but keeps the torque table. Both are answered.
        if (in.data[4] == 0x66) resetParameters();
        r.data[2] = in.data[4];   // saved / reset
        r.data[3] = 0xA0;
        out.push_back(r);
        return true;
    }
    return false;
}

// Byte 0 is 0xFA and the remaining len - 1 bytes are image data. Outside a transfer the frame is
// not consumed, so it can still reach hybrid handling.
bool SimDrive::handleFirmwareChunk(const Frame& in, uint64_t nowUs, std::vector<Frame>& out)
{
    if (!fw_.active) return false;
    // A frame with no data bytes is consumed but not counted as a chunk.
    if (in.len < 2) return true;
    // A chunk that arrives while the drive said it is busy is lost: the image is spoilt.
    if (fw_.busy) fw_.broken = true;
    // Past the size limit the data is dropped and the image marked broken. The chunk still counts,
    // so the busy rhythm stays in step with the sender.
    if (fw_.image.size() + (in.len - 1) > kFwImageLimit) {
        fw_.broken = true;
    } else {
        fw_.image.insert(fw_.image.end(), in.data + 1, in.data + in.len);
    }
    ++fw_.chunks;
    // After every block of chunks the drive turns busy. The busy reply is due after the busy
    // delay, and the ready reply after the ready delay on top of that.
    if (fw_.chunks % kFwBlockChunks == 0) {
        fw_.busy = true;
        fw_.busyReplyAtUs = nowUs + uint64_t(cfg_.fwBusyDelayMs) * 1000;
        fw_.readyAtUs = fw_.busyReplyAtUs + uint64_t(cfg_.fwReadyDelayMs) * 1000;
        fw_.busyReplyPending = true;
        if (cfg_.fwBusyDelayMs == 0) sendBusyReply(out);
    }
    return true;
}

// Sends the eight given bytes exactly as they are, addressed to the drive's node id.
void SimDrive::pushReply(std::vector<Frame>& out, const uint8_t (&bytes)[8]) const
{
    Frame r = reply();
    std::memcpy(r.data, bytes, 8);
    out.push_back(r);
}

void SimDrive::sendBusyReply(std::vector<Frame>& out)
{
    fw_.busyReplyPending = false;
    pushReply(out, {0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA0, 0x00, 0x00});
}

void SimDrive::finishFirmware(uint64_t nowUs)
{
    // A damaged image is not installed: the drive keeps its version.
    if (fw_.active && !fw_.broken && imageInstallable(fw_.image)) {
        // The version text at byte 28, up to 24 bytes or the first NUL, must read a.b.c.
        std::string text;
        // Reads bytes 28 to 51 up to the first NUL. A text that parseVersion refuses leaves the
        // current version unchanged.
        for (size_t i = 28; i < 52 && fw_.image[i] != 0; ++i) text += char(fw_.image[i]);
        parseVersion(text, cfg_.fwVersion);
    }
    // Transfer state is cleared whether or not the image was installed. The end acknowledgement
    // then follows after a fixed delay.
    fw_ = Firmware();
    if (cfg_.fwEndAck) {
        fw_.endAckPending = true;
        fw_.endAckAtUs = nowUs + kFwEndAckDelayUs;
    }
}

bool SimDrive::handleTable(const Frame& in, std::vector<Frame>& out)
{
    // A read request is 0x60 followed by seven zero bytes. Each row goes out in its own frame
    // carrying the row count, the row index and both values little-endian, with at most 255 rows.
    if (matches(in, {0x60, 0, 0, 0, 0, 0, 0, 0})) {   // read the table
        const size_t n = std::min<size_t>(table_.size(), 255);
        for (size_t i = 0; i < n; ++i) {
            Frame r = reply();
            r.data[0] = 0x60;
            r.data[1] = 0x10;
            r.data[2] = uint8_t(n);
            r.data[3] = uint8_t(i);
            putLE16(r.data + 4, table_[i].first);
            putLE16(r.data + 6, table_[i].second);
            out.push_back(r);
        }
        return true;
    }
    // Any other 0x60 frame that is not a row write returns false and may go on to hybrid handling.
    if (in.data[1] != 0x01) return false;

    auto result = [&](bool ok) {
        // With tableWriteResult off, writes proceed the same way but no result frame is sent.
        if (!cfg_.tableWriteResult) return;
        Frame r = reply();
        r.data[0] = 0x58;
        r.data[1] = ok ? 0xFF : 0x00;
        out.push_back(r);
    };
    const int count = in.data[2];
    const int index = in.data[3];
    // Index 0 always starts a new transfer, even partway through another. A count of 0 is refused
    // at once.
    if (index == 0) {
        tableWrite_ = TableWrite();
        if (count == 0) {
            result(false);
            return true;
        }
        tableWrite_.active = true;
        tableWrite_.count = count;
    }
    // After a refusal, later rows are ignored without any reply until a new index 0 arrives.
    if (!tableWrite_.active) return true;   // rest of a table already refused
    // Rows must arrive with indices 0, 1, ..., count - 1, in order and with the same count. For a
    // count of 3, the row with index 2 completes the table.
    if (count != tableWrite_.count || index != tableWrite_.next) {
        // A lost, repeated or foreign row: the table on the drive stays as it was.
        tableWrite_ = TableWrite();
        result(false);
        return true;
    }
    const uint16_t x = uint16_t(in.data[4] | in.data[5] << 8);
    const uint16_t y = uint16_t(in.data[6] | in.data[7] << 8);
    tableWrite_.rows.emplace_back(x, y);
    if (++tableWrite_.next == tableWrite_.count) {
        // The drive's table is replaced only when the last row arrives, so a broken transfer never
        // leaves a partial table.
        table_ = std::move(tableWrite_.rows);
        tableWrite_ = TableWrite();
        result(true);
    }
    return true;
}

void SimDrive::handleHybrid(const Frame& in, std::vector<Frame>& out)
{
    // The target is bytes 0 and 1, big-endian. The speed is 14 bits from byte 2 and the top six
    // bits of byte 3, and kp is the low two bits of byte 3 plus byte 4. Byte 5 is not used, and
    // the torque is bytes 6 and 7, big-endian.
    const int target = in.data[0] << 8 | in.data[1];
    const int speed = (in.data[2] << 6) | (in.data[3] >> 2);
    const int kp = ((in.data[3] & 0x03) << 8) | in.data[4];
    const uint32_t torque = uint32_t(in.data[6] << 8 | in.data[7]);

    // Move toward the target by at most the commanded speed per frame (no limit at speed 0).
    const int error = target - int(cfg_.position);
    const int distance = std::abs(error);
    // Example: position 900, target 1000, speed 30 gives a step of 30 and a new position of 930. A
    // speed of 0 reaches the target in one frame.
    const int step = speed == 0 ? distance : std::min(distance, speed);
    cfg_.position = uint16_t(int(cfg_.position) + (error < 0 ? -step : step));
    // The effort uses the distance before the move. For example, torque 100 with kp 64 at distance
    // 100 gives 100 + 6400 / 16 = 500, capped at 65535.
    const uint32_t effort = std::min<uint32_t>(65535u, torque + uint32_t(kp) * uint32_t(distance) / 16u);

    Frame r = reply();
    r.data[0] = 0x33;
    // The reply carries effort, step and the new position as little-endian 16-bit values in bytes
    // 2 to 7.
    putLE16(r.data + 2, effort);
    putLE16(r.data + 4, uint32_t(step));
    putLE16(r.data + 6, cfg_.position);
    out.push_back(r);
}

// Frames queued by one call appear in this order: firmware, calibration, temperature,
// identification, then display.
void SimDrive::advance(uint64_t nowUs, std::vector<Frame>& out)
{
    if (!cfg_.attached) return;
    advanceFirmware(nowUs, out);
    advanceCalibration(nowUs, out);
    advanceTemperature(nowUs, out);
    advanceIdentification(nowUs, out);
    advanceDisplay(nowUs, out);
}

void SimDrive::advanceDisplay(uint64_t nowUs, std::vector<Frame>& out)
{
    // Nothing is sent at or before the start time.
    if (!display_.on || nowUs <= display_.startUs) return;
    const double rate = cfg_.streamRateHz;
    // This is the number of samples whose time has passed. At 1000 Hz, 2.5 ms after the start
    // gives 2.
    uint64_t due = uint64_t(double(nowUs - display_.startUs) * rate / 1e6);
    // After a stall, send at most one second's worth rather than a flood.
    const uint64_t maxBacklog = uint64_t(std::ceil(rate));
    // Example at 1000 Hz: if 5000 samples are due and 100 have been sent, the count jumps to 4000,
    // so this call sends 1000 frames.
    if (due > display_.sent + maxBacklog) display_.sent = due - maxBacklog;
    while (display_.sent < due) {
        ++display_.sent;
        // Sample times come from the sample index, not the wall clock, so the waveforms stay
        // continuous despite irregular advance() calls.
        const double t = double(display_.sent) / rate;
        Frame f = reply();
        f.data[0] = 0xFA;
        for (int k = 0; k < display_.count; ++k) {
            const int bit = display_.channels[k];
            const ChannelRange& range = kChannels[bit];
            // Channel k fills bytes 1 + 2k and 2 + 2k big-endian. Unused slots keep their initial
            // bytes.
            putBE16(f.data + 1 + 2 * k, scaleToRaw(channelValue(bit, t), range.lo, range.hi, 0xFFFF));
        }
        out.push_back(f);
    }
}

void SimDrive::advanceTemperature(uint64_t nowUs, std::vector<Frame>& out)
{
    if (!temp_.on) return;
    // When the stream is more than a second behind, the schedule jumps to now, so a single frame
    // goes out instead of a backlog.
    if (nowUs > temp_.nextUs + 1000000) temp_.nextUs = nowUs;
    while (temp_.nextUs <= nowUs) {
        const double t = double(temp_.nextUs - temp_.epochUs) / 1e6;
        Frame f = reply();
        f.data[0] = 0xF5;
        // The MCU, MOS and motor temperatures are each scaled onto 0..0xFFFF over -45 to 175.
        for (int k = 0; k < 3; ++k) putBE16(f.data + 1 + 2 * k, scaleToRaw(temperature(k, t), -45, 175, 0xFFFF));
        out.push_back(f);
        temp_.nextUs += kTemperaturePeriodUs;
    }
}

void SimDrive::advanceFirmware(uint64_t nowUs, std::vector<Frame>& out)
{
    // The ready reply cannot go out before the busy reply. If fwReadyReply is off, busy is never
    // cleared here, so the next chunk marks the image broken.
    if (fw_.busyReplyPending && nowUs >= fw_.busyReplyAtUs) sendBusyReply(out);
    if (fw_.busy && !fw_.busyReplyPending && cfg_.fwReadyReply && nowUs >= fw_.readyAtUs) {
        fw_.busy = false;
        pushReply(out, {0xF0, 0xFF, 0xFF, 0xF1, 0x56, 0xA1, 0x00, 0x00});
    }
    if (fw_.jumpAckPending && nowUs >= fw_.jumpAckAtUs) sendJumpAck(out);
    if (fw_.endAckPending && nowUs >= fw_.endAckAtUs) {
        fw_.endAckPending = false;
        Frame r = reply();
        r.data[0] = 0xF0;
        r.data[1] = 0xFF;
        r.data[2] = 0x80;
        r.data[3] = 0xA0;
        out.push_back(r);
    }
}

void SimDrive::sendJumpAck(std::vector<Frame>& out)
{
    // Clearing the pending flag first means the acknowledgement is sent once, whether it went out
    // at once or from advanceFirmware.
    fw_.jumpAckPending = false;
    pushReply(out, {0xF0, 0xFF, 0xFF, 0xF1, 0x55, 0xB0, 0x00, 0x00});
}

void SimDrive::advanceCalibration(uint64_t nowUs, std::vector<Frame>& out)
{
    // Nothing happens until the deadline has passed. The state is cleared at once, so the results
    // go out exactly once.
    if (!calib_.on || nowUs < calib_.doneUs) return;
    calib_ = Calibration();

    // Each result is framed as a read reply (status 2, with the float nibble when needed) under
    // codes 44 to 47 and 51. kParams has none of these, so reading them later is refused.
    auto result = [&](int code, bool isFloat, uint32_t bits) {
        Frame r = reply();
        r.data[0] = 0xF1;
        r.data[1] = uint8_t(code);
        r.data[2] = isFloat ? 0x12 : 0x02;
        putLE32(r.data + 3, bits);
        out.push_back(r);
    };
    uint32_t bits;
    // memcpy carries the float's bit pattern into the 32-bit word without converting its value.
    std::memcpy(&bits, &kMeasuredResistance, 4);
    result(44, true, bits);
    std::memcpy(&bits, &kMeasuredInductance, 4);
    result(45, true, bits);
    result(46, false, uint32_t(kMeasuredPolePairs));
    result(47, false, uint32_t(kMeasuredEncoderDir));
    result(51, false, kMeasuredEncoderOffset);

    // The drive keeps what it measured.
    values_[5] = kMeasuredResistance;
    values_[6] = kMeasuredInductance;
    values_[4] = kMeasuredPolePairs;
    values_[35] = kMeasuredEncoderDir;
    values_[36] = kMeasuredEncoderOffset;
    values_[34] = 1;

    Frame done = reply();
    done.data[0] = 0xF0;
    done.data[1] = 0xFF;
    done.data[2] = 0x70;
    done.data[3] = 0xA0;
    out.push_back(done);
}

void SimDrive::advanceIdentification(uint64_t nowUs, std::vector<Frame>& out)
{
    // A run always sends a 0x10 start frame first, then 0x1F samples, then a 0x11 end frame.
    if (!ident_.on || nowUs < ident_.startUs) return;
    Frame f = reply();
    f.data[0] = 0xFB;
    if (!ident_.startSent) {
        ident_.startSent = true;
        f.data[1] = 0x10;
        out.push_back(f);
    }
    const double rate = kIdentifyRateHz;
    const double duration = double(ident_.total) / rate;
    // The due count is capped at total, so a late call never sends more samples than the run has.
    const uint64_t due = std::min(ident_.total, uint64_t(double(nowUs - ident_.startUs) * rate / 1e6));
    while (ident_.sent < due) {
        ++ident_.sent;
        // Sine sweep from 1 to 10 Hz; the speed lags the current by a quarter period and
        // falls with frequency as the inertia integrates the torque.
        const double t = double(ident_.sent) / rate;
        const double f0 = 1.0, f1 = 10.0;
        // The phase is the integral of a frequency rising linearly from 1 to 10 Hz, so at t =
        // duration the sweep reaches 10 Hz.
        const double phase = 2 * kPi * (f0 * t + (f1 - f0) * t * t / (2 * duration));
        const double freq = f0 + (f1 - f0) * t / duration;
        const double iq = ident_.amplitude * std::sin(phase);
        // At 1 Hz with amplitude 8, the speed swing is 120. It is clamped to ±199 to stay inside
        // the -200..200 scale.
        const double speed =
            std::max(-199.0, std::min(199.0, -(120.0 / freq) * (ident_.amplitude / 8.0) * std::cos(phase)));
        Frame s = f;
        s.data[1] = 0x1F;
        // The speed fills bytes 2 to 4 and the current fills bytes 5 to 7, each as 24 bits
        // big-endian.
        putBE24(s.data + 2, scaleToRaw(speed, -200, 200, 0xFFFFFF));
        putBE24(s.data + 5, scaleToRaw(iq, -20, 20, 0xFFFFFF));
        out.push_back(s);
    }
    // If total rounds to 0, the start and end frames go out in the same call.
    if (ident_.sent == ident_.total) {
        ident_ = Identification();
        f.data[1] = 0x11;
        out.push_back(f);
    }
}

}   // namespace sim
