// The window's remembered settings, in the platform's usual place for
// QSettings (organisation "Tolvexa", application "tolvexa-monitor"): on
// Linux ~/.config/Tolvexa/tolvexa-monitor.conf, on Windows the registry
// under HKEY_CURRENT_USER\Software\Tolvexa. The place follows QSettings'
// default format, so that a process may choose files of its own (tests
// do). The management password is never among them: it lives in the
// system's keychain (KeyStore).
//
// Whatever the file or the registry holds is outside input: each setting
// is read as the plain decimal number it must be, and anything else is
// passed over, with one line on standard error, for the default.
#pragma once

#include <memory>
#include <optional>

#include <QSettings>
#include <QString>

namespace ui_statview {

class SettingsFile;

class MonitorSettings {
 public:
  static constexpr int kDefaultPort = 5644;
  // The online threshold's bounds, in seconds.
  static constexpr int kMinOnlineSeconds = 5;
  static constexpr int kMaxOnlineSeconds = 7 * 86400;

  explicit MonitorSettings(const QString& organization = QStringLiteral("Tolvexa"),
                           const QString& application = QStringLiteral("tolvexa-monitor"));
  ~MonitorSettings();

  // Read on first use. A value missing reads as its default; one that is
  // no plain number in range, or a file that cannot be read, too, and
  // standard error says so, once.
  int port() const;           // [edge] port
  int onlineSeconds() const;  // [window] online_seconds
  // [window] hidden_columns: bit c set for a hidden column c of the peer
  // table. The name column (bit 0) always shows.
  int hiddenColumns() const;

  // Store one value at once, within a bounded time. Throw SettingsError
  // when it was not stored (the file read-only, locked by another program,
  // a folder in its place, ...).
  void setPort(int port);
  void setOnlineSeconds(int seconds);
  void setHiddenColumns(int columns);

  // The file (or registry key) the settings are kept in, for messages.
  const QString& place() const { return place_; }

 private:
  struct Values {
    int port = kDefaultPort;
    int onlineSeconds;
    int hiddenColumns = 0;
  };
  const Values& values() const;
  std::optional<QString> text(const QString& section, const QString& key) const;
  void store(const QString& section, const QString& key, int value);

  QSettings::Format format_;
  QString organization_;
  QString application_;
  QString place_;
  bool registry_;
  std::unique_ptr<SettingsFile> file_;  // where the settings are a file
  mutable std::optional<Values> values_;
};

}  // namespace ui_statview
