#include "datagram_queue.h"

#include "growth.h"

namespace netcat::detail {

void DatagramQueue::push(std::string_view datagram) {
  reserve_for(data_, datagram.size());
  reserve_for(entries_, 1);
  entries_.push_back({data_.size(), datagram.size()});
  data_.append(datagram);
  bytes_ += datagram.size();
}

std::string DatagramQueue::pop() {
  const Entry e = entries_[head_++];
  std::string datagram = data_.substr(e.offset, e.size);
  bytes_ -= e.size;
  if (empty()) clear();
  return datagram;
}

void DatagramQueue::clear() {
  head_ = 0;
  bytes_ = 0;
  data_.clear();
  entries_.clear();
}

void DatagramQueue::shrink() {
  if (empty() && data_.capacity() > kLargeBuffer) {
    std::string().swap(data_);
    std::vector<Entry>().swap(entries_);
  }
}

}  // namespace netcat::detail
