// Aligned plain-text tables of rows.
//
// How a member's value is written in a cell (the edge's tables carry only
// text and integers; the rest is decided here):
//   text              as it is, left-aligned; control characters become
//                     escapes ("\n", "\u001b") so every row stays one line
//                     and the edge cannot steer the terminal
//   integer           decimal, right-aligned
//   fraction          shortest round-trip form ("0.5", "100.0"), right-aligned
//   true, false, null those words, left-aligned
//   array, object     compact JSON on one line ({"a":1}), left-aligned
// Widths count terminal columns of these texts: East Asian wide characters
// take two, combining and zero-width ones none, so columns line up after
// Chinese names too.
//
// Sort order (--orderby): a missing member counts as the number 0; null
// first, then numbers by value (true and false as 1 and 0, integers and
// fractions compared exactly), then texts by code points (a beginning
// before the longer text), then arrays, then objects, each of these two by
// their cell text. The sort is stable. The address members sort by value,
// as in the window: an ip4addr by address then prefix length, a sockaddr by
// address then port, each before the texts that are no address.
#include "str_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "netcat.h"
#include "netcat/address_order.h"
#include "netcat/row.h"
#include "text_form.h"
#include "text_output.h"
#include "text_width.h"

namespace netcat {
namespace {

namespace dom = simdjson::dom;
using SortKey = TableBuilder::SortKey;
using Rank = SortKey::Rank;
using T = SortKey::Number;

// ---- sort keys ----

std::string cell_of(dom::element v) {
  std::string text;
  text_form::append_cell(text, v);
  return text;
}

SortKey key_of(const std::optional<dom::element>& v) {
  SortKey key;  // a missing member counts as the number 0
  if (!v) return key;
  switch (v->type()) {
    case dom::element_type::NULL_VALUE: key.rank = Rank::null; break;
    case dom::element_type::STRING: key.rank = Rank::text; key.text = v->get_string().value_unsafe(); break;
    case dom::element_type::ARRAY: key.rank = Rank::array; key.text = cell_of(*v); break;
    case dom::element_type::OBJECT: key.rank = Rank::object; key.text = cell_of(*v); break;
    case dom::element_type::BOOL: key.integer = v->get_bool().value_unsafe() ? 1 : 0; break;
    case dom::element_type::UINT64:
      key.number = T::unsigned_integer;
      key.unsigned_integer = v->get_uint64().value_unsafe();
      break;
    case dom::element_type::DOUBLE:
      key.number = T::fraction;
      key.fraction = v->get_double().value_unsafe();
      break;
    case dom::element_type::INT64: key.integer = v->get_int64().value_unsafe(); break;
  }
  return key;
}

template <typename A>
int three_way(A a, A b) { return a < b ? -1 : b < a ? 1 : 0; }

// Compares an integer with a double exactly (no rounding of the integer).
int compare_int_double(std::int64_t i, double d) {
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double whole = std::trunc(d);
  if (int c = three_way<std::int64_t>(i, static_cast<std::int64_t>(whole))) return c;
  return three_way(0.0, d - whole);
}

int compare_uint_double(std::uint64_t u, double d) {
  if (d < 0) return 1;
  if (d >= 18446744073709551616.0) return -1;
  const double whole = std::trunc(d);
  if (int c = three_way<std::uint64_t>(u, static_cast<std::uint64_t>(whole))) return c;
  return three_way(0.0, d - whole);
}

int compare_int_uint(std::int64_t i, std::uint64_t u) {
  return i < 0 ? -1 : three_way<std::uint64_t>(static_cast<std::uint64_t>(i), u);
}

// Numbers (true and false already 1 and 0) compared by value.
int compare_numbers(const SortKey& a, const SortKey& b) {
  const T ta = a.number, tb = b.number;
  if (ta == T::fraction && tb == T::fraction) return three_way(a.fraction, b.fraction);
  if (ta == T::fraction) return -compare_numbers(b, a);
  if (tb == T::fraction) {
    return ta == T::unsigned_integer ? compare_uint_double(a.unsigned_integer, b.fraction)
                                    : compare_int_double(a.integer, b.fraction);
  }
  if (ta == T::unsigned_integer && tb == T::unsigned_integer) {
    return three_way(a.unsigned_integer, b.unsigned_integer);
  }
  if (ta == T::unsigned_integer) return -compare_int_uint(b.integer, a.unsigned_integer);
  if (tb == T::unsigned_integer) return compare_int_uint(a.integer, b.unsigned_integer);
  return three_way(a.integer, b.integer);
}

// True when sort key a orders before b.
bool key_less(const SortKey& a, const SortKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  switch (a.rank) {
    case Rank::null: return false;
    case Rank::number: return compare_numbers(a, b) < 0;
    // UTF-8 byte order is code point order; std::string compares bytes as
    // unsigned char. Arrays and objects compare by their cell texts.
    case Rank::text:
      if (a.address && b.address) return *a.address < *b.address;
      if (a.address || b.address) return a.address.has_value();
      return a.text < b.text;
    default: return a.text < b.text;
  }
}

void pad(std::string& out, std::size_t count) { out.append(count, ' '); }

// What a cell's layout can hold (Cell keeps 31 bits for a width).
constexpr std::size_t kMaxCell = (std::size_t{1} << 31) - 1;

}  // namespace

TableBuilder::TableBuilder(std::vector<std::string> columns, std::optional<std::string> orderby)
    : columns_(std::move(columns)),
      orderby_(std::move(orderby)),
      wanted_(columns_),
      widths_(columns_.size(), 0) {
  if (orderby_) wanted_.push_back(*orderby_);
  if (orderby_ == "ip4addr") address_key_ = ip4addr_sort_key;
  if (orderby_ == "sockaddr") address_key_ = sockaddr_sort_key;
}

void TableBuilder::add(const dom::object& row) {
  // One pass over the row's members; of a name given twice, the last value
  // counts.
  found_.assign(wanted_.size(), std::nullopt);
  for (const dom::key_value_pair member : row) {
    if (is_reply_member(member.key)) continue;
    for (std::size_t w = 0; w < wanted_.size(); ++w) {
      if (member.key == wanted_[w]) found_[w] = member.value;
    }
  }
  starts_.emplace_back(static_cast<std::uint32_t>(text_blocks_.size()),
                       static_cast<std::uint32_t>(text_.size()));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    Cell cell;
    if (const std::optional<dom::element>& v = found_[c]) {
      const std::size_t start = text_.size();
      text_form::append_cell(text_, *v);
      const std::string_view text = std::string_view(text_).substr(start);
      if (text.size() > kMaxCell) {
        throw Failure("a value of " + std::to_string(text.size()) +
                      " bytes is too long for a table cell");
      }
      cell.size = static_cast<std::uint32_t>(text.size());
      cell.width = static_cast<std::uint32_t>(utf8::display_width(text));
      const dom::element_type type = v->type();
      cell.right = type == dom::element_type::INT64 || type == dom::element_type::UINT64 ||
                   type == dom::element_type::DOUBLE;
    }
    widths_[c] = std::max<std::size_t>(widths_[c], cell.width);
    cells_.push_back(cell);
  }
  if (orderby_) {
    keys_.push_back(key_of(found_.back()));
    SortKey& key = keys_.back();
    if (address_key_ && key.rank == Rank::text) key.address = address_key_(key.text);
  }
  ++rows_;
  end_unit(text_, text_blocks_);
}

Text TableBuilder::finish(const BlockSink& sink) const {
  // Names are escaped like cells, so that no name can break the header line.
  std::vector<std::string> names;
  std::vector<std::size_t> widths = widths_;  // never dependent on the order
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    names.push_back(one_line(columns_[c]));
    if (rows_ == 0) widths[c] = utf8::display_width(names.back());
    widths[c] = std::max<std::size_t>(widths[c], 1);
  }

  Text blocks;
  std::string out;
  out.reserve(kTextBlock + kTextBlock / 4);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // A wide character that does not fit whole is left out; a blank fills
    // its column.
    const auto [head, head_width] = utf8::first_columns(names[c], widths[c]);
    out += head;
    pad(out, widths[c] - head_width + 1);
  }
  out += '\n';

  // Rows in the order of the answer, or stably by their sort keys.
  std::vector<std::size_t> order;
  if (orderby_) {
    order.resize(rows_);
    for (std::size_t r = 0; r < rows_; ++r) order[r] = r;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return key_less(keys_[a], keys_[b]);
    });
  }
  for (std::size_t i = 0; i < rows_; ++i) {
    const std::size_t r = orderby_ ? order[i] : i;
    const auto [block, start] = starts_[r];
    const std::string_view cells = block < text_blocks_.size() ? text_blocks_[block] : text_;
    std::size_t offset = start;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const Cell& cell = cells_[r * columns_.size() + c];
      const std::string_view text = cells.substr(offset, cell.size);
      offset += cell.size;
      const std::size_t fill = widths[c] - cell.width;
      if (cell.right) {
        pad(out, fill);
        out += text;
        out += ' ';
      } else {
        out += text;
        pad(out, fill + 1);
      }
    }
    out += '\n';
    end_unit(out, blocks, sink);
  }
  blocks.push_back(std::move(out));
  return blocks;
}

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby) {
  TableBuilder table(columns, orderby);
  // Each row as the decoder would give it: its compact text read back.
  dom::parser parser;
  for (const Row& row : rows) {
    std::string text;
    try {
      text = row.dump();
    } catch (const nlohmann::json::exception&) {
      throw Failure("text is not valid UTF-8");
    }
    const dom::element e = parser.parse(text).value();
    if (e.type() == dom::element_type::OBJECT) {
      table.add(e.get_object().value_unsafe());
    } else {
      table.add(parser.parse("{}", 2).value().get_object().value_unsafe());  // no members
    }
  }
  return joined(table.finish());
}

}  // namespace netcat
