#include "ChildProcess.h"
#include "IniFile.h"
#include "IniFileException.h"
#include "IniFileSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entries = std::vector<std::string>;

const std::string kOldBytes = "; keep\r\n[Main]\r\nCOMPort=COM3\r\nBaudrate=9600";

enum class Step {
  ReadOld, ReadMidway, WriteAccess, CreateTemporary, OpenForWriting, ChangeOwner, Reserve, Write,
  PartialWrite, ChangeMode, Truncate, Sync, Close, Rename
};

// Real POSIX calls, except that one step fails with a chosen errno.
class TFailingFileSystem : public TIniFileSystem {
public:
  TFailingFileSystem(Step step, int error) : step_(step), error_(error) {}

  std::vector<std::string> temporaryFiles;  // every temporary file created

  int Open(const std::string& path, int flags, mode_t mode) override {
    const bool creating = (flags & O_CREAT) != 0;
    if (creating && step_ == Step::CreateTemporary) return fail();
    if (!creating && (flags & O_DIRECTORY) == 0 && step_ == Step::ReadOld) return fail();
    if (!creating && (flags & O_ACCMODE) == O_WRONLY && step_ == Step::OpenForWriting)
      return fail();
    const int fd = TIniFileSystem::Open(path, flags, mode);
    if (creating && fd >= 0) temporaryFiles.push_back(path);
    return fd;
  }
  // The first read gives half of what was asked for, the next one fails.
  ssize_t Read(int fd, char* buffer, size_t size) override {
    if (step_ != Step::ReadMidway) return TIniFileSystem::Read(fd, buffer, size);
    if (readSome_) return fail();
    readSome_ = true;
    return TIniFileSystem::Read(fd, buffer, size / 2);
  }
  ssize_t Write(int fd, const char* data, size_t size) override {
    if (step_ == Step::Write) return fail();
    if (step_ == Step::PartialWrite) {
      if (wroteSome_) return fail();
      wroteSome_ = true;
      return TIniFileSystem::Write(fd, data, size / 2);
    }
    return TIniFileSystem::Write(fd, data, size);
  }
  int ChangeMode(int fd, mode_t mode) override {
    return step_ == Step::ChangeMode ? fail() : TIniFileSystem::ChangeMode(fd, mode);
  }
  int ChangeOwner(int fd, uid_t owner, gid_t group) override {
    return step_ == Step::ChangeOwner ? fail() : TIniFileSystem::ChangeOwner(fd, owner, group);
  }
  int Reserve(int fd, off_t length) override {
    return step_ == Step::Reserve ? fail() : TIniFileSystem::Reserve(fd, length);
  }
  int Truncate(int fd, off_t length) override {
    return step_ == Step::Truncate ? fail() : TIniFileSystem::Truncate(fd, length);
  }
  int Sync(int fd) override { return step_ == Step::Sync ? fail() : TIniFileSystem::Sync(fd); }
  int Close(int fd) override {
    const int result = TIniFileSystem::Close(fd);  // the descriptor is gone either way
    return step_ == Step::Close ? fail() : result;
  }
  int Access(const std::string& path, int mode) override {
    return step_ == Step::WriteAccess ? fail() : TIniFileSystem::Access(path, mode);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return step_ == Step::Rename ? fail() : TIniFileSystem::Rename(from, to);
  }

private:
  int fail() {
    errno = error_;
    return -1;
  }

  Step step_;
  int error_;
  bool readSome_ = false;
  bool wroteSome_ = false;
};

struct FailureCase {
  const char* name;
  Step step;
  int error;
  bool createsTemporary;  // the failure comes after the temporary file exists
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void expectWriteError(TIniFile& ini, const std::string& key) {
  try {
    ini.WriteString("Main", key, "COM5");
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + ini.FileName());
  }
}

class IniWriteFailureTest : public testing::TestWithParam<FailureCase> {
protected:
  TTempFolder folder_;
};

TEST_P(IniWriteFailureTest, OldFileStaysByteIdenticalAndNothingIsLeft) {
  const FailureCase& c = GetParam();
  const std::string path = folder_.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kOldBytes);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  auto fileSystem = std::make_shared<TFailingFileSystem>(c.step, c.error);
  TIniFile ini(path, fileSystem);

  // Both a new key (appended) and an existing one (rewritten) must fail alike.
  for (const char* key : {"COMPort", "NewKey"}) {
    SCOPED_TRACE(key);
    expectWriteError(ini, key);
    EXPECT_EQ(TTempFolder::ReadBytes(path), kOldBytes);
    EXPECT_EQ(folder_.Entries(), Entries{"Tessik.INI"});
  }
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(!fileSystem->temporaryFiles.empty(), c.createsTemporary);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, IniWriteFailureTest,
    testing::Values(FailureCase{"OldFileUnreadable", Step::ReadOld, EIO, false},
                    FailureCase{"ReadFailsMidway", Step::ReadMidway, EIO, false},
                    FailureCase{"FileReadOnly", Step::WriteAccess, EACCES, false},
                    FailureCase{"TemporaryNotCreated", Step::CreateTemporary, EACCES, false},
                    FailureCase{"ReadOnlyFileSystem", Step::CreateTemporary, EROFS, false},
                    FailureCase{"DiskFull", Step::Write, ENOSPC, true},
                    FailureCase{"DiskFullMidway", Step::PartialWrite, ENOSPC, true},
                    FailureCase{"QuotaOnChangeMode", Step::ChangeMode, EPERM, true},
                    FailureCase{"SyncFails", Step::Sync, EIO, true},
                    FailureCase{"CloseFails", Step::Close, EIO, true},
                    FailureCase{"RenameFails", Step::Rename, EACCES, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A second hard link makes the save rewrite the file in place. The new
// content is shorter than the old, and differs from it in its first half.
const std::string kLongOldBytes = "[Main]\r\nCOMPort=/dev/ttyUSB0\r\nBaudrate=9600\r\n";
const std::string kShortNewBytes = "[Main]\r\nCOMPort=COM5\r\nBaudrate=9600\r\n";

struct InPlaceFailureCase {
  const char* name;
  Step step;
  int error;
  std::string expected;  // the file's bytes once the save has failed
};

void PrintTo(const InPlaceFailureCase& c, std::ostream* os) { *os << c.name; }

class IniInPlaceFailureTest : public testing::TestWithParam<InPlaceFailureCase> {
protected:
  TTempFolder folder_;
};

TEST_P(IniInPlaceFailureTest, GivesTheErrorAndKeepsBothLinks) {
  const InPlaceFailureCase& c = GetParam();
  const std::string path = folder_.PathOf("Tessik.INI");
  const std::string otherName = folder_.PathOf("Other.INI");
  TTempFolder::WriteBytes(path, kLongOldBytes);
  ASSERT_EQ(link(path.c_str(), otherName.c_str()), 0);
  auto fileSystem = std::make_shared<TFailingFileSystem>(c.step, c.error);
  TIniFile ini(path, fileSystem);

  expectWriteError(ini, "COMPort");

  EXPECT_EQ(TTempFolder::ReadBytes(path), c.expected);
  EXPECT_EQ(TTempFolder::ReadBytes(otherName), c.expected);
  EXPECT_EQ(folder_.Entries(), (Entries{"Other.INI", "Tessik.INI"}));
  EXPECT_TRUE(fileSystem->temporaryFiles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, IniInPlaceFailureTest,
    testing::Values(
        // Before the first byte: the old content stays.
        InPlaceFailureCase{"OpenFails", Step::OpenForWriting, EACCES, kLongOldBytes},
        InPlaceFailureCase{"DiskFull", Step::Reserve, ENOSPC, kLongOldBytes},
        InPlaceFailureCase{"QuotaFull", Step::Reserve, EDQUOT, kLongOldBytes},
        InPlaceFailureCase{"WriteFails", Step::Write, EIO, kLongOldBytes},
        // Half the new bytes, over the start of the old ones; no truncation.
        InPlaceFailureCase{"WriteFailsMidway", Step::PartialWrite, EIO,
                           "[Main]\r\nCOMPort=COev/ttyUSB0\r\nBaudrate=9600\r\n"},
        // All new bytes, then the old file's last eight.
        InPlaceFailureCase{"TruncateFails", Step::Truncate, EIO, kShortNewBytes + "e=9600\r\n"},
        // Written and cut to length; only the report fails.
        InPlaceFailureCase{"SyncFails", Step::Sync, EIO, kShortNewBytes},
        InPlaceFailureCase{"CloseFails", Step::Close, EIO, kShortNewBytes}),
    [](const testing::TestParamInfo<InPlaceFailureCase>& info) {
      return std::string(info.param.name);
    });

TEST(IniInPlaceTest, ShorterContentShortensTheFile) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, "[Main]\nCOMPort=/dev/ttyUSB0\nBaudrate=9600\n");
  ASSERT_EQ(link(path.c_str(), folder.PathOf("Other.INI").c_str()), 0);
  TIniFile(path).WriteString("Main", "COMPort", "COM1");
  EXPECT_EQ(TTempFolder::ReadBytes(folder.PathOf("Other.INI")),
            "[Main]\nCOMPort=COM1\nBaudrate=9600\n");
}

TEST(IniInPlaceTest, FileSystemWithoutReserveIsStillWritten) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kOldBytes);
  ASSERT_EQ(link(path.c_str(), folder.PathOf("Other.INI").c_str()), 0);
  TIniFile(path, std::make_shared<TFailingFileSystem>(Step::Reserve, EOPNOTSUPP))
      .WriteString("Main", "COMPort", "COM5");
  EXPECT_EQ(TTempFolder::ReadBytes(folder.PathOf("Other.INI")),
            "; keep\r\n[Main]\r\nCOMPort=COM5\r\nBaudrate=9600");
}

// Root may give any file away; where it may not (a user namespace, say), the
// new file could not stand in for the old, so the old one is rewritten.
TEST(IniInPlaceTest, OwnerThatCannotBeCarriedFallsBackToInPlace) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kOldBytes);
  ASSERT_EQ(chown(path.c_str(), kNobody.uid, kNobody.gid), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto fileSystem = std::make_shared<TFailingFileSystem>(Step::ChangeOwner, EPERM);

  TIniFile(path, fileSystem).WriteString("Main", "COMPort", "COM5");

  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kNobody.uid);
  EXPECT_EQ(TTempFolder::ReadBytes(path), "; keep\r\n[Main]\r\nCOMPort=COM5\r\nBaudrate=9600");
  EXPECT_EQ(fileSystem->temporaryFiles.size(), 1u);  // tried, then removed
  EXPECT_EQ(folder.Entries(), Entries{"Tessik.INI"});
}

// Another file put in the settings file's place between the check and the
// rewrite is not written.
class TSwappingFileSystem : public TIniFileSystem {
public:
  explicit TSwappingFileSystem(std::string swapped) : swapped_(std::move(swapped)) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    const bool rewriting = (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0;
    return TIniFileSystem::Open(rewriting ? swapped_ : path, flags, mode);
  }

private:
  std::string swapped_;
};

TEST(IniInPlaceTest, FileSwappedInBeforeTheRewriteIsLeftAlone) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  const std::string swapped = folder.PathOf("swapped");
  TTempFolder::WriteBytes(path, kOldBytes);
  TTempFolder::WriteBytes(swapped, "other");
  ASSERT_EQ(link(path.c_str(), folder.PathOf("Other.INI").c_str()), 0);
  TIniFile ini(path, std::make_shared<TSwappingFileSystem>(swapped));
  expectWriteError(ini, "COMPort");
  EXPECT_EQ(TTempFolder::ReadBytes(swapped), "other");
  EXPECT_EQ(TTempFolder::ReadBytes(path), kOldBytes);
}

TEST(IniNewFileFailureTest, FailedFirstSaveLeavesNoFile) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  TIniFile ini(path, std::make_shared<TFailingFileSystem>(Step::Write, ENOSPC));
  expectWriteError(ini, "COMPort");
  EXPECT_EQ(folder.Entries(), Entries{});
}

TEST(IniPathFailureTest, UnwritablePathsGiveTheErrorAndChangeNothing) {
  TTempFolder folder;
  const std::string plainFile = folder.PathOf("plain");
  TTempFolder::WriteBytes(plainFile, kOldBytes);
  ASSERT_EQ(mkdir(folder.PathOf("Folder.INI").c_str(), 0755), 0);

  for (const std::string& path : {folder.PathOf("missing/Tessik.INI"), plainFile + "/Tessik.INI",
                                 folder.PathOf("Folder.INI")}) {
    SCOPED_TRACE(path);
    TIniFile ini(path);
    expectWriteError(ini, "COMPort");
    EXPECT_EQ(folder.Entries(), (Entries{"Folder.INI", "plain"}));
    EXPECT_EQ(folder.Entries(folder.PathOf("Folder.INI")), Entries{});
    EXPECT_EQ(TTempFolder::ReadBytes(plainFile), kOldBytes);
  }
}

TEST(IniPathFailureTest, SymlinkLoopGivesTheError) {
  TTempFolder folder;
  const std::string path = folder.PathOf("Tessik.INI");
  ASSERT_EQ(symlink("Tessik.INI", path.c_str()), 0);
  TIniFile ini(path);
  expectWriteError(ini, "COMPort");
  EXPECT_EQ(folder.Entries(), Entries{"Tessik.INI"});
}

// Root writes into any folder, so the save runs as another user.
TEST(IniPathFailureTest, ReadOnlyFolderForRealUsers) {
  TTempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  ASSERT_EQ(chown(folder.Path().c_str(), kNobody.uid, kNobody.gid), 0);
  const std::string path = folder.PathOf("Tessik.INI");
  TTempFolder::WriteBytes(path, kOldBytes);
  ASSERT_EQ(chown(path.c_str(), kNobody.uid, kNobody.gid), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const auto outcome = TChildProcess::Run(kNobody, [&] {
    TIniFile(path).WriteString("Main", "COMPort", "COM5");
    return std::string("saved");
  });
  EXPECT_EQ(outcome, "exception: Unable to write to " + path);
  EXPECT_EQ(TTempFolder::ReadBytes(path), kOldBytes);
  EXPECT_EQ(folder.Entries(), Entries{"Tessik.INI"});
}

}  // namespace
