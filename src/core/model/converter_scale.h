// The board's converters: the ADC and the DAC read 12 bits around mid-scale,
// and the setpoint W is kept in the same counts, so one scale turns every
// reading and W into volts.
//
// Contract: constants only; no errors, any thread.
#pragma once

namespace kestrion {

constexpr double kCountsPerVolt = 170.0;
constexpr double kVoltsPerCount = 1.0 / kCountsPerVolt;
// The reading of 0 V.
constexpr int kConverterZeroCounts = 2047;

}  // namespace kestrion
