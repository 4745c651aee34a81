// Saves by root and by another user (nobody, in a forked child) of files
// whose owner, group, mode or links a save must keep as they are.

#include "ChildProcess.h"
#include "IniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entries = std::vector<std::string>;

// The two differ only in COMPort, so a saved file and an untouched one can be told apart byte for
// byte.
const std::string kOldBytes = "[Main]\nCOMPort=COM3\nBaudrate=9600\n";
const std::string kNewBytes = "[Main]\nCOMPort=COM5\nBaudrate=9600\n";
// Owner uid 0 with gid 65534, paired with mode 0664 in the cases where kNobody is expected to save
// a file it does not own.
constexpr TUser kRootWithNogroup{0, 65534};

enum class Link { None, Hard, Symbolic };

// One save scenario: owner and mode are set on the file, the folder owner and mode on the app
// folder, and saver runs the save in a child.
struct OwnershipCase {
  const char* name;
  TUser saver;
  TUser fileOwner;
  mode_t fileMode;
  TUser folderOwner;
  mode_t folderMode;
  Link link;
  bool saved;  // else refused with the old content untouched
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

// "saved"; an error reaches the test as "exception: <message>".
std::string saveOutcome(const std::string& path) {
  // "saved" is returned only after WriteString returns, so a refused save never reports it.
  TIniFile(path).WriteString("Main", "COMPort", "COM5");
  return "saved";
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  // A failed stat is recorded and returns the zeroed struct, so the later comparisons still run.
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string linkText(const std::string& path) {
  char text[256] = {};
  // readlink does not terminate its result, so the buffer starts zeroed and one byte is kept for
  // the end; an error or empty link gives an empty string.
  return readlink(path.c_str(), text, sizeof text - 1) > 0 ? text : "";
}

// A readable top folder holding the folder "app" with the settings file.
class OwnershipFixture {
public:
  // The top folder is set to 0755 so a non-root saver can reach app, and app is created 0755
  // before SetFolder changes it.
  OwnershipFixture() : app_(top_.PathOf("app")) {
    chmod(top_.Path().c_str(), 0755);
    mkdir(app_.c_str(), 0755);
  }

  // Used only after the file and any link exist, since a folder set to 0555 or handed to another
  // user could stop them being made.
  void SetFolder(const TUser& owner, mode_t mode) {
    ASSERT_EQ(chown(app_.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(chmod(app_.c_str(), mode), 0);
  }

  const TTempFolder& Top() const { return top_; }
  const std::string& App() const { return app_; }
  std::string File() const { return app_ + "/Tessik.INI"; }

private:
  TTempFolder top_;
  std::string app_;
};

class IniOwnershipTest : public testing::TestWithParam<OwnershipCase> {
protected:
  OwnershipFixture fixture_;
};

TEST_P(IniOwnershipTest, KeepsOwnerGroupModeAndLinks) {
  const OwnershipCase& c = GetParam();
  const std::string file = fixture_.File();
  TTempFolder::WriteBytes(file, kOldBytes);
  ASSERT_EQ(chown(file.c_str(), c.fileOwner.uid, c.fileOwner.gid), 0);
  ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
  std::string path = file;
  const std::string otherName = fixture_.App() + "/Other.INI";
  // The hard link sits in the same folder, and the save must keep both names on one inode.
  if (c.link == Link::Hard) {
    ASSERT_EQ(link(file.c_str(), otherName.c_str()), 0);
  }
  if (c.link == Link::Symbolic) {
    // The symbolic link lives in the top folder with a relative target, and the save goes through
    // the link's path.
    path = fixture_.Top().PathOf("Tessik.INI");
    ASSERT_EQ(symlink("app/Tessik.INI", path.c_str()), 0);
  }
  fixture_.SetFolder(c.folderOwner, c.folderMode);
  // Taken after SetFolder, so the save is the only change between before and after.
  const struct stat before = statOf(file);
  const Entries entriesBefore = fixture_.Top().Entries(fixture_.App());

  // The save runs in a child under c.saver, so the test process itself never changes user.
  const auto outcome = TChildProcess::Run(c.saver, [&] { return saveOutcome(path); });

  ASSERT_TRUE(outcome.has_value());
  // A refused save names the path it was given: in the symbolic case the link, not its target.
  EXPECT_EQ(*outcome, c.saved ? "saved" : "exception: Unable to write to " + path);
  EXPECT_EQ(TTempFolder::ReadBytes(file), c.saved ? kNewBytes : kOldBytes);
  const struct stat after = statOf(file);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // Permission bits include setuid, setgid and sticky, so the 02660 case checks that set-group-id
  // survives the save.
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << after.st_mode;
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  // No extra or missing names in app afterwards, so no temporary or backup file is left behind.
  EXPECT_EQ(fixture_.Top().Entries(fixture_.App()), entriesBefore);
  if (c.link == Link::Hard) {
    // The same inode under both names shows the file was rewritten in place, not replaced, which
    // would split the hard link.
    EXPECT_EQ(statOf(otherName).st_ino, after.st_ino);
    EXPECT_EQ(TTempFolder::ReadBytes(otherName), TTempFolder::ReadBytes(file));
  }
  if (c.link == Link::Symbolic) {
    EXPECT_EQ(linkText(path), "app/Tessik.INI");
  }
}

// The two refused cases have folders the saver could write to, so they pass only if a save never
// gets around the file's own permissions by replacing it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniOwnershipTest,
    testing::Values(
        OwnershipCase{"WritableFileInReadOnlyFolder", kNobody, kNobody, 0644, kRoot, 0555,
                      Link::None, true},
        OwnershipCase{"GroupFileInRootFolder", kNobody, kRootWithNogroup, 0664, kRoot, 0755,
                      Link::None, true},
        OwnershipCase{"GroupWritableFileOfOtherUserInOwnFolder", kNobody, kRootWithNogroup,
                      0664, kNobody, 0755, Link::None, true},
        OwnershipCase{"HardLinkedFile", kNobody, kNobody, 0644, kNobody, 0755, Link::Hard, true},
        OwnershipCase{"HardLinkedFileSavedByRoot", kRoot, kNobody, 0600, kNobody, 0755,
                      Link::Hard, true},
        OwnershipCase{"SymlinkToGroupFileInRootFolder", kNobody, kRootWithNogroup, 0664, kRoot,
                      0755, Link::Symbolic, true},
        OwnershipCase{"UserFileSavedByRoot", kRoot, kNobody, 0640, kNobody, 0755, Link::None,
                      true},
        OwnershipCase{"UserFileInRootFolderSavedByRoot", kRoot, kNobody, 0600, kRoot, 0755,
                      Link::None, true},
        OwnershipCase{"SetGroupIdFileSavedByRoot", kRoot, kNobody, 02660, kNobody, 0755,
                      Link::None, true},
        OwnershipCase{"ReadOnlyFile", kNobody, kNobody, 0444, kNobody, 0755, Link::None, false},
        OwnershipCase{"OtherUsersFileInOwnFolder", kNobody, kRoot, 0644, kNobody, 0755,
                      Link::None, false}),
    [](const testing::TestParamInfo<OwnershipCase>& info) { return std::string(info.param.name); });

// A file that root creates in a folder owned by kNobody must take the folder owner's uid and gid,
// and it holds only the written section and key.
TEST(IniNewFileOwnerTest, FileThatRootCreatesBelongsToTheFolderOwner) {
  OwnershipFixture fixture;
  fixture.SetFolder(kNobody, 0755);
  ASSERT_EQ(TChildProcess::Run(kRoot, [&] { return saveOutcome(fixture.File()); }), "saved");
  const struct stat info = statOf(fixture.File());
  EXPECT_EQ(info.st_uid, kNobody.uid);
  EXPECT_EQ(info.st_gid, kNobody.gid);
  EXPECT_EQ(TTempFolder::ReadBytes(fixture.File()), "[Main]\nCOMPort=COM5\n");
}

// A refused create must leave the folder with no entries at all.
TEST(IniNewFileOwnerTest, NoNewFileInReadOnlyFolder) {
  OwnershipFixture fixture;
  fixture.SetFolder(kNobody, 0555);
  EXPECT_EQ(TChildProcess::Run(kNobody, [&] { return saveOutcome(fixture.File()); }),
            "exception: Unable to write to " + fixture.File());
  EXPECT_EQ(fixture.Top().Entries(fixture.App()), Entries{});
}

}  // namespace
