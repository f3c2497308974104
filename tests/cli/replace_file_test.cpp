// The file replacement behind --textfile: content, mode, nothing left
// beside the file, and failures that name the file and the reason.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "netcat.h"
#include "replace_file.h"

namespace {

using netcat::detail::replace_file;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/replace_file_test.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    for (const auto& name : names()) {
      const std::string path = dir_ + "/" + name;
      if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
    }
    ::rmdir(dir_.c_str());
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
      }
      ::closedir(d);
    }
    return out;
  }

  static std::string content_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
};

TEST_F(ReplaceFile, WritesAndReplacesWithMode0644AndLeavesNothingBeside) {
  const std::string path = dir_ + "/tolvexa.prom";
  const mode_t old_umask = ::umask(077);
  replace_file(path, "first\n");
  replace_file(path, std::string(1 << 20, 'x'));
  ::umask(old_umask);
  EXPECT_EQ(content_of(path), std::string(1 << 20, 'x'));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(names(), std::vector<std::string>{"tolvexa.prom"});
}

TEST_F(ReplaceFile, ARelativePathIsInTheWorkingFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  replace_file("plain.prom", "x");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"plain.prom"});
}

TEST_F(ReplaceFile, FailuresNameTheFileAndTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {dir_ + "/missing/tolvexa.prom", "No such file or directory"},
      {dir_ + "/", "names a folder"},
      {dir_ + "/..", "names a folder"},
  };
  for (const auto& [path, reason] : cases) {
    try {
      replace_file(path, "x");
      ADD_FAILURE() << path << " was written";
    } catch (const netcat::Failure& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
  // A file cannot be renamed over a folder; the temporary file goes again.
  ASSERT_EQ(::mkdir((dir_ + "/sub.prom").c_str(), 0755), 0);
  EXPECT_THROW(replace_file(dir_ + "/sub.prom", "x"), netcat::Failure);
  EXPECT_EQ(names(), std::vector<std::string>{"sub.prom"});
  ::rmdir((dir_ + "/sub.prom").c_str());
}

// Run as root (as the systemd unit may be), --textfile /dev/null would have
// replaced the system's /dev/null with a regular file. Only a regular file
// or a new name is replaced; anything else is refused, named, and left as
// it is, and nothing is left beside it.
TEST_F(ReplaceFile, AnythingButARegularFileIsRefusedAndLeftAsItIs) {
  const std::string target = dir_ + "/target";
  { std::ofstream(target) << "old"; }
  struct Case {
    const char* name;
    const char* kind;
    std::function<bool(const std::string&)> make;  // false: cannot be made here
  };
  const Case cases[] = {
      {"fifo", "a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"link", "a symbolic link",
       [&](const std::string& p) { return ::symlink(target.c_str(), p.c_str()) == 0; }},
      {"dangling", "a symbolic link",
       [](const std::string& p) { return ::symlink("nowhere", p.c_str()) == 0; }},
      {"folder", "a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
      {"socket", "a socket",
       [](const std::string& p) {
         sockaddr_un sa{};
         sa.sun_family = AF_UNIX;
         if (p.size() >= sizeof sa.sun_path) return false;
         p.copy(sa.sun_path, p.size());
         const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
         ::close(fd);
         return bound;
       }},
      // /dev/null's own numbers; only root may make a device node.
      {"null", "a character device",
       [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    if (!c.make(path)) {
      EXPECT_NE(::geteuid(), 0u) << "root can make every kind";
      continue;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::vector<std::string> names_before = names();
    try {
      replace_file(path, "new");
      ADD_FAILURE() << path << " was replaced";
    } catch (const netcat::Failure& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot write '" + path + "': it is " + c.kind, 0), 0u)
          << e.what();
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names(), names_before) << "nothing left beside it";
  }
  EXPECT_EQ(content_of(target), "old") << "a link's target is untouched";
}

// A file with two names: this name gets the new file, the other keeps the
// old content (the name is replaced, the old file is not written).
TEST_F(ReplaceFile, AHardLinkedFileKeepsItsOldContentUnderItsOtherName) {
  const std::string path = dir_ + "/tolvexa.prom";
  const std::string other = dir_ + "/other";
  { std::ofstream(path) << "old"; }
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  replace_file(path, "new");
  EXPECT_EQ(content_of(path), "new");
  EXPECT_EQ(content_of(other), "old");
}

}  // namespace
