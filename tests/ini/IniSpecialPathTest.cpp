// Settings paths that are no regular file, or too big a one: reading gives
// the defaults at once, writing is refused, and the path stays as it was.

#include "BoundedFileReader.h"
#include "ChildProcess.h"
#include "IniFile.h"
#include "IniFileException.h"
#include "IniFileSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kDefault = "<default>";
const std::string kSettings = "[Main]\nCOMPort=COM3\n";

void makeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }

void makeLinkToFifo(const std::string& path) {
  ASSERT_EQ(mkfifo((path + ".fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
}

void makeLinkToZero(const std::string& path) {
  ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
}

void makeLinkToNull(const std::string& path) {
  ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
}

// Sparse: settings a read would find, then zeros up to 5 MiB.
void makeOverLargeFile(const std::string& path) {
  TTempFolder::WriteBytes(path, kSettings);
  ASSERT_EQ(truncate(path.c_str(), 5 * 1024 * 1024), 0);
}

struct SpecialPathCase {
  const char* name;
  void (*make)(const std::string& path);
};

void PrintTo(const SpecialPathCase& c, std::ostream* os) { *os << c.name; }

// What would show that a path was touched, without reading a FIFO.
struct Footprint {
  explicit Footprint(const std::string& path) {
    EXPECT_EQ(lstat(path.c_str(), &link), 0);
    EXPECT_EQ(stat(path.c_str(), &file), 0);
  }
  bool operator==(const Footprint& other) const {
    auto same = [](const struct stat& a, const struct stat& b) {
      return a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
             a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    };
    return same(link, other.link) && same(file, other.file);
  }
  struct stat link {};
  struct stat file {};
};

class IniSpecialPathTest : public testing::TestWithParam<SpecialPathCase> {
protected:
  TTempFolder folder_;
};

TEST_P(IniSpecialPathTest, ReadsAsMissingAndCannotBeWritten) {
  const std::string path = folder_.PathOf("Tessik.INI");
  GetParam().make(path);
  const Footprint before(path);
  const auto entries = folder_.Entries();

  // In a child, so that an open that waits for a writer ends in the alarm.
  const auto outcome = TChildProcess::Run(kRoot, [&] {
    TIniFile ini(path);
    std::string result = ini.ReadString("Main", "COMPort", kDefault) + " | ";
    try {
      ini.WriteString("Main", "COMPort", "COM5");
      return result + "saved";
    } catch (const EIniFileException& error) {
      return result + error.what();
    }
  });

  EXPECT_EQ(outcome, kDefault + " | Unable to write to " + path);
  EXPECT_TRUE(Footprint(path) == before);
  EXPECT_EQ(folder_.Entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniSpecialPathTest,
    testing::Values(SpecialPathCase{"Fifo", makeFifo},
                    SpecialPathCase{"SymlinkToFifo", makeLinkToFifo},
                    SpecialPathCase{"SymlinkToEndlessDevice", makeLinkToZero},
                    SpecialPathCase{"SymlinkToEmptyDevice", makeLinkToNull},
                    SpecialPathCase{"OverLargeFile", makeOverLargeFile}),
    [](const testing::TestParamInfo<SpecialPathCase>& info) {
      return std::string(info.param.name);
    });

// A regular file that reads on without end (as some kernel files do, or one
// that grows while read): the read stops just past the bound.
class TEndlessFileSystem : public TIniFileSystem {
public:
  size_t served = 0;

  ssize_t Read(int, char* buffer, size_t size) override {
    std::memset(buffer, 'x', size);
    served += size;
    return static_cast<ssize_t>(size);
  }
};

TEST(IniBoundedReadTest, EndlessFileIsRefusedAfterTheBound) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kSettings);
  auto fileSystem = std::make_shared<TEndlessFileSystem>();
  TIniFile ini(path, fileSystem);

  EXPECT_EQ(ini.ReadString("Main", "COMPort", kDefault), kDefault);
  EXPECT_GT(fileSystem->served, static_cast<size_t>(TBoundedFileReader::kMaxFileSize));
  EXPECT_LE(fileSystem->served, static_cast<size_t>(TBoundedFileReader::kMaxFileSize) + 8192);
  EXPECT_THROW(ini.WriteString("Main", "COMPort", "COM5"), EIniFileException);
  EXPECT_EQ(TTempFolder::ReadBytes(path), kSettings);
}

TEST(IniBoundedReadTest, FileAtTheBoundIsRead) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kSettings);
  ASSERT_EQ(truncate(path.c_str(), TBoundedFileReader::kMaxFileSize), 0);
  EXPECT_EQ(TIniFile(path).ReadString("Main", "COMPort", kDefault), "COM3");
}

}  // namespace
