// The image written to a file and read back, and every way writing it can
// fail without leaving a partial file or touching one that was there; a new
// directory made whole or not at all; and which paths are one file.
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
  // Only an Error becomes text. An exception of another type passes through and fails the test, so
  // an empty result means that writeImage returned.
  try {
    writeImage(surface, path);
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

// Each test gets its own headless screen and its own scratch directory, so a listing of the
// directory shows just what that test put there.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test builds its paths on an
    // empty directory name.
    ASSERT_FALSE(dir_.path().empty());
    drawComparisonPattern();
  }
  SDL_Surface* screen() const { return video_.screen(); }

  HeadlessVideo video_;
  ScratchDirectory dir_;
};

struct FormatCase {
  const char* name;
  std::function<RgbImage(const std::string&)> read;
};

TEST_F(ImageFileTest, TheFileReadBackEqualsTheScreenSurface) {
  // The names in capitals and mixed case check that the extension picks the format whatever its
  // case; each is read back by the reader of the format expected.
  for (const FormatCase& c :
       {FormatCase{"blendgrid.png", testing::readPng},
        FormatCase{"blendgrid.bmp", testing::readBmp}, FormatCase{"SHOUTED.PNG", testing::readPng},
        FormatCase{"SHOUTED.Bmp", testing::readBmp}}) {
    const std::string path = dir_ / c.name;
    ASSERT_EQ(writeError(screen(), path), "");
    EXPECT_EQ(testing::pixelsDiffering(c.read(path), screen()), 0) << c.name;
    // With the image gone, whatever the listing still holds was left by the writing. The message
    // may call front() because gtest evaluates it only when the check fails, that is, when the
    // listing is not empty.
    std::filesystem::remove(path);
    EXPECT_TRUE(dir_.names().empty()) << "left behind: " << dir_.names().front();
  }
}

TEST_F(ImageFileTest, ANewFileGetsTheModeThatTheUmaskAllows) {
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test. A file's usual 0666 without the bits of 027 is 0640.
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
  const char* message;  // part of the error
};

TEST_F(ImageFileTest, FailuresNameThePathAndLeaveNothingBehind) {
  // These two entries are the whole listing expected after every case, so a partial or temporary
  // file left by one of them shows up as a third name.
  std::filesystem::create_directory(dir_ / "a-directory.png");
  testing::writeText(dir_ / "keep.jpg", "precious");
  for (const FailureCase& c : {
           // This path holds a file already, so the refusal must also come before anything is
           // written to it; its text is checked after the loop.
           FailureCase{"another extension", dir_ / "keep.jpg", "must end in .png or .bmp"},
           FailureCase{"no extension", dir_ / "png", "must end in .png or .bmp"},
           FailureCase{"a missing directory", dir_ / "missing/out.png", "No such file"},
           FailureCase{"a directory that takes no files", "/proc/blendgrid.png", "directory"},
           FailureCase{"a directory in the way", dir_ / "a-directory.png", "Is a directory"},
       }) {
    const std::string error = writeError(screen(), c.path);
    EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a-directory.png", "keep.jpg"})) << c.what;
  }
  EXPECT_EQ(testing::readText(dir_ / "keep.jpg"), "precious");
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "a-directory.png"));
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
    // Only the soft limit is lowered, since a process may raise that again up to the hard one
    // without privilege. The case needs both images to be longer than 1024 bytes.
    small.rlim_cur = 1024;
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead, so this must come before the limit is set.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = writeError(screen(), path);
    // The limit holds for every file the process writes, so it is lifted before the checks, which
    // may themselves report to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(error.find("writing failed"), std::string::npos) << name << ": " << error;
    EXPECT_EQ(testing::readText(path), "precious") << name;
    EXPECT_EQ(dir_.names(), std::vector<std::string>{name});
    std::filesystem::remove(path);
  }
}

// A new directory is there only once it is put in place, with its files
// and the modes that the umask gives; until then, or where it cannot be
// put in place, it goes with its files and leaves nothing.
TEST_F(ImageFileTest, ANewDirectoryIsPutInPlaceWholeOrNotAtAll) {
  const std::string path = dir_ / "made";
  {
    // The slash at the end is dropped from path(). The end of this block destroys the directory
    // before it was put in place, which must remove it and its README.
    PendingDirectory unput(path + "/");
    writeFileInto(unput, "README", "text");
    EXPECT_EQ(unput.path(), path);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_TRUE(dir_.names().empty()) << "left behind: " << dir_.names().front();

  std::vector<PendingFile> noFiles;
  std::vector<PendingDirectory> directories;
  const mode_t old = umask(027);
  directories.emplace_back(path);
  writeFileInto(directories.back(), "a.c", "int main(void) { return 0; }\n");
  umask(old);
  // Another makes the directory meanwhile, and puts a file in it.
  std::filesystem::create_directory(path);
  // The file matters: a rename may replace an empty directory, but fails on one that holds
  // something.
  testing::writeText(dir_ / "made/theirs", "precious");
  try {
    putInPlace(noFiles, directories);
    ADD_FAILURE() << "a directory took the place of one that holds a file";
  } catch (const Error& e) {
    // Only the start of the message is compared, as the system may give either of two reasons for
    // a directory that is not empty.
    EXPECT_NE(std::string(e.what()).find("cannot make the directory " + path +
                                         ": cannot rename the finished directory into place"),
              std::string::npos)
        << e.what();
  }
  // The failed directory is still pending, under another name. Destroying it here removes it, so
  // that the listing can be compared.
  directories.clear();
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"made"});
  EXPECT_EQ(testing::readText(dir_ / "made/theirs"), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "made/a.c"));

  // Where nobody has made it, it is put in place whole.
  std::filesystem::remove_all(path);
  umask(027);
  directories.emplace_back(path);
  writeFileInto(directories.back(), "a.c", "int main(void) { return 0; }\n");
  // The umask is back before putInPlace, so the modes checked below come from the one in force
  // while the directory and its file were made: 0777 without 027 is 0750, and 0666 without it
  // 0640.
  umask(old);
  putInPlace(noFiles, directories);
  // Once put in place, the directory must outlive the object that made it.
  directories.clear();
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"made"});
  EXPECT_EQ(testing::readText(dir_ / "made/a.c"), "int main(void) { return 0; }\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(stat((dir_ / "made/a.c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  try {
    // The constructor itself throws, before any file is written into the directory.
    PendingDirectory under(dir_ / "missing/made");
    ADD_FAILURE() << "a directory made where its parent is missing";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot make the directory " + (dir_ / "missing/made") +
                                         ": No such file or directory");
  }
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"made"});
}

struct SameFileCase {
  const char* a;
  const char* b;
  bool same;
};

TEST_F(ImageFileTest, PathsAreOneFileByWhatTheyResolveTo) {
  testing::writeText(dir_ / "a.png", "a");
  testing::writeText(dir_ / "b.png", "b");
  std::filesystem::create_directory(dir_ / "sub");
  std::filesystem::create_symlink("a.png", dir_ / "link.png");
  std::filesystem::create_symlink("sub", dir_ / "linked");
  // A hard link resolves to a path of its own, so comparing resolved paths would not find it to be
  // the same file as a.png.
  std::filesystem::create_hard_link(dir_ / "a.png", dir_ / "hard.png");
  for (const SameFileCase& c : {
           // Names starting with "new" do not exist, so they can be compared only by where they
           // would be made: linked/new.png and sub/new.png meet because the link leads to sub.
           SameFileCase{"a.png", "./a.png", true},
           SameFileCase{"sub/../a.png", "a.png", true},
           SameFileCase{"link.png", "a.png", true},
           SameFileCase{"hard.png", "a.png", true},
           SameFileCase{"new.png", "./sub/../new.png", true},
           SameFileCase{"linked/new.png", "sub/new.png", true},
           SameFileCase{"sub/", "sub", true},
           SameFileCase{"new/", "new", true},
           SameFileCase{"a.png", "b.png", false},
           SameFileCase{"sub/a.png", "a.png", false},
           SameFileCase{"new.png", "a.png", false},
       }) {
    EXPECT_EQ(sameFile(dir_ / c.a, dir_ / c.b), c.same) << c.a << " and " << c.b;
  }
}

}  // namespace
}  // namespace blendgrid
