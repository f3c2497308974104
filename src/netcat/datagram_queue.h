// Internal: the one queue between the socket and the reply decoder.
// Received datagrams lie back to back in blocks that are reused once read,
// and are handed out as views, so a datagram's bytes are written once, by
// the system's receive call, and a long answer touches no fresh memory
// after its first blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace netcat::detail {

// A datagram in the queue. bytes stays valid until the queue is next
// appended to or cleared.
struct DatagramView {
  std::string_view bytes;
  // The datagram's true length: longer than bytes when the receive call's
  // room cut it (only ever past the protocol's limit, so it is refused).
  std::size_t length = 0;
  std::uint32_t sender_address = 0;  // IPv4, in network byte order
  int sender_port = 0;
};

class DatagramQueue {
 public:
  // Block size: a receive batch of 64 protocol-sized slots, four times.
  static constexpr std::size_t kBlock = 256 * 1024;
  // Blocks kept for reuse once read; an answer that filled more gives the
  // rest back to the system.
  static constexpr std::size_t kKeptBlocks = 4;

  DatagramQueue() = default;
  DatagramQueue(const DatagramQueue&) = delete;
  DatagramQueue& operator=(const DatagramQueue&) = delete;

  // The distance from one slot to the next in room(): a slot of slot
  // bytes with the entry's header before it.
  static constexpr std::size_t stride(std::size_t slot) {
    return (kHeader + slot + kAlign - 1) / kAlign * kAlign;
  }
  // Contiguous room at the end of the queue for count slots of up to slot
  // bytes each (count is lowered to what the current block holds, never
  // below min(count, 8)); slot i's bytes go to room + i * stride(slot).
  // A receive call fills the slots, then push() takes them in order.
  char* room(unsigned& count, std::size_t slot);
  // Appends a datagram. data is a slot of the last room() (moved down to
  // lie right after the datagram before it) or any other memory; stored
  // bytes are kept, length is the datagram's true length.
  void push(const char* data, std::size_t stored, std::size_t length,
            std::uint32_t sender_address, int sender_port);

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The stored bytes of the datagrams queued.
  std::size_t bytes() const { return bytes_; }
  DatagramView front() const;
  void pop();
  // Drops every datagram; the memory beyond kKeptBlocks goes back.
  void clear();

 private:
  static constexpr std::size_t kAlign = 8;
  // Before each datagram's bytes: stored, length, sender address, port.
  struct Header {
    std::uint32_t stored;
    std::uint32_t length;
    std::uint32_t sender_address;
    std::uint32_t sender_port;
  };
  static constexpr std::size_t kHeader = sizeof(Header);

  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t read = 0;   // the next datagram's header
    std::size_t write = 0;  // where the next datagram goes
  };
  Block& new_block();
  void release_front_block();

  // Datagrams lie from blocks_.front().read to blocks_.back().write.
  std::deque<Block> blocks_;
  std::vector<std::unique_ptr<char[]>> spare_;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace netcat::detail
