// The devices last found on each port, in a folder of the test's own: the files it
// writes, the files it refuses, and a save that fails halfway.

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "IniFileSystem.h"
#include "KnownBusCache.h"
#include "RomCode.h"

namespace {

namespace fs = std::filesystem;

const std::string kPort = "/dev/ttyUSB0";
const std::string kHeader = "tessik-reader known bus 1\n";
const std::vector<RomCode> kBus{*parseRomCode("28 EE 94 F7 27 16 01"), *parseRomCode("01 AA BB CC DD EE FF"),
                                *parseRomCode("10 A1 B2 C3 D4 E5 F6")};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Real calls, but the rename that puts a new file in place fails.
class RenameFails : public TIniFileSystem {
 public:
  int Rename(const std::string&, const std::string&) override {
    errno = ENOSPC;
    return -1;
  }
};

// The debug lines of the cache's channel while it lives, with the channel turned on.
class DebugLines {
 public:
  DebugLines() {
    lines().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tessik.cache.debug=true"));
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
      if (std::string(context.category) == "tessik.cache") lines().push_back(text.toStdString());
    });
  }
  ~DebugLines() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> said;
    return said;
  }

 private:
  QtMessageHandler previous_ = nullptr;
};

class KnownBusCacheTest : public ::testing::Test {
 protected:
  KnownBusCacheTest() {
    std::string pattern = (fs::temp_directory_path() / "tessik-cache-XXXXXX").string();
    home_ = mkdtemp(pattern.data());
  }
  ~KnownBusCacheTest() override { fs::remove_all(home_); }

  // ~/.cache does not exist yet: the cache makes both folders.
  fs::path folder() const { return home_ / ".cache" / "tessik-reader"; }
  KnownBusCache cache() { return KnownBusCache(folder().string(), fileSystem_); }
  void writeKept(const std::string& text) {
    fs::create_directories(folder());
    std::ofstream(cache().pathFor(kPort), std::ios::binary) << text;
  }

  fs::path home_;
  TIniFileSystem fileSystem_;
};

TEST(KnownBusCacheFolder, FollowsTheCacheHomeOrTheHomeFolder) {
  EXPECT_EQ(KnownBusCacheFolder("/var/cache/ann", "/home/ann"), "/var/cache/ann/tessik-reader");
  EXPECT_EQ(KnownBusCacheFolder(nullptr, "/home/ann"), "/home/ann/.cache/tessik-reader");
  EXPECT_EQ(KnownBusCacheFolder("", "/home/ann"), "/home/ann/.cache/tessik-reader");
  EXPECT_EQ(KnownBusCacheFolder("cache", "/home/ann"), "/home/ann/.cache/tessik-reader")
      << "a relative cache home is not used";
  EXPECT_EQ(KnownBusCacheFolder(nullptr, nullptr), "");
  EXPECT_EQ(KnownBusCacheFolder("cache", "home"), "");
}

// Each port has a file of its own, in the order saved, and reads back as it was saved.
TEST_F(KnownBusCacheTest, KeepsEachPortsListInAFileOfItsOwn) {
  cache().save(kPort, kBus);
  cache().save("/dev/pts/3", {kBus[2]});
  EXPECT_EQ(cache().load(kPort), kBus);
  EXPECT_EQ(cache().load("/dev/pts/3"), std::vector<RomCode>{kBus[2]});
  EXPECT_TRUE(cache().load("/dev/ttyS0").empty());
  EXPECT_EQ(readFile(cache().pathFor(kPort)),
            kHeader + "port /dev/ttyUSB0\n28EE94F72716018D\n01AABBCCDDEEFF2F\n10A1B2C3D4E5F649\n");
  EXPECT_EQ(fs::path(cache().pathFor(kPort)).parent_path(), folder());
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);

  cache().save(kPort, {});
  EXPECT_TRUE(cache().load(kPort).empty());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bus_dev_pts_3", "bus_dev_ttyUSB0"})) << "no temporary file left";
}

// "/dev/a_b" and "/dev/a/b" share a file name: the port line keeps their lists apart.
TEST_F(KnownBusCacheTest, PortsSharingAFileNameDoNotReadEachOthersList) {
  ASSERT_EQ(cache().pathFor("/dev/a_b"), cache().pathFor("/dev/a/b"));
  cache().save("/dev/a_b", kBus);
  EXPECT_TRUE(cache().load("/dev/a/b").empty());
  EXPECT_EQ(cache().load("/dev/a_b"), kBus);
}

// Whatever is wrong with the file, there is no list; one debug line says why, and
// without the debug channel nothing is said at all.
TEST_F(KnownBusCacheTest, ABadFileIsNoListAndOnlyADebugLineSaysSo) {
  const std::string portLine = "port " + kPort + "\n";
  std::string tooMany = kHeader + portLine;
  std::string large = kHeader + portLine;
  for (size_t i = 0; i <= KnownBusCache::kMaxDevices; ++i) {
    RomCode code{0x28, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    tooMany += RomCodeText(code) + "\n";
  }
  while (large.size() <= KnownBusCache::kMaxFileBytes) large += "28EE94F72716018D\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no header", "28EE94F72716018D\n"},
      {"another format", "tessik-reader known bus 2\n" + portLine + "28EE94F72716018D\n"},
      {"another port", kHeader + "port /dev/ttyUSB1\n28EE94F72716018D\n"},
      {"no port line", kHeader},
      {"a line that is no code", kHeader + portLine + "28EE94F72716018D\n28EE94F727\n"},
      {"a code twice", kHeader + portLine + "28EE94F72716018D\n28EE94F72716018D\n"},
      {"cut short", kHeader + portLine + "28EE94F72716018D\n01AABBCC"},
      {"binary", std::string("\0\xFF\x13 tessik", 10)},
      {"more codes than a list holds", tooMany},
      {"larger than a list can be", large},
  };
  for (const auto& c : cases) {
    writeKept(c.text);
    {
      DebugLines debug;
      EXPECT_TRUE(cache().load(kPort).empty()) << c.name;
      EXPECT_EQ(DebugLines::lines().size(), 1u) << c.name;
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cache().load(kPort).empty()) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
  }
  fs::remove(cache().pathFor(kPort));
  fs::create_directory(cache().pathFor(kPort));
  EXPECT_TRUE(cache().load(kPort).empty()) << "a folder in its place";
}

// The new list goes in place in one step, or not at all; a bus larger than a list
// holds keeps none.
TEST_F(KnownBusCacheTest, ASaveReplacesTheFileWholeOrNotAtAll) {
  cache().save(kPort, kBus);
  const std::string kept = readFile(cache().pathFor(kPort));
  RenameFails failing;
  {
    DebugLines debug;
    KnownBusCache(folder().string(), failing).save(kPort, {kBus[0]});
    EXPECT_EQ(DebugLines::lines().size(), 1u);
  }
  EXPECT_EQ(readFile(cache().pathFor(kPort)), kept);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

  std::vector<RomCode> huge;
  for (size_t i = 0; i <= KnownBusCache::kMaxDevices; ++i)
    huge.push_back({0x28, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
  cache().save(kPort, huge);
  EXPECT_TRUE(cache().load(kPort).empty());
  EXPECT_LE(fs::file_size(cache().pathFor(kPort)), KnownBusCache::kMaxFileBytes);
}

TEST_F(KnownBusCacheTest, NothingIsKeptWithoutAFolderOrForAnOddPort) {
  KnownBusCache nowhere("", fileSystem_);
  nowhere.save(kPort, kBus);
  EXPECT_TRUE(nowhere.load(kPort).empty());
  for (const std::string& port : {std::string(), std::string("/dev/tty\nUSB0"), "/dev/" + std::string(300, 'x')}) {
    EXPECT_EQ(cache().pathFor(port), "");
    cache().save(port, kBus);
    EXPECT_TRUE(cache().load(port).empty());
  }
  EXPECT_FALSE(fs::exists(folder()));
}

}  // namespace
