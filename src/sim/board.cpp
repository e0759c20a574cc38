/*
 * Runs the device side of the link on simulated time. Received bytes go through the decoder, which
 * calls frameReceived for a decoded frame; the handler changes exchange_ and answers. Answers,
 * samples and stray frames leave by send, are encoded, and come back through the tap to lineFrame,
 * which applies the line faults and appends to out_ until takeOutput empties it. exchange_ decides
 * which timer counts, and timed work happens only in runDue, called by receive and advanceTo.
 */
#include "sim/board.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/sampling_period.h"

namespace kestrion::sim {

namespace {

constexpr uint8_t CONTROL_ACK = CMD_ACK | 1;
// The high nibble is the command and the low nibble the payload length: 0x10 | 7 gives 0x17.
constexpr uint8_t CONTROL_DATA = CMD_GET_SETTINGS | 7;
constexpr uint8_t CONTROL_FULL = CMD_MEASURE_HT | 5;
constexpr uint8_t CONTROL_SHORT = CMD_MEASURE_HT | 2;
constexpr uint8_t CONTROL_END = CMD_MEASURE_HT | 0;
constexpr uint8_t END_MARKER_ID = 255;
constexpr int IMAGE_HALF = SETTINGS_IMAGE_LEN / 2;
// A cut-off frame keeps its header, id and control byte: never a trailing
// 0xAA, so the host's decoder finds the next header where it is.
constexpr size_t CUT_FRAME_LENGTH = 5;

uint16_t toCounts(double volts) {
  const long counts = kConverterZeroCounts + std::lround(volts * kCountsPerVolt);
  return static_cast<uint16_t>(std::clamp(counts, 0L, 4095L));
}

double toVolts(uint16_t counts) {
  return (counts - kConverterZeroCounts) / kCountsPerVolt;
}

// A period of 0 would make every stray frame due at once, for ever.
uint64_t strayPeriodUs(const BoardOptions& options) {
  return std::max(options.strayPeriodMs, 1u) * 1000ull;
}

}  // namespace

// tap_, staging_ and min_ must stay declared in this order, as each is built on the one before.
// The regulator starts on zeroed settings until commitImage replaces it; the defaults pass through
// the image encoder so that image_, settings_ and period_ agree.
Board::Board(const BoardOptions& options, const PlantModel& plant)
    : tap_([this](const uint8_t* frame, size_t length) { lineFrame(frame, length); }),
      staging_(&tap_),
      min_(staging_),
      plant_(plant),
      regulator_(settings_, kTvzStepSeconds) {
  min_.setSink(this);
  packet packets[2] = {};
  const regSettings_frac defaults = defaultSettings();
  SettingsImage().regCreatRegSetBuff(packets, &defaults);
  unsigned char image[SETTINGS_IMAGE_LEN];
  std::memcpy(image, packets[0].iData, IMAGE_HALF);
  std::memcpy(image + IMAGE_HALF, packets[1].iData, IMAGE_HALF);
  commitImage(image);
  setFault(options);
}

regSettings_frac Board::defaultSettings() {
  regSettings_frac s = {};
  s.iRegul = REGUL_PSD;
  s.iW = 850;      // 5 V
  s.iTvz = 8;      // 1/32 s
  s.iK = 192;      // 3
  s.iTi = 32;      // 0.5 s
  s.iTd = 8;       // 0.125 s
  s.iN = 512;      // 8
  s.iBeta = 64;    // 1
  s.iFltr = 2;     // back differences
  s.iAwindup = 8;  // 0.125
  s.iHyst = 64;    // 0.25 V, for ON-OFF
  return s;
}

void Board::setFault(const BoardOptions& options) {
  options_ = options;
  framesSent_ = 0;
  acksSent_ = 0;
  noise_ = options.seed;
  nextStrayUs_ = NO_EVENT;
  if (idle()) becomeIdle();
}

void Board::receive(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) min_.min_rx_byte(bytes[i]);
  // Runs after decoding, so that sample 0 of a measurement just requested, due at now_, goes out
  // in this call.
  runDue();
}

void Board::advanceTo(uint64_t us) {
  if (us <= now_) return;
  for (uint64_t next = nextEventUs(); next <= us; next = nextEventUs()) {
    // Set before the event runs, since becomeIdle times the next stray frame from now_.
    now_ = next;
    runDue();
  }
  now_ = us;
}

uint64_t Board::nextEventUs() const {
  if (exchange_ == Exchange::Measuring) return nextSampleUs_;
  if (exchange_ == Exchange::Idle) return nextStrayUs_;
  return NO_EVENT;
}

void Board::runDue() {
  while (nextEventUs() <= now_) {
    if (measuring()) {
      sample();
    } else {
      sendImageHalf(1);
      // Counted from the due time, not from now_, so the spacing holds even when the call comes
      // late.
      nextStrayUs_ += strayPeriodUs(options_);
    }
  }
}

std::vector<uint8_t> Board::takeOutput() {
  std::vector<uint8_t> out;
  out.swap(out_);
  return out;
}

void Board::frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) {
  const uint8_t length = control & 0x0F;
  switch (control & 0xF0) {
    case CMD_RESET_COMM:
      becomeIdle();
      sendAck(id, CMD_RESET_COMM);
      break;
    case CMD_GET_SETTINGS:
      sendAck(id, CMD_GET_SETTINGS);
      sendImageHalf(1);
      exchange_ = Exchange::ReadAwaitAck1;
      break;
    case CMD_ACK:
      // The host acknowledges a data frame with that frame's control byte.
      if (length < 1 || buffer[0] != CONTROL_DATA) break;
      // The id must match the half last sent, so a repeated ack of half 1 does not send half 2
      // again.
      if (exchange_ == Exchange::ReadAwaitAck1 && id == 1) {
        sendImageHalf(2);
        exchange_ = Exchange::ReadAwaitAck2;
      } else if (exchange_ == Exchange::ReadAwaitAck2 && id == 2) {
        becomeIdle();
      }
      break;
    case CMD_SET_SETTINGS:
      if (length != IMAGE_HALF || id > 1) break;
      becomeIdle();
      std::memcpy(incoming_ + id * IMAGE_HALF, buffer, IMAGE_HALF);
      if (id == 1) commitImage(incoming_);
      sendAck(id, CMD_SET_SETTINGS);
      break;
    case CMD_MEASURE_HT:
      if (length < 1) break;
      startMeasurement(buffer[0] == 0 ? 256 : buffer[0]);
      break;
    default:
      break;
  }
}

void Board::send(uint8_t id, const uint8_t* payload, uint8_t control) {
  min_.min_tx_frame(id, payload, control);
}

void Board::sendAck(uint8_t id, uint8_t command) {
  ++acksSent_;
  if (acksSent_ == options_.nth) {
    if (options_.fault == Fault::AckWrongId) ++id;
    if (options_.fault == Fault::AckWrongCommand) command = CMD_MEASURE_HT;
  }
  send(id, &command, CONTROL_ACK);
}

void Board::sendImageHalf(uint8_t id) {
  send(id, image_ + (id - 1) * IMAGE_HALF, CONTROL_DATA);
}

// Each whole frame from the encoder passes here on its way to the line.
void Board::lineFrame(const uint8_t* frame, size_t length) {
  // Counted ahead of the faults, so a dropped or silenced frame still uses up a number.
  ++framesSent_;
  const Fault fault = options_.fault;
  if (fault == Fault::Silent) return;
  if (fault == Fault::DropFrame && framesSent_ == options_.nth) return;
  if (fault == Fault::Noise) {
    for (unsigned i = 0; i < options_.noiseBytes; ++i) {
      // xorshift32; 0xAA would start a header, so it becomes 0xAB.
      noise_ ^= noise_ << 13;
      noise_ ^= noise_ >> 17;
      noise_ ^= noise_ << 5;
      const uint8_t byte = static_cast<uint8_t>(noise_);
      out_.push_back(byte == MIN_HEADER_BYTE ? 0xAB : byte);
    }
  }
  // Taken after the noise, so the flipped bit falls in the frame and not in the stray bytes.
  const size_t begin = out_.size();
  out_.insert(out_.end(), frame, frame + (cutNext_ ? std::min(length, CUT_FRAME_LENGTH) : length));
  if (fault == Fault::CorruptFrame && framesSent_ == options_.nth && length >= 2) {
    out_[begin + length - 2] ^= 0x01;  // the checksum's low byte (or a stuff byte)
  }
}

// Keeps the raw bytes for later reads and derives the working values from them. Rebuilding the
// regulator also drops its state. An iTvz of 8 gives 8/256 = 1/32 s.
void Board::commitImage(const unsigned char* image) {
  std::memcpy(image_, image, SETTINGS_IMAGE_LEN);
  regSettings_frac frac = {};
  SettingsImage().regParsRegParseBuf(&frac, image_);
  Settings_frac2float2(&settings_, &frac);
  wCounts_ = frac.iW;
  period_ = (frac.iTvz == 0 ? 1 : frac.iTvz) * kTvzStepSeconds;
  regulator_ = Regulator(settings_, period_);
}

void Board::becomeIdle() {
  exchange_ = Exchange::Idle;
  nextSampleUs_ = NO_EVENT;
  nextStrayUs_ =
      options_.fault == Fault::StrayWhileIdle ? now_ + strayPeriodUs(options_) : NO_EVENT;
}

void Board::startMeasurement(unsigned samples) {
  exchange_ = Exchange::Measuring;
  samplesTotal_ = samples;
  samplesSent_ = 0;
  startUs_ = now_;
  nextSampleUs_ = now_;
  fullSent_ = false;
  plant_.reset();
  regulator_.reset();
}

// One sampling period: read the output, run the regulator, drive the plant
// for one period, and send the sample.
void Board::sample() {
  // Read before hold, so sample 0 shows the plant at rest and the effect of this DAC value first
  // appears in the next sample.
  const uint16_t adc = toCounts(plant_.output());
  const uint16_t dac = toCounts(regulator_.step(settings_.iW, toVolts(adc)));
  // The plant gets the rounded and clamped DAC value, the same one the host is sent.
  plant_.hold(toVolts(dac), period_);

  const uint8_t id = static_cast<uint8_t>(samplesSent_);
  // With nth = 3, samples 0 to 2 go out whole and the fourth is cut.
  const bool cut = options_.fault == Fault::CutStream && samplesSent_ == options_.nth;
  cutNext_ = cut;
  if (!fullSent_ || dac != lastFullDac_ || wCounts_ != lastFullW_) {
    // The mask leaves 12-bit two's complement: -1 becomes 0xFFF.
    const unsigned w = static_cast<unsigned>(wCounts_) & 0xFFF;
    // Three 12-bit values packed high bits first: adc 0xABC, dac 0x123 and w 0x456 become AB C1 23
    // 45 60.
    const uint8_t payload[5] = {
        static_cast<uint8_t>(adc >> 4),        static_cast<uint8_t>((adc & 0x0F) << 4 | dac >> 8),
        static_cast<uint8_t>(dac & 0xFF),      static_cast<uint8_t>(w >> 4),
        static_cast<uint8_t>((w & 0x0F) << 4),
    };
    send(id, payload, CONTROL_FULL);
    fullSent_ = true;
    lastFullDac_ = dac;
    lastFullW_ = wCounts_;
  } else {
    const uint8_t payload[2] = {static_cast<uint8_t>(adc >> 4),
                                static_cast<uint8_t>((adc & 0x0F) << 4)};
    send(id, payload, CONTROL_SHORT);
  }
  cutNext_ = false;
  ++samplesSent_;

  if (cut) {
    becomeIdle();
  } else if (samplesSent_ == samplesTotal_) {
    if (options_.fault != Fault::NoEndMarker) send(END_MARKER_ID, nullptr, CONTROL_END);
    becomeIdle();
  } else {
    // Worked out from the start each time, so rounding does not add up: at 1/256 s (3906.25 us)
    // sample 4 is due at 15625 us, where adding a rounded 3906 would give 15624.
    nextSampleUs_ = startUs_ + static_cast<uint64_t>(std::llround(samplesSent_ * period_ * 1e6));
  }
}

}  // namespace kestrion::sim
