// Lets GoogleTest print QString values (and lists of them) as text.
#pragma once

#include <ostream>

#include <QString>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
