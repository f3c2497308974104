// The file replacement behind --textfile: content, mode, nothing left
// beside the file, and failures that name the file and the reason.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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
    for (const auto& name : names()) ::unlink((dir_ + "/" + name).c_str());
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

}  // namespace
