// The board protocol's records: the command codes of the control byte, the
// outgoing settings packet, the raw step-response sample and the sample in
// volts.
//
// Contract:
// - Plain data, no behaviour; safe to copy between threads.
// - Names: CMD_*, packet, MeasData and floatMeasData with their i* fields
//   keep the names of the board's records, as its firmware spells them.
#pragma once

#include <cstdint>

namespace kestrion {

// Command codes, bits 7 to 4 of a control byte; bits 3 to 0 hold the payload
// length.
constexpr uint8_t CMD_GET_SETTINGS = 0x10;
constexpr uint8_t CMD_SET_SETTINGS = 0x20;
constexpr uint8_t CMD_MEASURE_HT = 0x30;
constexpr uint8_t CMD_RESET_COMM = 0x60;
constexpr uint8_t CMD_ACK = 0x70;

// One outgoing settings frame before framing: the first (iControl & 0x0F)
// bytes of iData are sent.
struct packet {
  uint8_t iControl;
  uint8_t iData[15];
};

// One raw step-response sample.
struct MeasData {
  uint16_t iAdcVal;  // 12-bit ADC reading (measured output)
  uint8_t iTime;     // low 8 bits of timeOffset + frame id
  uint16_t iDacVal;  // 12-bit DAC value (actuator)
  int16_t iW;        // setpoint, 12-bit two's complement sign-extended
  bool iovrsmpl;     // never set
  bool iReceived;    // filled during the current measurement
};

constexpr int MEAS_BUFF_LEN = 256;

// One sample in volts, for the plot and the export.
struct floatMeasData {
  float iAdcVal;
  float iTime;
  float iDacVal;
  float iUVal;
  float iW;
  bool iovrsmpl;
  bool iReceived;
};

constexpr int SETTINGS_IMAGE_LEN = 14;

}  // namespace kestrion
