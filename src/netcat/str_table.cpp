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
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "netcat.h"
#include "text_form.h"
#include "utf8.h"

namespace netcat {
namespace {

using Json = nlohmann::json;
using T = Json::value_t;

// ---- sort keys ----

enum class Rank { null, number, text, array, object };

Rank rank_of(const Json& v) {
  switch (v.type()) {
    case T::null: return Rank::null;
    case T::string: return Rank::text;
    case T::array: return Rank::array;
    case T::object: return Rank::object;
    default: return Rank::number;  // integers, fractions, true, false
  }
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

// Numbers, with true and false as 1 and 0, compared by value.
int compare_numbers(const Json& a, const Json& b) {
  const Json one_a = a.is_boolean() ? Json(a.get<bool>() ? 1 : 0) : a;
  const Json one_b = b.is_boolean() ? Json(b.get<bool>() ? 1 : 0) : b;
  const T ta = one_a.type(), tb = one_b.type();
  if (ta == T::number_float && tb == T::number_float) {
    return three_way(one_a.get<double>(), one_b.get<double>());
  }
  if (ta == T::number_float) return -compare_numbers(one_b, one_a);
  if (tb == T::number_float) {
    return ta == T::number_unsigned ? compare_uint_double(one_a.get<std::uint64_t>(), one_b.get<double>())
                                    : compare_int_double(one_a.get<std::int64_t>(), one_b.get<double>());
  }
  if (ta == T::number_unsigned && tb == T::number_unsigned) {
    return three_way(one_a.get<std::uint64_t>(), one_b.get<std::uint64_t>());
  }
  if (ta == T::number_unsigned) return -compare_int_uint(one_b.get<std::int64_t>(), one_a.get<std::uint64_t>());
  if (tb == T::number_unsigned) return compare_int_uint(one_a.get<std::int64_t>(), one_b.get<std::uint64_t>());
  return three_way(one_a.get<std::int64_t>(), one_b.get<std::int64_t>());
}

// True when sort key a orders before b.
bool key_less(const Json& a, const Json& b) {
  const Rank ra = rank_of(a), rb = rank_of(b);
  if (ra != rb) return ra < rb;
  switch (ra) {
    case Rank::null: return false;
    case Rank::number: return compare_numbers(a, b) < 0;
    // UTF-8 byte order is code point order; std::string compares bytes as
    // unsigned char.
    case Rank::text: return a.get_ref<const std::string&>() < b.get_ref<const std::string&>();
    default: return text_form::cell(a) < text_form::cell(b);
  }
}

// ---- layout ----

const Json* member(const Row& row, const std::string& name) {
  if (!row.is_object()) return nullptr;
  auto it = row.find(name);
  return it == row.end() ? nullptr : &*it;
}

void pad(std::string& out, std::size_t count) { out.append(count, ' '); }

// One cell's text, made once and used for both the widths and the lines.
struct Cell {
  std::string text;
  std::size_t width = 0;   // in terminal columns
  bool right = false;      // numbers are right-aligned
};

std::vector<Cell> cells_of(const Row& row, const std::vector<std::string>& columns) {
  std::vector<Cell> cells(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (const Json* v = member(row, columns[c])) {
      cells[c].text = text_form::cell(*v);
      cells[c].width = utf8::display_width(cells[c].text);
      cells[c].right = v->is_number();
    }
  }
  return cells;
}

std::vector<const Row*> ordered(const Rows& rows, const std::optional<std::string>& orderby) {
  std::vector<const Row*> order;
  for (const Row& row : rows) order.push_back(&row);
  if (orderby) {
    static const Json zero = 0;
    auto key = [&](const Row* row) -> const Json& {
      const Json* v = member(*row, *orderby);
      return v ? *v : zero;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const Row* a, const Row* b) { return key_less(key(a), key(b)); });
  }
  return order;
}

}  // namespace

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby) {
  // Names are escaped like cells, so that no name can break the header line.
  std::vector<std::string> names;
  std::vector<std::size_t> widths;
  for (const auto& column : columns) {
    names.push_back(one_line(column));
    widths.push_back(rows.empty() ? utf8::display_width(names.back()) : 0);
  }
  // Cells in the order of the answer; the widths never depend on the order.
  std::vector<std::vector<Cell>> cells;
  cells.reserve(rows.size());
  for (const Row& row : rows) {
    cells.push_back(cells_of(row, columns));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      widths[c] = std::max(widths[c], cells.back()[c].width);
    }
  }
  for (auto& w : widths) w = std::max<std::size_t>(w, 1);

  std::string out;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // A wide character that does not fit whole is left out; a blank fills
    // its column.
    const auto [head, head_width] = utf8::first_columns(names[c], widths[c]);
    out += head;
    pad(out, widths[c] - head_width + 1);
  }
  out += '\n';
  for (const Row* row : ordered(rows, orderby)) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(row - rows.data())][c];
      const std::size_t fill = widths[c] - cell.width;
      if (cell.right) {
        pad(out, fill);
        out += cell.text;
        out += ' ';
      } else {
        out += cell.text;
        pad(out, fill + 1);
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace netcat
