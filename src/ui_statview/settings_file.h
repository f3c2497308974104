// The window's settings file, in the INI layout QSettings uses ("[edge]"
// then "port=5644"), read and written as lines of text. QSettings itself
// is not let near it: its INI reader turns a value such as
// "@Variant(...)" into a deserialized QVariant (a forged length aborts the
// program with std::bad_alloc), and its writer waits on "<file>.lock" with
// no limit. Here a value is only ever a text, and a save waits for the
// lock a bounded time.
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>

namespace ui_statview {

// The settings file could not be read or written; what() names the file
// and says why.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsFile {
 public:
  // Larger files are no settings file of ours; they are refused rather
  // than read into memory.
  static constexpr qint64 kMaxBytes = 1 << 20;
  // How long a save waits for another process's lock. A lock left by a
  // crashed process on this host is taken over at once; one of another
  // host counts as stale only after QLockFile's 30 s, far too long to
  // freeze the window for, so the save fails instead.
  static constexpr int kLockWaitMs = 1000;

  explicit SettingsFile(QString path);

  const QString& path() const { return path_; }

  // Reads the file; a missing file holds nothing. Throws SettingsError for
  // a file that is no regular file, cannot be read, or is too large.
  void read();

  // The text of key in [section] as the file holds it (surrounding blanks
  // dropped), the last one where it appears more than once; nothing when
  // absent.
  std::optional<QString> value(const QString& section, const QString& key) const;

  // Stores value (plain text without line breaks) as key in [section]: the
  // file is read again under the lock, every other line kept as it is, and
  // replaced at once (a new file renamed over it), so that a reader never
  // sees half a file. A file that exists but cannot be opened for writing
  // is left alone (a read-only file says the user's wish). Throws
  // SettingsError when the value could not be stored.
  void write(const QString& section, const QString& key, const QString& value);

 private:
  // The file's bytes; an empty array for a missing file. Throws.
  QByteArray load(bool forWriting) const;

  QString path_;
  std::vector<QByteArray> lines_;  // without their line ends
};

}  // namespace ui_statview
