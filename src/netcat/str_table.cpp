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
// their cell text. The sort is stable.
#include "str_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "growth.h"
#include "netcat.h"
#include "text_form.h"
#include "utf8.h"

namespace netcat {
namespace {

using T = JsonView::Kind;
using SortKey = TableBuilder::SortKey;
using Rank = SortKey::Rank;

// ---- sort keys ----

SortKey key_of(const std::optional<JsonView>& v) {
  SortKey key;  // a missing member counts as the number 0
  if (!v) return key;
  switch (v->kind()) {
    case T::null: key.rank = Rank::null; break;
    case T::string: key.rank = Rank::text; key.text = v->text(); break;
    case T::array: key.rank = Rank::array; key.text = text_form::cell(*v); break;
    case T::object: key.rank = Rank::object; key.text = text_form::cell(*v); break;
    case T::boolean: key.integer = v->boolean() ? 1 : 0; break;
    case T::number_unsigned:
      key.number = T::number_unsigned;
      key.unsigned_integer = v->unsigned_integer();
      break;
    case T::number_float: key.number = T::number_float; key.fraction = v->fraction(); break;
    default: key.integer = v->integer(); break;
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
  if (ta == T::number_float && tb == T::number_float) return three_way(a.fraction, b.fraction);
  if (ta == T::number_float) return -compare_numbers(b, a);
  if (tb == T::number_float) {
    return ta == T::number_unsigned ? compare_uint_double(a.unsigned_integer, b.fraction)
                                    : compare_int_double(a.integer, b.fraction);
  }
  if (ta == T::number_unsigned && tb == T::number_unsigned) {
    return three_way(a.unsigned_integer, b.unsigned_integer);
  }
  if (ta == T::number_unsigned) return -compare_int_uint(b.integer, a.unsigned_integer);
  if (tb == T::number_unsigned) return compare_int_uint(a.integer, b.unsigned_integer);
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
}

void TableBuilder::add(const JsonView& row) {
  row.find_each(wanted_, found_);
  // Room for a row of the usual size; a larger one grows the text itself.
  reserve_for(text_, 1024);
  reserve_for(starts_, 1);
  reserve_for(cells_, columns_.size());
  if (orderby_) reserve_for(keys_, 1);
  starts_.push_back(text_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    Cell cell;
    if (const std::optional<JsonView>& v = found_[c]) {
      const std::size_t start = text_.size();
      text_form::append_cell(text_, *v);
      const std::string_view text = std::string_view(text_).substr(start);
      if (text.size() > kMaxCell) {
        throw Failure("a value of " + std::to_string(text.size()) +
                      " bytes is too long for a table cell");
      }
      cell.size = static_cast<std::uint32_t>(text.size());
      cell.width = static_cast<std::uint32_t>(utf8::display_width(text));
      cell.right = v->is_number();
    }
    widths_[c] = std::max<std::size_t>(widths_[c], cell.width);
    cells_.push_back(cell);
  }
  if (orderby_) keys_.push_back(key_of(found_.back()));
  ++rows_;
}

std::string TableBuilder::finish() const {
  // Names are escaped like cells, so that no name can break the header line.
  std::vector<std::string> names;
  std::vector<std::size_t> widths = widths_;  // never dependent on the order
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    names.push_back(one_line(columns_[c]));
    if (rows_ == 0) widths[c] = utf8::display_width(names.back());
    widths[c] = std::max<std::size_t>(widths[c], 1);
  }

  // The text is made in one piece of memory of its final size (and room
  // for the line feed the front end adds), never grown and copied.
  std::size_t bytes = 1;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const auto [head, head_width] = utf8::first_columns(names[c], widths[c]);
    bytes += head.size() + widths[c] - head_width + 1;
  }
  for (const Cell& cell : cells_) bytes += cell.size - cell.width + 1;
  for (const std::size_t w : widths) bytes += rows_ * w;
  bytes += rows_;
  std::string out;
  reserve_for(out, bytes + 1);

  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // A wide character that does not fit whole is left out; a blank fills
    // its column.
    const auto [head, head_width] = utf8::first_columns(names[c], widths[c]);
    out += head;
    pad(out, widths[c] - head_width + 1);
  }
  out += '\n';

  // Rows in the order of the answer, or stably by their sort keys.
  std::vector<std::size_t> order(rows_);
  for (std::size_t r = 0; r < rows_; ++r) order[r] = r;
  if (orderby_) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return key_less(keys_[a], keys_[b]);
    });
  }
  for (const std::size_t r : order) {
    std::size_t offset = starts_[r];
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const Cell& cell = cells_[r * columns_.size() + c];
      const std::string_view text = std::string_view(text_).substr(offset, cell.size);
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
  }
  return out;
}

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby) {
  TableBuilder table(columns, orderby);
  for (const Row& row : rows) table.add(JsonView(row));
  return table.finish();
}

}  // namespace netcat
