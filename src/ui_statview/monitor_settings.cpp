#include "monitor_settings.h"

#include <iostream>

#include "netcat.h"
#include "peer_proxy.h"
#include "settings_file.h"
#include "settings_registry.h"

namespace ui_statview {
namespace {

const QString kEdge = QStringLiteral("edge");
const QString kPort = QStringLiteral("port");
const QString kWindow = QStringLiteral("window");
const QString kOnline = QStringLiteral("online_seconds");
const QString kHidden = QStringLiteral("hidden_columns");
// Bits of the columns that may be hidden: 1 to 5.
constexpr int kHideableColumns = 0x3e;

// The longest stored text a message repeats.
constexpr int kShownChars = 40;

std::string shown(const QString& text) {
  QString cut = text.left(kShownChars);
  if (cut.size() < text.size()) cut += QStringLiteral("…");
  return netcat::one_line(cut.toStdString());
}

// A plain decimal number from min to max, as QSettings writes an integer;
// nothing for any other text ("@Variant(...)", "0x1f", "7000 ", "-3").
std::optional<int> plainNumber(const QString& text, int min, int max) {
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  const int value = text.toInt();
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

MonitorSettings::MonitorSettings(const QString& organization, const QString& application)
    : format_(QSettings::defaultFormat()),
      organization_(organization),
      application_(application),
      registry_(settingsInRegistry(format_)) {
  // QSettings' own rule for the place (the user's config folder, or a path
  // QSettings::setPath() chose). Making the object opens the file but
  // interprets none of its values; it is not used again.
  place_ = QSettings(format_, QSettings::UserScope, organization_, application_).fileName();
  if (!registry_) file_ = std::make_unique<SettingsFile>(place_);
}

MonitorSettings::~MonitorSettings() = default;

std::optional<QString> MonitorSettings::text(const QString& section, const QString& key) const {
  if (registry_) {
    return registryText(QStringLiteral("Software\\%1\\%2\\%3").arg(organization_, application_, section),
                        key);
  }
  return file_->value(section, key);
}

const MonitorSettings::Values& MonitorSettings::values() const {
  if (values_) return *values_;
  values_ = Values{kDefaultPort, kDefaultOnlineSeconds};
  if (file_) {
    try {
      file_->read();
    } catch (const SettingsError& e) {
      std::cerr << "tolvexa-monitor: " << e.what() << "; using the default settings" << std::endl;
      return *values_;
    }
  }
  const auto read = [&](const QString& section, const QString& key, int min, int max, int& out) {
    const std::optional<QString> stored = text(section, key);
    if (!stored) return;
    if (const std::optional<int> value = plainNumber(*stored, min, max)) {
      out = *value;
      return;
    }
    std::cerr << "tolvexa-monitor: settings " << netcat::one_line(place_.toStdString()) << ": ["
              << section.toStdString() << "] " << key.toStdString() << " \"" << shown(*stored)
              << "\" is no whole number from " << min << " to " << max << ", ignored; using "
              << out << std::endl;
  };
  read(kEdge, kPort, 1, 65535, values_->port);
  read(kWindow, kOnline, kMinOnlineSeconds, kMaxOnlineSeconds, values_->onlineSeconds);
  read(kWindow, kHidden, 0, kHideableColumns, values_->hiddenColumns);
  values_->hiddenColumns &= kHideableColumns;
  return *values_;
}

int MonitorSettings::port() const { return values().port; }

int MonitorSettings::onlineSeconds() const { return values().onlineSeconds; }

int MonitorSettings::hiddenColumns() const { return values().hiddenColumns; }

void MonitorSettings::store(const QString& section, const QString& key, int value) {
  if (file_) {
    file_->write(section, key, QString::number(value));
    return;
  }
  // The registry takes one value at a time and has no lock file; QSettings
  // writes it as a DWORD and reads nothing else back.
  QSettings registry(format_, QSettings::UserScope, organization_, application_);
  registry.setValue(section + QLatin1Char('/') + key, value);
  registry.sync();
  if (registry.status() != QSettings::NoError) {
    throw SettingsError("settings " + netcat::one_line(place_.toStdString()) + ": [" +
                        section.toStdString() + "] " + key.toStdString() + " cannot be written");
  }
}

void MonitorSettings::setPort(int port) {
  store(kEdge, kPort, port);
  if (values_) values_->port = port;
}

void MonitorSettings::setOnlineSeconds(int seconds) {
  store(kWindow, kOnline, seconds);
  if (values_) values_->onlineSeconds = seconds;
}

void MonitorSettings::setHiddenColumns(int columns) {
  columns &= kHideableColumns;
  store(kWindow, kHidden, columns);
  if (values_) values_->hiddenColumns = columns;
}

}  // namespace ui_statview
