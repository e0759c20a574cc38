// The emulated regulator board: its firmware in software, bytes in and bytes
// out. It has no thread and no clock: the caller feeds it the host's bytes,
// advances its simulated time and collects what it sent.
//
// Exchanges (the board only answers; "ack c" is id as received, control
// 0x71, payload c):
// - reset (command 0x60): ends whatever runs, a measurement included, and
//   answers ack 0x60.
// - read (0x10): ack 0x10 under id 0, then data frame id 1 (control 0x17,
//   image bytes 0-6); after the host's ack of id 1 (payload 0x17), data frame
//   id 2 (bytes 7-13); the host's ack of id 2 ends the read.
// - write (0x27, 7 bytes): packet id 0 holds image bytes 0-6, id 1 bytes 7-13;
//   each is answered with ack 0x20, and packet 1 puts the new set in force.
//   Packets with other ids are ignored.
// - measurement (0x31, one byte N): no ack; the step response from rest to W,
//   sample k (id k) at k sampling periods after the request, then the end
//   marker (id 255, control 0x30). N = 0 means 256 samples, ids 0-255.
// Any request ends the exchange that was open. Frames the board does not
// expect are ignored.
//
// Samples: ADC and DAC are 12-bit readings, kConverterZeroCounts + kCountsPerVolt counts a volt, W
// the signed 12-bit setpoint. A full sample (5 bytes) goes out when the DAC or W differs from the
// last full sample of this measurement (always for the first); otherwise a short one (2 bytes, the
// ADC only).
//
// Contract:
// - Errors: none to report. Frames that are broken or unexpected are dropped
//   as the firmware drops them; misbehaviour comes only from BoardOptions.
// - Threading: no lock; a caller keeps its calls to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/codec.h"
#include "model/board_records.h"
#include "model/converter_scale.h"
#include "model/regulator.h"
#include "model/settings.h"
#include "model/settings_image.h"
#include "sim/faults.h"
#include "sim/frame_tap.h"
#include "sim/plant.h"

namespace kestrion::sim {

constexpr uint64_t NO_EVENT = UINT64_MAX;

class Board final : private FrameSink {
 public:
  explicit Board(const BoardOptions& options = {}, const PlantModel& plant = {});
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // The set in force at power-on: a stable PSD, W 5 V, Tvz 1/32 s.
  static regSettings_frac defaultSettings();

  // Bytes from the host, handled at the current simulated time; answers and
  // samples that are due go out at once.
  void receive(const uint8_t* bytes, size_t n);
  // Runs the board up to `us` microseconds of simulated time since power-on,
  // acting on each event at its own time. Time never runs back.
  void advanceTo(uint64_t us);
  uint64_t nowUs() const { return now_; }
  // When the board next acts by itself (a sample, a stray frame), or NO_EVENT.
  uint64_t nextEventUs() const;
  // Everything sent since the last call, in order.
  std::vector<uint8_t> takeOutput();

  // Changes the fault; its frame counts start again.
  void setFault(const BoardOptions& options);

  bool idle() const { return exchange_ == Exchange::Idle; }
  bool measuring() const { return exchange_ == Exchange::Measuring; }
  // The 14-byte settings image in force, as returned on a read.
  const unsigned char* image() const { return image_; }
  // The set in force, in engineering units.
  const regSettings_float& settings() const { return settings_; }
  // The sampling period in seconds (Tvz; a Tvz of 0 runs at 1/256 s).
  double periodSeconds() const { return period_; }

 private:
  enum class Exchange { Idle, ReadAwaitAck1, ReadAwaitAck2, Measuring };

  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override;
  void lineFrame(const uint8_t* frame, size_t length);
  void send(uint8_t id, const uint8_t* payload, uint8_t control);
  void sendAck(uint8_t id, uint8_t command);
  void sendImageHalf(uint8_t id);
  void commitImage(const unsigned char* image);
  void startMeasurement(unsigned samples);
  void sample();
  void becomeIdle();
  void runDue();

  BoardOptions options_;
  unsigned framesSent_ = 0;
  unsigned acksSent_ = 0;
  uint32_t noise_ = 0;
  bool cutNext_ = false;

  FrameTap tap_;
  TxStaging staging_;
  Min min_;
  std::vector<uint8_t> out_;

  uint64_t now_ = 0;
  Exchange exchange_ = Exchange::Idle;
  uint64_t nextStrayUs_ = NO_EVENT;

  unsigned char image_[SETTINGS_IMAGE_LEN] = {};
  unsigned char incoming_[SETTINGS_IMAGE_LEN] = {};
  regSettings_float settings_ = {};
  int wCounts_ = 0;
  double period_ = 0.0;
  Plant plant_;
  Regulator regulator_;

  // The measurement
  unsigned samplesTotal_ = 0;
  unsigned samplesSent_ = 0;
  uint64_t startUs_ = 0;
  uint64_t nextSampleUs_ = NO_EVENT;
  bool fullSent_ = false;
  uint16_t lastFullDac_ = 0;
  int lastFullW_ = 0;
};

}  // namespace kestrion::sim
