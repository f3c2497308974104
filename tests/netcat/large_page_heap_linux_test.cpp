// The command-line tool keeps its heap on large pages: every block of an
// answer, a datagram's or a whole table's, must lie in a 2 MiB page that
// the system may give whole. A block in the heap's first, partly used
// 2 MiB, or beyond the marked region, would cost a page fault per 4 KiB
// again.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "large_page_heap.h"

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// The address ranges marked for large pages ("hg" among the VmFlags).
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> marked_ranges() {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> marked;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::pair<std::uintptr_t, std::uintptr_t> range{};
  while (std::getline(smaps, line)) {
    if (line.rfind("VmFlags:", 0) == 0) {
      if ((line + " ").find(" hg ") != std::string::npos) marked.push_back(range);
    } else if (line.find('-') != std::string::npos && std::isxdigit(static_cast<unsigned char>(line[0]))) {
      std::istringstream in(line);
      char dash = 0;
      in >> std::hex >> range.first >> dash >> range.second;
    }
  }
  return marked;
}

// Whether the whole large page around the block's first byte is marked.
bool on_large_page(const void* block,
                   const std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& marked) {
  const auto page = reinterpret_cast<std::uintptr_t>(block) & ~(kLargePage - 1);
  for (const auto& [begin, end] : marked) {
    if (begin <= page && page + kLargePage <= end) return true;
  }
  return false;
}

// In a process of its own: the allocator's options hold for the whole
// process. Exits 0, or with the number of the first kind of block that
// missed.
int child() {
  netcat::detail::keep_heap_on_large_pages(std::size_t{64} << 20);
  std::vector<void*> small;
  small.reserve(20000);
  for (int i = 0; i < 20000; ++i) small.push_back(std::malloc(200));
  void* table = std::malloc(std::size_t{3} << 20);
  void* largest = std::malloc(std::size_t{30} << 20);
  const auto marked = marked_ranges();
  for (void* block : small) {
    if (!on_large_page(block, marked)) return 1;
  }
  if (!on_large_page(table, marked)) return 2;
  if (!on_large_page(largest, marked)) return 3;
  return 0;
}

}  // namespace

TEST(LargePageHeap, EveryBlockOfAnAnswerLiesOnAMarkedLargePage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator keeps a heap of its own";
#endif
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) std::_Exit(child());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a small block, 2: a table's, 3: a block of 30 MiB";
}
