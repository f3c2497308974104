// replace_file() on POSIX systems: lstat, mkstemp, write, fsync, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netcat/protocol.h"
#include "replace_file.h"

namespace netcat::detail {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& step, int err) {
  throw Failure("cannot write '" + path + "': " + step + ": " + std::strerror(err));
}

// What a file type is called in a refusal.
const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link (give the path of the file it points to)";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Only a regular file or a new name may be replaced: the rename would put a
// regular file in place of anything else, so run as root --textfile
// /dev/null would replace the system's /dev/null. A symbolic link is not
// followed either, since the file it names may be anywhere.
void check_replaceable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing folder is reported by the temporary file's creation.
    if (errno == ENOENT) return;
    fail(path, "cannot look at it", errno);
  }
  if (S_ISREG(st.st_mode)) return;
  throw Failure("cannot write '" + path + "': it is " + kind_of(st.st_mode) +
                ", not a regular file; it was left as it is");
}

// The temporary file, removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(const std::string& path, std::string name) : path_(path), name_(std::move(name)) {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) fail(path_, "cannot create a temporary file beside it", errno);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write_all(std::string_view content) {
    // mkstemp makes the file 0600; the collector may run as another user.
    if (::fchmod(fd_, 0644) != 0) fail(path_, "chmod", errno);
    while (!content.empty()) {
      const ssize_t n = ::write(fd_, content.data(), content.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(path_, "write", errno);
      content.remove_prefix(static_cast<std::size_t>(n));
    }
    // On the disk before the rename, so that a crash never leaves the new
    // name on an empty file.
    if (::fsync(fd_) != 0) fail(path_, "fsync", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(path_, "close", errno);
  }

  void rename_to_path() {
    if (::rename(name_.c_str(), path_.c_str()) != 0) fail(path_, "rename", errno);
    renamed_ = true;
  }

 private:
  const std::string path_;
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void replace_file(const std::string& path, std::string_view content) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    throw Failure("cannot write '" + path + "': it names a folder, not a file");
  }
  check_replaceable(path);
  TempFile temp(path, (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX");
  temp.write_all(content);
  // Again, as late as can be: something may have been put there meanwhile.
  check_replaceable(path);
  temp.rename_to_path();
  // The rename itself on the disk. Readers see the new file already, so a
  // folder that cannot be synced (some file systems refuse) is no failure.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

}  // namespace netcat::detail
