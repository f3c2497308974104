#include "netcat/address_order.h"

namespace netcat {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to max_digits decimal digits at text[pos] into value, which must
// not exceed max and must not be followed by a further digit; advances pos.
bool read_number(std::string_view text, std::size_t& pos, int max_digits, std::uint32_t max,
                 std::uint32_t& value) {
  value = 0;
  int digits = 0;
  while (pos < text.size() && digits < max_digits && is_digit(text[pos])) {
    value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0 && value <= max && (pos == text.size() || !is_digit(text[pos]));
}

// A dotted IPv4 address, then separator and a number of 1 to max_digits
// digits up to max, ending the text: the address shifted left by
// suffix_bits, with the number below it.
std::optional<std::uint64_t> address_then(std::string_view text, char separator, int max_digits,
                                          std::uint32_t max, int suffix_bits) {
  std::size_t pos = 0;
  std::uint64_t address = 0;
  std::uint32_t part = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (pos >= text.size() || text[pos++] != '.')) return std::nullopt;
    if (!read_number(text, pos, 3, 255, part)) return std::nullopt;
    address = (address << 8) | part;
  }
  if (pos >= text.size() || text[pos++] != separator) return std::nullopt;
  if (!read_number(text, pos, max_digits, max, part) || pos != text.size()) return std::nullopt;
  return (address << suffix_bits) | part;
}

}  // namespace

std::optional<std::uint64_t> ip4addr_sort_key(std::string_view text) {
  return address_then(text, '/', 2, 32, 8);
}

std::optional<std::uint64_t> sockaddr_sort_key(std::string_view text) {
  return address_then(text, ':', 5, 65535, 16);
}

}  // namespace netcat
