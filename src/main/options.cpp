#include "options.h"

#include <algorithm>

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "netcat.h"

namespace monitor {
namespace {

const char kProgram[] = "tolvexa-monitor";

struct OptionDef {
  const char* letter;  // nullptr: long name only
  const char* name;
  const char* value;   // name of the value in the help, nullptr for a flag
  const char* help;
};

const OptionDef kHelp{"h", "help", nullptr, "show this help message and exit"};
const OptionDef kVersion{nullptr, "version", nullptr, "show the version and exit"};
const OptionDef kPort{"t", "mgmtport", "PORT", "Management Port (default=5644)"};
const OptionDef kKey{"k", "key", "KEY", "Password for mgmt commands"};

// One table drives the parser and the help text.
const OptionDef* const kOptions[] = {&kHelp, &kVersion, &kPort, &kKey};

// The toolkit's documented command-line options, which it reads itself from
// the same command line: known here only so that they are no usage error.
struct ToolkitOption {
  const char* name;
  bool takesValue;
};
const ToolkitOption kToolkitOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},     {"qmljsdebugger", true},      {"qwindowgeometry", true},
    {"qwindowicon", true}, {"qwindowtitle", true},      {"session", true},
    {"display", true},    {"geometry", true},           {"style", true},
    {"stylesheet", true}, {"reverse", false},           {"widgetcount", false},
    {"nograb", false},    {"dograb", false},            {"sync", false},
};

QStringList namesOf(const OptionDef& o) {
  QStringList names;
  if (o.letter) names << QString::fromLatin1(o.letter);
  names << QString::fromLatin1(o.name);
  return names;
}

// "-t/--mgmtport": how messages name an option.
std::string label(const OptionDef& o) {
  return (o.letter ? std::string("-") + o.letter + "/" : std::string()) + "--" + o.name;
}

QString nameOf(const OptionDef& o) { return QString::fromLatin1(o.name); }

// The programs' one port rule (1 to 65535): a text that is no integer is a
// usage error; an integer outside the range passes through as BadPort.
int parsePort(const QString& text) {
  try {
    return netcat::parse_port(text.toStdString());
  } catch (const netcat::BadPort& e) {
    if (e.integer) throw;
    throw UsageError("option " + label(kPort) + ": " + e.what());
  }
}

// An option word's name, without its dashes and any "=value".
QString wordName(const QString& word) {
  int start = 0;
  while (start < word.size() && start < 2 && word[start] == QLatin1Char('-')) ++start;
  return word.mid(start).section(QLatin1Char('='), 0, 0);
}

// How messages name a toolkit option ("-platform"), or one of ours.
std::string labelOf(const QString& name) {
  for (const OptionDef* o : kOptions) {
    if (name == QLatin1String(o->name) || (o->letter && name == QLatin1String(o->letter))) {
      return label(*o);
    }
  }
  return "-" + name.toStdString();
}

bool takesValue(const QString& name) {
  for (const OptionDef* o : kOptions) {
    if (name == QLatin1String(o->name) || (o->letter && name == QLatin1String(o->letter))) {
      return o->value != nullptr;
    }
  }
  for (const ToolkitOption& t : kToolkitOptions) {
    if (name == QLatin1String(t.name)) return t.takesValue;
  }
  return false;
}

// The parser's complaint in the wording of the other two programs (that of
// getopt): an unknown option named as typed, "needs a value", "takes no
// value". The parser refuses a command line for one of these three only.
std::string parseError(const QCommandLineParser& parser, const QStringList& arguments) {
  const QStringList options = arguments.mid(1);
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString unknown = parser.unknownOptionNames().first();
    for (const QString& word : options) {
      if (word == QLatin1String("--")) break;
      // Named without a value given with "=", which may be a password
      // typed under a mistyped name ("--kye=SECRET").
      if (word.startsWith(QLatin1Char('-')) && wordName(word) == unknown) {
        return "unrecognized option '" +
               netcat::one_line(word.section(QLatin1Char('='), 0, 0).toStdString()) + "'";
      }
    }
    return "unrecognized option '-" + netcat::one_line(unknown.toStdString()) + "'";
  }
  // A value is missing only after the last word: any word that follows an
  // option is taken as its value.
  if (!options.isEmpty()) {
    const QString& last = options.last();
    if (last.startsWith(QLatin1Char('-')) && !last.contains(QLatin1Char('=')) &&
        takesValue(wordName(last))) {
      return "option " + labelOf(wordName(last)) + " needs a value";
    }
  }
  for (const QString& word : options) {
    if (word == QLatin1String("--")) break;
    if (word.startsWith(QLatin1Char('-')) && word.contains(QLatin1Char('=')) &&
        !takesValue(wordName(word))) {
      return "option " + labelOf(wordName(word)) + " takes no value";
    }
  }
  return parser.errorText().toStdString();
}

// A key given as the next word that begins with "--" is most likely the
// next option, which a missing key would swallow: a usage error that does
// not quote the word, since it may be the key itself. A key that does
// begin so is given as --key=KEY or in TOLVEXA_KEY.
void checkKeyWord(const QStringList& arguments) {
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    const QString& word = arguments[i];
    if (word == QLatin1String("--")) return;
    if (!word.startsWith(QLatin1Char('-')) || word.contains(QLatin1Char('='))) continue;
    const QString name = wordName(word);
    if (name != QLatin1String(kKey.name) && name != QLatin1String(kKey.letter)) continue;
    if (arguments[i + 1].startsWith(QLatin1String("--"))) {
      throw UsageError("option " + label(kKey) +
                       " needs a value (KEY), but the word after it begins with \"--\"; a KEY "
                       "that begins with \"--\" is given as --key=KEY or in TOLVEXA_KEY");
    }
    ++i;  // the key
  }
}

// The module's check of a key, which would otherwise fail every refresh.
std::optional<std::string> checkedKey(std::optional<std::string> key) {
  if (!key) return key;
  try {
    netcat::check_key(*key);
  } catch (const netcat::Failure& e) {
    throw UsageError(e.what());
  }
  return key;
}

}  // namespace

Options parseOptions(const QStringList& arguments,
                     const std::optional<std::string>& environmentKey) {
  QCommandLineParser parser;
  // The toolkit's options are single-dash words ("-platform"); read that
  // way, "-t" and "-k" are still the one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const OptionDef* o : kOptions) {
    parser.addOption(QCommandLineOption(namesOf(*o), QString(),
                                        o->value ? QString::fromLatin1(o->value) : QString()));
  }
  for (const ToolkitOption& t : kToolkitOptions) {
    QCommandLineOption option(QString::fromLatin1(t.name), QString(),
                              t.takesValue ? QStringLiteral("value") : QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  checkKeyWord(arguments);
  if (!parser.parse(arguments)) throw UsageError(parseError(parser, arguments));
  if (!parser.positionalArguments().isEmpty()) {
    throw UsageError("unexpected argument '" + parser.positionalArguments().first().toStdString() +
                     "'");
  }

  Options options;
  if (parser.isSet(nameOf(kHelp))) {
    options.action = Options::Action::help;
    return options;
  }
  if (parser.isSet(nameOf(kVersion))) {
    options.action = Options::Action::version;
    return options;
  }
  if (parser.isSet(nameOf(kPort))) {
    options.port = parsePort(parser.value(nameOf(kPort)));
    options.portGiven = true;
  }
  // The key travels as the bytes it was given as, like tolvexa-query's.
  options.key = checkedKey(
      parser.isSet(nameOf(kKey))
          ? std::optional<std::string>(parser.value(nameOf(kKey)).toLocal8Bit().toStdString())
          : environmentKey);
  return options;
}

std::string usageText() {
  return std::string("usage: ") + kProgram + " [-h] [--version] [-t PORT] [-k KEY] [Qt options]\n";
}

std::string helpText() {
  std::string out = usageText();
  out += "\nWatch the peers of the running local quorin edge\n\noptions:\n";
  for (const OptionDef* o : kOptions) {
    std::string left = "  ";
    if (o->letter) left += std::string("-") + o->letter + ", ";
    left += std::string("--") + o->name;
    if (o->value) left += std::string(" ") + o->value;
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    out += left + o->help + "\n";
  }
  out +=
      "\nThe toolkit's own options (-platform, -style, ...) are accepted too.\n"
      "\nenvironment:\n"
      "  TOLVEXA_KEY           the password when -k is not given; unlike a command\n"
      "                        line, other local users cannot read it\n";
  return out;
}

std::string versionText() { return std::string(kProgram) + " " + TOLVEXA_VERSION + "\n"; }

}  // namespace monitor
