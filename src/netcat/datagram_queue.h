// Internal: the datagrams a client has taken from the system and not yet
// handed out, in arrival order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace netcat::detail {

// The datagrams lie back to back in one buffer rather than in a string
// each. A burst taken from the system this way fills fresh memory a large
// page at a time (growth.h) instead of allocating thousands of small
// blocks, each new 4 KiB of which costs a page fault, and that costs
// microseconds on a virtual machine.
class DatagramQueue {
 public:
  bool empty() const { return head_ == entries_.size(); }
  // The bytes of the datagrams waiting.
  std::size_t bytes() const { return bytes_; }

  void push(std::string_view datagram);
  // Takes the oldest datagram out; only when not empty(). The buffer keeps
  // its memory for the rest of the burst.
  std::string pop();
  void clear();
  // Gives a large buffer's memory back while nothing waits: a client may
  // live as long as a window that polls, and the next burst, whenever it
  // comes, takes fresh memory again.
  void shrink();

 private:
  struct Entry {
    std::size_t offset, size;
  };
  std::string data_;
  std::vector<Entry> entries_;
  std::size_t head_ = 0;  // the oldest entry still waiting
  std::size_t bytes_ = 0;
};

}  // namespace netcat::detail
