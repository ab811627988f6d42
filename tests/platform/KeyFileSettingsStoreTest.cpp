/*
 * Tests a settings store backed by a key file. Values written by one instance are read back by a
 * new one, and an unreadable file is moved aside once as a corrupt copy on the first write.
 * Garbage values reach AppConfig as defaults, and the store keeps values in memory when the folder
 * cannot be written. Each test gets a fresh temporary folder, and the store's file sits in a
 * "tilewick" subfolder that does not exist until writeFile or the store creates it.
 */
#include "platform/gtk/KeyFileSettingsStore.h"
#include "settings/AppConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tilewick {
namespace {

namespace fs = std::filesystem;

class KeyFileSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/tilewick-settings-XXXXXX";
    folder = mkdtemp(pattern);
    path = (folder / "tilewick" / "settings.ini").string();
  }
  void TearDown() override {
    // One test strips write permission from the folder, and remove_all could not delete its
    // contents without it, so permission is put back first.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
  void writeFile(const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<fs::path> corruptCopies() {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      // rfind at position 0 is a prefix test, so any suffix the store appends after "corrupt-"
      // matches.
      if (entry.path().filename().string().rfind("settings.ini.corrupt-", 0) == 0) {
        copies.push_back(entry.path());
      }
    }
    return copies;
  }

  fs::path folder;
  std::string path;
};

TEST_F(KeyFileSettingsStoreTest, WritesReadBackAcrossInstancesAndRemovesKeys) {
  {
    KeyFileSettingsStore store(path);
    EXPECT_FALSE(store.read("Tilewick.RoomID"));
    store.write("Tilewick.RoomID", "Lobby");
    store.write("Tilewick.ServerURL", "https://a.example/x?y=1#z");
    store.write("Tilewick.MiniWindowFrame", "{{1, 2}, {300, 200}}");
    // The leading blank and the line break must survive the file's escaping.
    store.write("Tilewick.Text", " leading blank and\nline break");
    store.remove("Tilewick.ServerURL");
  }
  KeyFileSettingsStore reopened(path);
  EXPECT_EQ(reopened.read("Tilewick.RoomID"), "Lobby");
  EXPECT_EQ(reopened.read("Tilewick.MiniWindowFrame"), "{{1, 2}, {300, 200}}");
  EXPECT_EQ(reopened.read("Tilewick.Text"), " leading blank and\nline break");
  EXPECT_FALSE(reopened.read("Tilewick.ServerURL"));
  // Keys named "Tilewick.X" are stored under a [Tilewick] group.
  EXPECT_NE(readFile(path).find("[Tilewick]"), std::string::npos);
}

TEST_F(KeyFileSettingsStoreTest, UnreadableFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  // The unclosed group header and the invalid UTF-8 bytes make the file unreadable.
  const std::string garbage = "[Tilewick\nTilewick.RoomID=Lobby\n\xff\xfe garbage";
  writeFile(garbage);
  KeyFileSettingsStore store(path);
  EXPECT_TRUE(store.loadedUnreadableFile());
  EXPECT_FALSE(store.read("Tilewick.RoomID"));
  EXPECT_EQ(readFile(path), garbage) << "reading never touches the file";
  store.write("Tilewick.RoomID", "Other");
  auto copies = corruptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), garbage);
  EXPECT_EQ(KeyFileSettingsStore(path).read("Tilewick.RoomID"), "Other");
  store.write("Tilewick.StartupMode", "mini");
  EXPECT_EQ(corruptCopies().size(), 1u) << "moved aside once";
}

TEST_F(KeyFileSettingsStoreTest, GarbageValuesReadAsDefaultsThroughTheSettings) {
  writeFile("[Tilewick]\nTilewick.ServerURL=not a url\nTilewick.RoomID=" + std::string(10000, 'x') +
            "\nTilewick.MiniOpacity=lots\nTilewick.LastMiniPinned=perhaps\n"
            "Tilewick.FullWindowFrame=wide\nTilewick.StartupMode=MINI\n");
  KeyFileSettingsStore store(path);
  // Expects the bad "not a url" to fall back to the server URL given here.
  AppConfig config(store, {"https://campus.example.test", ""});
  EXPECT_EQ(config.serverURL(), "https://campus.example.test");
  // A 10000-character room ID is cut to its first 32 characters rather than dropped.
  EXPECT_EQ(config.roomID(), std::string(32, 'x'));
  EXPECT_EQ(config.miniWindowOpacity(), 0.65);
  EXPECT_TRUE(config.lastMiniPinned());
  EXPECT_FALSE(config.savedFullWindowFrame());
  // "MINI" is not accepted in upper case, so the mode falls back to "remember".
  EXPECT_EQ(config.startupMode(), "remember");
}

TEST_F(KeyFileSettingsStoreTest, UnwritableFolderKeepsValuesInMemory) {
  // Root ignores permission bits, so the write would not fail.
  if (geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  // With read and execute only, the store cannot create its "tilewick" subfolder, yet the value
  // must still be readable.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  KeyFileSettingsStore store(path);
  store.write("Tilewick.RoomID", "Lobby");
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(KeyFileSettingsStoreTest, AFileWhereTheFolderShouldBeLeavesTheClientOnDefaults) {
  // A plain file named "tilewick" stands where the subfolder should be; the store must neither
  // overwrite it nor lose the value it holds in memory.
  std::ofstream(folder / "tilewick") << "not a folder";
  KeyFileSettingsStore store(path);
  store.write("Tilewick.RoomID", "Lobby");
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  EXPECT_EQ(readFile(folder / "tilewick"), "not a folder");
}

}  // namespace
}  // namespace tilewick
