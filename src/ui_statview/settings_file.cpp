#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "netcat.h"

namespace ui_statview {
namespace {

// The file's name as messages give it: escaped to one line, since a path
// may hold any character.
std::string named(const QString& path) { return netcat::one_line(path.toStdString()); }

[[noreturn]] void fail(const QString& path, const std::string& why) {
  throw SettingsError("settings file " + named(path) + ": " + why);
}

QByteArray trimmed(const QByteArray& line) { return line.trimmed(); }

// "[name]" -> name; nothing for any other line.
std::optional<QByteArray> sectionOf(const QByteArray& line) {
  const QByteArray t = trimmed(line);
  if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']')) return std::nullopt;
  return t.mid(1, t.size() - 2).trimmed();
}

// The key of a "key=value" line; nothing for comments and other lines.
std::optional<QByteArray> keyOf(const QByteArray& line) {
  const QByteArray t = trimmed(line);
  if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) return std::nullopt;
  const int equals = t.indexOf('=');
  if (equals <= 0) return std::nullopt;
  return t.left(equals).trimmed();
}

std::vector<QByteArray> splitLines(const QByteArray& bytes) {
  std::vector<QByteArray> lines;
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    lines.push_back(line);
  }
  // The newline that ends the last line starts no line of its own.
  if (!lines.empty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

}  // namespace

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

QByteArray SettingsFile::load(bool forWriting) const {
  const QFileInfo info(path_);
  if (!info.exists() && !info.isSymLink()) return {};
  // A folder, a device or a FIFO in its place is refused before it is
  // opened: opening a FIFO would wait for a writer.
  if (!info.isFile()) fail(path_, "is not a regular file");
  if (info.size() > kMaxBytes) {
    fail(path_, "is larger than " + std::to_string(kMaxBytes) + " bytes");
  }
  QFile file(path_);
  // Opened for writing when it is to be written: a file that refuses that
  // (read-only, or another user's) is reported, not replaced behind the
  // back of whoever made it so.
  if (!file.open(forWriting ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
    fail(path_, (forWriting ? "cannot be written: " : "cannot be read: ") +
                    file.errorString().toStdString());
  }
  QByteArray bytes = file.read(kMaxBytes + 1);
  if (bytes.size() > kMaxBytes) {
    fail(path_, "is larger than " + std::to_string(kMaxBytes) + " bytes");
  }
  return bytes;
}

void SettingsFile::read() { lines_ = splitLines(load(false)); }

std::optional<QString> SettingsFile::value(const QString& section, const QString& key) const {
  const QByteArray wantedSection = section.toUtf8();
  const QByteArray wantedKey = key.toUtf8();
  std::optional<QString> found;
  bool inSection = false;
  for (const QByteArray& line : lines_) {
    if (const auto name = sectionOf(line)) {
      inSection = *name == wantedSection;
      continue;
    }
    if (!inSection || keyOf(line) != wantedKey) continue;
    const QByteArray t = trimmed(line);
    found = QString::fromUtf8(t.mid(t.indexOf('=') + 1).trimmed());
  }
  return found;
}

void SettingsFile::write(const QString& section, const QString& key, const QString& value) {
  const QString folder = QFileInfo(path_).absolutePath();
  if (!QDir().mkpath(folder)) fail(path_, "its folder cannot be made");

  // The lock QSettings takes for the same file, so that a save here and
  // one of a QSettings elsewhere (an older monitor) do not interleave.
  // tryLock with a bound, never lock(): a lock folder, or a live lock of
  // another host, would otherwise hold the window for ever or for 30 s.
  // The save itself reads and writes a file of a few lines.
  QLockFile lock(path_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) {
    switch (lock.error()) {
      case QLockFile::LockFailedError:
        fail(path_, "is locked by another program (" + named(path_) + ".lock)");
      case QLockFile::PermissionError:
        fail(path_, "its lock file cannot be made in " + named(folder));
      default:
        fail(path_, "its lock file " + named(path_) + ".lock cannot be taken");
    }
  }

  std::vector<QByteArray> lines = splitLines(load(true));
  const QByteArray wantedSection = section.toUtf8();
  const QByteArray wantedKey = key.toUtf8();
  const QByteArray newLine = wantedKey + '=' + value.toUtf8();
  // Where the section starts and where its last non-blank line is.
  std::optional<std::size_t> sectionLine;
  std::size_t lastInSection = 0;
  bool inSection = false;
  bool stored = false;
  std::vector<QByteArray> out;
  for (const QByteArray& line : lines) {
    if (const auto name = sectionOf(line)) {
      inSection = *name == wantedSection && !sectionLine;
      if (inSection) {
        sectionLine = out.size();
        lastInSection = out.size();
      }
      out.push_back(line);
      continue;
    }
    if (inSection && keyOf(line) == wantedKey) {
      // The first one takes the new value; any later ones, which would
      // win on reading, go.
      if (!stored) {
        out.push_back(newLine);
        lastInSection = out.size() - 1;
        stored = true;
      }
      continue;
    }
    if (inSection && !trimmed(line).isEmpty()) lastInSection = out.size();
    out.push_back(line);
  }
  if (!stored) {
    if (sectionLine) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastInSection) + 1, newLine);
    } else {
      if (!out.empty() && !trimmed(out.back()).isEmpty()) out.push_back(QByteArray());
      out.push_back('[' + wantedSection + ']');
      out.push_back(newLine);
    }
  }

  QByteArray text;
  for (const QByteArray& line : out) text += line + '\n';
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    fail(path_, "cannot be written: " + file.errorString().toStdString());
  }
  file.write(text);
  if (!file.commit()) fail(path_, "cannot be written: " + file.errorString().toStdString());
  lines_ = std::move(out);
}

}  // namespace ui_statview
