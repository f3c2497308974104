// Datagrams back to back in reused blocks.
#include "datagram_queue.h"

#include <algorithm>
#include <cstring>

namespace netcat::detail {

DatagramQueue::Block& DatagramQueue::new_block() {
  Block b;
  if (!spare_.empty()) {
    b.data = std::move(spare_.back());
    spare_.pop_back();
  } else {
    // Left uninitialised: the system backs a page only once it is written.
    b.data.reset(new char[kBlock]);
  }
  blocks_.push_back(std::move(b));
  return blocks_.back();
}

void DatagramQueue::release_front_block() {
  // The datagram popped last may lie in this block, and must stay readable
  // until the next append: the block is kept, and the oldest spare one,
  // which holds no datagram still read, goes back to the system instead.
  spare_.push_back(std::move(blocks_.front().data));
  blocks_.pop_front();
  if (spare_.size() > kKeptBlocks) spare_.erase(spare_.begin());
}

char* DatagramQueue::room(unsigned& count, std::size_t slot) {
  const std::size_t each = stride(slot);
  const std::size_t least = std::min(count, 8u);
  if (blocks_.empty() || (kBlock - blocks_.back().write) / each < least) new_block();
  Block& b = blocks_.back();
  count = static_cast<unsigned>(std::min<std::size_t>(count, (kBlock - b.write) / each));
  return b.data.get() + b.write + kHeader;
}

void DatagramQueue::push(const char* data, std::size_t stored, std::size_t length,
                         std::uint32_t sender_address, int sender_port) {
  if (blocks_.empty() || kBlock - blocks_.back().write < kHeader + stored) new_block();
  Block& b = blocks_.back();
  char* at = b.data.get() + b.write;
  // A slot of room() lies at or after at + kHeader: the bytes move down
  // (or stay), and the header goes before them.
  std::memmove(at + kHeader, data, stored);
  const Header h{static_cast<std::uint32_t>(stored), static_cast<std::uint32_t>(length),
                 sender_address, static_cast<std::uint32_t>(sender_port)};
  std::memcpy(at, &h, kHeader);
  b.write += stride(stored);
  ++count_;
  bytes_ += stored;
}

DatagramView DatagramQueue::front() const {
  const Block& b = blocks_.front();
  Header h;
  std::memcpy(&h, b.data.get() + b.read, kHeader);
  DatagramView view;
  view.bytes = std::string_view(b.data.get() + b.read + kHeader, h.stored);
  view.length = h.length;
  view.sender_address = h.sender_address;
  view.sender_port = static_cast<int>(h.sender_port);
  return view;
}

void DatagramQueue::pop() {
  Block& b = blocks_.front();
  Header h;
  std::memcpy(&h, b.data.get() + b.read, kHeader);
  b.read += stride(h.stored);
  --count_;
  bytes_ -= h.stored;
  if (b.read < b.write) return;
  // The block is read to its end: it is reused, as the next block or
  // (the only one) from its start. The view just taken stays readable
  // until the next datagram is written.
  if (blocks_.size() > 1) {
    release_front_block();
  } else {
    b.read = b.write = 0;
  }
}

void DatagramQueue::clear() {
  while (!blocks_.empty()) release_front_block();
  count_ = 0;
  bytes_ = 0;
}

}  // namespace netcat::detail
