// The queue between the socket and the decoder: datagrams come out whole
// and in order however they fall across blocks, a slot's bytes move down
// to lie after the datagram before it, and a cut datagram keeps its length.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datagram_queue.h"

using netcat::detail::DatagramQueue;

namespace {

// The datagram number i: its number, then filler up to a length that
// varies from one to the next.
std::string datagram(int i) {
  std::string d = std::to_string(i) + ":";
  d.resize(1 + (i * 37) % 1000, static_cast<char>('a' + i % 26));
  return d;
}

// Receives count datagrams from first on, as a receive call fills room():
// each in its slot, then pushed in order.
void receive_batch(DatagramQueue& q, int first, unsigned count, std::size_t slot = 1024) {
  while (count > 0) {
    unsigned n = count;
    char* room = q.room(n, slot);
    ASSERT_GT(n, 0u);
    for (unsigned i = 0; i < n; ++i) {
      const std::string d = datagram(first + static_cast<int>(i));
      d.copy(room + i * DatagramQueue::stride(slot), d.size());
    }
    for (unsigned i = 0; i < n; ++i) {
      const std::string d = datagram(first + static_cast<int>(i));
      q.push(room + i * DatagramQueue::stride(slot), d.size(), d.size(), 0x0100007F, 5644);
    }
    first += static_cast<int>(n);
    count -= n;
  }
}

}  // namespace

TEST(DatagramQueue, HandsOutWholeDatagramsInOrderAcrossBlocks) {
  DatagramQueue q;
  int next_in = 0, next_out = 0;
  std::size_t bytes = 0;
  // Batches of 64 interleaved with reading some, so that the queue spans
  // several blocks and reuses those read.
  for (int round = 0; round < 200; ++round) {
    receive_batch(q, next_in, 64);
    for (int i = 0; i < 64; ++i) bytes += datagram(next_in + i).size();
    next_in += 64;
    for (int k = 0; k < (round % 3 == 0 ? 100 : 20) && !q.empty(); ++k) {
      const auto d = q.front();
      q.pop();
      // Still readable after its pop, its block given back or not.
      ASSERT_EQ(d.bytes, datagram(next_out));
      EXPECT_EQ(d.length, d.bytes.size());
      EXPECT_EQ(d.sender_port, 5644);
      EXPECT_EQ(d.sender_address, 0x0100007Fu);
      bytes -= d.bytes.size();
      ++next_out;
      EXPECT_EQ(q.bytes(), bytes);
    }
  }
  EXPECT_EQ(q.size(), static_cast<std::size_t>(next_in - next_out));
  while (!q.empty()) {
    const auto d = q.front();
    q.pop();
    ASSERT_EQ(d.bytes, datagram(next_out++));
  }
  EXPECT_EQ(next_out, next_in);
  EXPECT_EQ(q.bytes(), 0u);
}

TEST(DatagramQueue, KeepsACutDatagramsLengthAndTakesBytesFromElsewhere) {
  DatagramQueue q;
  const std::string big(3000, 'x');
  unsigned n = 1;
  char* room = q.room(n, 2048);
  big.copy(room, 2048);
  q.push(room, 2048, big.size(), 1, 2);
  q.push("tail", 4, 4, 3, 4);  // bytes not in the room
  EXPECT_EQ(q.front().bytes, big.substr(0, 2048));
  EXPECT_EQ(q.front().length, 3000u);
  q.pop();
  EXPECT_EQ(q.front().bytes, "tail");
  q.clear();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.bytes(), 0u);
  receive_batch(q, 7, 3);
  EXPECT_EQ(q.front().bytes, datagram(7));
}
