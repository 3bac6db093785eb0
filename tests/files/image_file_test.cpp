// The image written to a file and read back, and every way writing it can
// fail without leaving a partial file or touching one that was there.
#include "files/image_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/pattern.h"
#include "core/video.h"
#include "image_reader.h"
#include "scratch_directory.h"

namespace blendgrid {
namespace {

using testing::RgbImage;
using testing::ScratchDirectory;

// What writing the image said: empty when it succeeded.
std::string writeError(SDL_Surface* surface, const std::string& path) {
  // Only Error is turned into text; an exception of another type passes through and fails the test
  // that called this.
  try {
    writeImage(surface, path);
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test writes when the
    // directory has no path.
    ASSERT_FALSE(dir_.path().empty());
    drawComparisonPattern();
  }
  SDL_Surface* screen() const { return video_.screen(); }

  HeadlessVideo video_;
  ScratchDirectory dir_;
};

struct FormatCase {
  const char* name;
  // Picked to suit the format that the name's extension asks for.
  std::function<RgbImage(const std::string&)> read;
};

TEST_F(ImageFileTest, TheFileReadBackEqualsTheScreenSurface) {
  // The two SHOUTED names are read as PNG and BMP, so the extension has to count whatever its
  // case.
  for (const FormatCase& c :
       {FormatCase{"blendgrid.png", testing::readPng},
        FormatCase{"blendgrid.bmp", testing::readBmp}, FormatCase{"SHOUTED.PNG", testing::readPng},
        FormatCase{"SHOUTED.Bmp", testing::readBmp}}) {
    const std::string path = dir_ / c.name;
    ASSERT_EQ(writeError(screen(), path), "");
    EXPECT_EQ(testing::pixelsDiffering(c.read(path), screen()), 0) << c.name;
    std::filesystem::remove(path);
    // The image itself has just been removed, so a name still listed is something else that the
    // writing left. The message, and front() with it, is evaluated only when the check fails and
    // the list has an entry.
    EXPECT_TRUE(dir_.names().empty()) << "left behind: " << dir_.names().front();
  }
}

TEST_F(ImageFileTest, ANewFileGetsTheModeThatTheUmaskAllows) {
  // A file asked for with 0666 gets 0666 & ~027 = 0640. The umask belongs to the whole process, so
  // it is put back before the first ASSERT can return.
  const mode_t old = umask(027);
  const std::string error = writeError(screen(), dir_ / "a.png");
  umask(old);
  ASSERT_EQ(error, "");
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "a.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ImageFileTest, AnExistingFileIsReplacedWhole) {
  const std::string path = dir_ / "old.png";
  testing::writeText(path, std::string(100000, 'x'));
  ASSERT_EQ(writeError(screen(), path), "");
  EXPECT_EQ(testing::pixelsDiffering(testing::readPng(path), screen()), 0);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"old.png"});
}

struct FailureCase {
  const char* what;
  std::string path;
  // Searched for as a substring, so the rest of the system's wording may vary.
  const char* message;  // part of the error
};

TEST_F(ImageFileTest, FailuresNameThePathAndLeaveNothingBehind) {
  std::filesystem::create_directory(dir_ / "a-directory.png");
  testing::writeText(dir_ / "keep.jpg", "precious");
  for (const FailureCase& c : {
           FailureCase{"another extension", dir_ / "keep.jpg", "must end in .png or .bmp"},
           FailureCase{"no extension", dir_ / "png", "must end in .png or .bmp"},
           FailureCase{"a missing directory", dir_ / "missing/out.png", "No such file"},
           FailureCase{"a directory that takes no files", "/proc/blendgrid.png", "directory"},
           FailureCase{"a directory in the way", dir_ / "a-directory.png", "Is a directory"},
       }) {
    const std::string error = writeError(screen(), c.path);
    EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Checked after each case, so a leftover is blamed on the case that made it. The vectors are
    // compared in order, so names() has to list a-directory.png first.
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a-directory.png", "keep.jpg"})) << c.what;
  }
  EXPECT_EQ(testing::readText(dir_ / "keep.jpg"), "precious");
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "a-directory.png"));
  // This path is outside the scratch directory, so the check of its names can't cover it.
  EXPECT_FALSE(std::filesystem::exists("/proc/blendgrid.png"));
}

// A file size limit makes the writes themselves fail, as a full disk would,
// and works for root too.
TEST_F(ImageFileTest, AWriteThatFailsPartWayLeavesTheOldFileAsItWas) {
  for (const char* name : {"old.bmp", "old.png"}) {
    const std::string path = dir_ / name;
    testing::writeText(path, "precious");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered: an unprivileged process may raise it again up to the hard
    // one. The 8 bytes of "precious" were written before it applied.
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = writeError(screen(), path);
    // Lifted before the checks, since the limit holds for every file this process writes, test
    // output included.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(error.find("writing failed"), std::string::npos) << name << ": " << error;
    EXPECT_EQ(testing::readText(path), "precious") << name;
    EXPECT_EQ(dir_.names(), std::vector<std::string>{name});
    // The next pass expects its own name alone in the directory.
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace blendgrid
