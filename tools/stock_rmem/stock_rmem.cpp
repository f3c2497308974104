// An LD_PRELOAD shim that gives a program the receive buffers of a stock
// Linux system: every SO_RCVBUF request is capped at 212992 bytes, the
// default net.core.rmem_max, just as the kernel caps it there (and then
// doubles it for its bookkeeping). A machine tuned for larger buffers can
// so run a client as an untuned one would, for the tests and benchmarks of
// bursts that overflow the buffer.
//
//   LD_PRELOAD=build/lib/libstock_rmem.so tolvexa-query --raw edges
#include <dlfcn.h>
#include <sys/socket.h>

namespace {

constexpr int kStockRmemMax = 212992;

using SetSockOpt = int (*)(int, int, int, const void*, socklen_t);

}  // namespace

extern "C" int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  static const auto real = reinterpret_cast<SetSockOpt>(dlsym(RTLD_NEXT, "setsockopt"));
  if (level == SOL_SOCKET && name == SO_RCVBUF && length == sizeof(int) &&
      *static_cast<const int*>(value) > kStockRmemMax) {
    return real(fd, level, name, &kStockRmemMax, length);
  }
  return real(fd, level, name, value, length);
}
