// Internal: strict UTF-8 validation, which says where text stops being
// UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace netcat::utf8 {

// Offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values past U+10FFFF rejected),
// or nothing when the whole text is well-formed.
std::optional<std::size_t> first_invalid(std::string_view s);

}  // namespace netcat::utf8
