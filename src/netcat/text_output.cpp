// Output text made in blocks.
#include "text_output.h"

namespace netcat {

void end_unit(std::string& block, Text& blocks) {
  if (block.size() < kTextBlock) return;
  blocks.push_back(std::move(block));
  block = std::string();
  // A usual row past the block's end stays in the block's memory; a longer
  // one grows the block as any string grows.
  block.reserve(kTextBlock + kTextBlock / 4);
}

void end_unit(std::string& block, Text& blocks, const BlockSink& sink) {
  if (!sink) return end_unit(block, blocks);
  if (block.size() < kTextBlock) return;
  sink(block);
  block.clear();
}

std::string joined(const Text& pieces) {
  std::size_t size = 0;
  for (const std::string& p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (const std::string& p : pieces) out += p;
  return out;
}

}  // namespace netcat
