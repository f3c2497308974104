// The desktop program's command line: its own options beside the toolkit's.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <QStringList>

namespace monitor {

struct Options {
  enum class Action { run, help, version };
  Action action = Action::run;
  int port = 5644;
  bool portGiven = false;  // -t given: the port wins over the remembered one
  std::optional<std::string> key;  // the bytes given (UTF-8 in a UTF-8 locale)
};

// A command line the program cannot run with; what() says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads arguments (the program's name first, as QCoreApplication gives
// them). The toolkit's own options (-platform, -style, ...) are accepted and
// left for it. environmentKey is TOLVEXA_KEY, used when there is no -k.
// Throws UsageError, or netcat::BadPort for a port that is an integer but
// no UDP port (a failure, not a usage error).
Options parseOptions(const QStringList& arguments,
                     const std::optional<std::string>& environmentKey);

// The short usage line, the help text and the version line.
std::string usageText();
std::string helpText();
std::string versionText();

}  // namespace monitor
