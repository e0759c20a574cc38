// The port the user names: "SIM" (in any case) opens the built-in emulated
// board, every other name the platform's serial driver.
//
// Contract: the choice is made at each open while no port is open; while one
// is open every call goes to it, and an open is refused by it. Threading as
// for any driver: the communication thread only.
#pragma once

#include "link/serial_port.h"

namespace kestrion {

class PortByName : public SerialPort {
 public:
  PortByName(SerialPort& device, SerialPort& sim) : device_(device), sim_(sim) {}

  void attach(SerialHost* host) override;
  int RS232Open(const char* aName) override;
  OpenError lastOpenError() const override { return current_->lastOpenError(); }
  void RS232StartReadEvent() override { current_->RS232StartReadEvent(); }
  int RS232Read() override { return current_->RS232Read(); }
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    return current_->RS232Write(lpBuf, dwToWrite);
  }
  void RS232Close() override { current_->RS232Close(); }
  int RS232CheckInit() override { return current_->RS232CheckInit(); }
  int RS232SetRateTimeouts() override { return current_->RS232SetRateTimeouts(); }
  bool readSignalled() override { return current_->readSignalled(); }
  WaitSource waitSource() override { return current_->waitSource(); }

 private:
  SerialPort& device_;
  SerialPort& sim_;
  SerialPort* current_ = &device_;
};

// The name of the built-in emulated board's port.
constexpr const char* SIM_PORT_NAME = "SIM";

// Whether `aName` names the built-in board: SIM_PORT_NAME in any case.
bool isSimPortName(const char* aName);

}  // namespace kestrion
