// The frame decoder fed arbitrary bytes. Every frame it delivers carries the
// checksum that both the codec's minChecksum and the target's own textbook
// implementation give for it, and re-encodes to one well-formed frame that
// decodes to the same id, control and payload.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

namespace kestrion::fuzz {
namespace {

class Reencoder : public FrameSink {
 public:
  explicit Reencoder(const Min& decoder) : decoder_(decoder) {}

  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override {
    const test::Frame received{id, control, test::Bytes(buffer, buffer + (control & 0x0F))};

    test::Bytes covered{id, control};
    covered.insert(covered.end(), received.payload.begin(), received.payload.end());
    FUZZ_CHECK(minChecksum(covered.data(), static_cast<int>(covered.size())) ==
               decoder_.rx_frame_checksum);
    FUZZ_CHECK(textbookChecksum(covered.data(), covered.size()) == decoder_.rx_frame_checksum);

    test::RecordingPort port;
    TxStaging staging{&port};
    Min encoder{staging};
    encoder.min_tx_frame(id, received.payload.data(), control);
    FUZZ_CHECK(port.writes.size() == 1);
    FUZZ_CHECK(staging.RS232PacketLen == 0);
    FUZZ_CHECK(checkEncodedFrame(port.writes.front()) == received);
  }

 private:
  const Min& decoder_;
};

}  // namespace
}  // namespace kestrion::fuzz

// The definition's own examples, where it departs from the modulo-255 sum,
// hold the textbook implementation to it before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using kestrion::fuzz::textbookChecksum;
  const uint8_t oneFf[] = {0x01, 0xFF}, zeroSixty[] = {0x00, 0x60}, abc[] = {'a', 'b', 'c'};
  FUZZ_CHECK(textbookChecksum(oneFf, 2) == 0x0100);
  FUZZ_CHECK(textbookChecksum(zeroSixty, 2) == 0x6060);
  FUZZ_CHECK(textbookChecksum(abc, 3) == 0x4C27);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kestrion;
  fuzz::countInput(size);
  test::RecordingPort port;
  TxStaging staging{&port};
  Min decoder{staging};
  fuzz::Reencoder sink{decoder};
  decoder.setSink(&sink);
  for (std::size_t i = 0; i < size; ++i) {
    decoder.min_rx_byte(data[i]);
    FUZZ_CHECK(decoder.rx_frame_state <= RX_GET_END);
    FUZZ_CHECK(decoder.rx_header_bytes_seen <= 2);
    FUZZ_CHECK(decoder.rx_payload_bytes <= MIN_MAX_PAYLOAD);
  }
  // The decoder only receives: it never writes to the port.
  FUZZ_CHECK(port.writes.empty());
  return 0;
}
