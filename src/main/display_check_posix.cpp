#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include "display_check.h"

namespace monitor {
namespace {

QtMessageHandler previousHandler = nullptr;
// Composed before the toolkit starts, so that the handler only prints.
std::string whatWasTried;

// The value after a toolkit option such as "-platform" ("--platform" too).
const char* optionValue(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, name) == 0) return argv[i + 1];
  }
  return nullptr;
}

std::string describeAttempt(int argc, char** argv) {
  std::string platform = "xcb";  // the toolkit's default here
  if (const char* p = optionValue(argc, argv, "-platform")) {
    platform = p;
  } else if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    platform = qgetenv("QT_QPA_PLATFORM").toStdString();
  }
  std::string out = "platform \"" + platform + "\"";
  const bool wayland = platform.rfind("wayland", 0) == 0;
  if (platform.rfind("xcb", 0) == 0 || wayland) {
    const char* variable = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char* display = wayland ? nullptr : optionValue(argc, argv, "-display");
    if (display == nullptr && qEnvironmentVariableIsSet(variable)) display = std::getenv(variable);
    if (display == nullptr || *display == '\0') {
      out += std::string(", ") + variable + " not set";
    } else {
      out += std::string(", ") + variable + "=\"" + display + "\"";
    }
  }
  return out;
}

void fatalEndsQuietly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    previousHandler(type, context, message);
    return;
  }
  std::fprintf(stderr,
               "tolvexa-monitor: cannot open a window: no display (%s).\n"
               "Run it in a desktop session, set DISPLAY to a running X server "
               "(for example DISPLAY=:0), or choose a platform with -platform "
               "(for example -platform wayland).\n",
               whatWasTried.c_str());
  std::fflush(stderr);
  // Inside the toolkit's start-up: nothing of the program is to be kept,
  // and nothing may run that the abort would not have run either.
  std::_Exit(1);
}

}  // namespace

void guardDisplayStart(int argc, char** argv) {
  whatWasTried = describeAttempt(argc, argv);
  previousHandler = qInstallMessageHandler(fatalEndsQuietly);
}

void displayOpened() { qInstallMessageHandler(previousHandler); }

}  // namespace monitor
