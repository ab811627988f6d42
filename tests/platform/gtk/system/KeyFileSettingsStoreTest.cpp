/*
 * Exercises KeyFileSettingsStore against real files in a fresh temporary folder per test, with the
 * settings file at folder/tilewick/settings.ini. Values written by one instance must be read by a
 * new one. An unreadable file is moved aside once, before the first write. Failures to save must
 * be reported while the values stay readable for the run: an unwritable folder, a file where the
 * folder should be, a link to itself, and a size limit standing in for a full disk. Other tests
 * cover AppConfig's fallbacks for bad stored values and the clearing of stale temporary files when
 * a store is opened.
 */
#include "platform/gtk/system/KeyFileSettingsStore.h"
#include "settings/AppConfig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace tilewick {
namespace {

namespace fs = std::filesystem;

class KeyFileSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array rather than a
    // literal. Its result is copied into the fs::path before pattern goes out of scope.
    char pattern[] = "/tmp/tilewick-settings-XXXXXX";
    folder = mkdtemp(pattern);
    // Only the outer folder exists after SetUp; the tilewick subfolder is left for writeFile, for
    // the store or for a test to create.
    path = (folder / "tilewick" / "settings.ini").string();
  }
  void TearDown() override {
    // Owner permissions come back first because UnwritableFolderKeepsValuesInMemory leaves the
    // folder without write permission, and remove_all could not delete its contents otherwise.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
  void writeFile(const std::string& content) {
    // Also creates the tilewick subfolder, which SetUp does not make.
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode writes the bytes exactly as given. The temporary stream flushes and closes at
    // the end of the statement, so the file is complete before the next line runs.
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
      // rfind with a start of 0 only matches at the front, which makes this a starts-with test:
      // any suffix after "corrupt-" counts as a copy.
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
    // The URL punctuation, braces, leading blank and line break must all come back unchanged
    // through the file.
    store.write("Tilewick.RoomID", "Lobby");
    store.write("Tilewick.ServerURL", "https://a.example/x?y=1#z");
    store.write("Tilewick.MiniWindowFrame", "{{1, 2}, {300, 200}}");
    store.write("Tilewick.Text", " leading blank and\nline break");
    // The key is removed before the first instance goes out of scope, so the reopened instance
    // must not find it in the file.
    store.remove("Tilewick.ServerURL");
  }
  KeyFileSettingsStore reopened(path);
  EXPECT_EQ(reopened.read("Tilewick.RoomID"), "Lobby");
  EXPECT_EQ(reopened.read("Tilewick.MiniWindowFrame"), "{{1, 2}, {300, 200}}");
  EXPECT_EQ(reopened.read("Tilewick.Text"), " leading blank and\nline break");
  EXPECT_FALSE(reopened.read("Tilewick.ServerURL"));
  // The saved file is expected to hold a [Tilewick] group header.
  EXPECT_NE(readFile(path).find("[Tilewick]"), std::string::npos);
}

TEST_F(KeyFileSettingsStoreTest, UnreadableFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  // The missing closing bracket and the stray bytes make the whole file unreadable, so even the
  // RoomID line inside it must not be served.
  const std::string garbage = "[Tilewick\nTilewick.RoomID=Lobby\n\xff\xfe garbage";
  writeFile(garbage);
  KeyFileSettingsStore store(path);
  EXPECT_TRUE(store.loadedUnreadableFile());
  EXPECT_FALSE(store.read("Tilewick.RoomID"));
  // Loading alone must leave the bad file in place; only the first write moves it aside.
  EXPECT_EQ(readFile(path), garbage) << "reading never touches the file";
  store.write("Tilewick.RoomID", "Other");
  auto copies = corruptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), garbage);
  // A fresh instance reads the new file, not the kept copy.
  EXPECT_EQ(KeyFileSettingsStore(path).read("Tilewick.RoomID"), "Other");
  store.write("Tilewick.StartupMode", "mini");
  // The second write finds a readable file and makes no further copy.
  EXPECT_EQ(corruptCopies().size(), 1u) << "moved aside once";
}

TEST_F(KeyFileSettingsStoreTest, GarbageValuesReadAsDefaultsThroughTheSettings) {
  // Every value is unusable for its setting; the 10000-character room ID is only too long.
  writeFile("[Tilewick]\nTilewick.ServerURL=not a url\nTilewick.RoomID=" + std::string(10000, 'x') +
            "\nTilewick.MiniOpacity=lots\nTilewick.LastMiniPinned=perhaps\n"
            "Tilewick.FullWindowFrame=wide\nTilewick.StartupMode=MINI\n");
  KeyFileSettingsStore store(path);
  // The second argument supplies the defaults, so "not a url" falls back to this server URL.
  AppConfig config(store, {"https://campus.example.test", ""});
  EXPECT_EQ(config.serverURL(), "https://campus.example.test");
  // The overlong room ID is expected to be cut to 32 characters rather than dropped.
  EXPECT_EQ(config.roomID(), std::string(32, 'x'));
  EXPECT_EQ(config.miniWindowOpacity(), 0.65);
  // "perhaps" is not taken as false, so the pinned setting reads true.
  EXPECT_TRUE(config.lastMiniPinned());
  EXPECT_FALSE(config.savedFullWindowFrame());
  // "MINI" differs only in case and still falls back to "remember".
  EXPECT_EQ(config.startupMode(), "remember");
}

TEST_F(KeyFileSettingsStoreTest, UnwritableFolderKeepsValuesInMemory) {
  // Root ignores permission bits, so the failed save this test needs cannot happen.
  if (geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  // The owner may still list and enter the folder but cannot create the tilewick subfolder in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  KeyFileSettingsStore store(path);
  EXPECT_FALSE(store.write("Tilewick.RoomID", "Lobby"));
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(KeyFileSettingsStoreTest, AFileWhereTheFolderShouldBeLeavesTheClientOnDefaults) {
  // A plain file named tilewick blocks creation of the settings folder.
  std::ofstream(folder / "tilewick") << "not a folder";
  KeyFileSettingsStore store(path);
  EXPECT_FALSE(store.write("Tilewick.RoomID", "Lobby")) << "reported, not taken for saved";
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  // The blocking file must be neither replaced nor changed.
  EXPECT_EQ(readFile(folder / "tilewick"), "not a folder");
}

TEST_F(KeyFileSettingsStoreTest, AnEditMadeWhileRunningIsReadAndKeptByLaterWrites) {
  writeFile("[Tilewick]\nTilewick.RoomID=Lobby\n");
  KeyFileSettingsStore store(path);
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  // The member edits the file by hand: a comment, another room and a new key.
  writeFile("# my campus\n[Tilewick]\nTilewick.RoomID=Design\nTilewick.StartupMode=mini\n");
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Design") << "nothing is served from memory";
  // The write merges into the file as it is now, so the hand-made comment and values survive.
  EXPECT_TRUE(store.write("Tilewick.MiniOpacity", "0.8"));
  const std::string saved = readFile(path);
  EXPECT_NE(saved.find("# my campus"), std::string::npos);
  EXPECT_NE(saved.find("Tilewick.RoomID=Design"), std::string::npos);
  EXPECT_NE(saved.find("Tilewick.StartupMode=mini"), std::string::npos);
  EXPECT_NE(saved.find("Tilewick.MiniOpacity=0.8"), std::string::npos);

  // A second edit is seen as well, and a removal keeps it.
  writeFile("[Tilewick]\nTilewick.RoomID=Desigx\nTilewick.StartupMode=mini\n");
  EXPECT_TRUE(store.remove("Tilewick.StartupMode"));
  // A new instance confirms that the removal kept the second edit's room.
  EXPECT_EQ(KeyFileSettingsStore(path).read("Tilewick.RoomID"), "Desigx");
  // Removing an absent key still returns true.
  EXPECT_TRUE(store.remove("Tilewick.NoSuchKey")) << "nothing to remove is no failure";
}

TEST_F(KeyFileSettingsStoreTest, ALinkedSettingsFileStaysALink) {
  const fs::path dotfiles = folder / "dotfiles";
  fs::create_directories(dotfiles);
  std::ofstream(dotfiles / "tilewick.ini") << "[Tilewick]\nTilewick.RoomID=Lobby\n";
  fs::create_directories(fs::path(path).parent_path());
  // The relative target resolves against the link's own folder, to folder/dotfiles/tilewick.ini.
  fs::create_symlink("../dotfiles/tilewick.ini", path);  // relative, as dotfile managers make them
  KeyFileSettingsStore store(path);
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  // The save goes through the link into the target and must not replace the link with a regular
  // file.
  EXPECT_TRUE(store.write("Tilewick.StartupMode", "full"));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_NE(readFile(dotfiles / "tilewick.ini").find("Tilewick.StartupMode=full"),
            std::string::npos);

  fs::remove(path);
  // The link's target is its own path, so resolving it loops; the save must fail and the link must
  // stay.
  fs::create_symlink(path, path);  // a link to itself
  KeyFileSettingsStore circular(path);
  EXPECT_FALSE(circular.write("Tilewick.RoomID", "x"));
  EXPECT_TRUE(fs::is_symlink(path));
}

// A full disk, as far as this process can tell: no file may grow past a few bytes. Root may
// write into read-only folders, but not past this limit.
class FileSizeLimit {
 public:
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default. Ignoring it
  // makes the write fail with an error instead. Only the soft limit changes; the hard limit stays
  // as saved.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit and the handler are put back so later tests in this process can write again.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(KeyFileSettingsStoreTest, AFullDiskIsReportedAndTheFileOnDiskIsLeftAlone) {
  const std::string original = "[Tilewick]\nTilewick.RoomID=Lobby\nTilewick.MiniOpacity=0.9\n";
  writeFile(original);
  KeyFileSettingsStore store(path);
  {
    // Eight bytes is smaller than any settings text written here, so every save must fail.
    FileSizeLimit full(8);
    EXPECT_FALSE(store.write("Tilewick.RoomID", "Other"));
    EXPECT_FALSE(store.remove("Tilewick.MiniOpacity"));
  }
  // The failed saves must not have truncated or half-rewritten the existing file.
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Other") << "kept for this run";
  // Only settings.ini may be in the folder, so no temporary file from the failed save is left.
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    EXPECT_EQ(entry.path().filename(), "settings.ini") << "no half-written file left";
  }
  // Once the limit is lifted, the next save also writes "Other", which was kept in memory.
  EXPECT_TRUE(store.write("Tilewick.StartupMode", "mini")) << "saves again once there is room";
  EXPECT_EQ(KeyFileSettingsStore(path).read("Tilewick.RoomID"), "Other");
}

TEST_F(KeyFileSettingsStoreTest, TemporaryFilesOfKilledSavesAreRemovedAtStart) {
  writeFile("[Tilewick]\nTilewick.RoomID=Lobby\n");
  const fs::path settingsFolder = fs::path(path).parent_path();
  const auto makeFile = [&](const std::string& name, bool old) {
    std::ofstream(settingsFolder / name) << "[Tilewick]\n";
    if (!old) return;
    const std::string file = (settingsFolder / name).string();
    utimbuf times{};
    // Backdating the times by an hour marks a file as stale; the file made with old false keeps
    // the current time.
    times.actime = times.modtime = std::time(nullptr) - 3600;
    utime(file.c_str(), &times);
  };
  makeFile("settings.ini.A1b2C3", true);
  makeFile("settings.ini.zzzzzz", true);
  makeFile("settings.ini.Q9w8E7", false);  // a save of another process, still under way
  makeFile("settings.ini.corrupt-20250101-101010", true);
  makeFile("settings.ini.bak", true);
  makeFile("other.ini.A1b2C3", true);
  KeyFileSettingsStore store(path);
  EXPECT_EQ(store.read("Tilewick.RoomID"), "Lobby");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(settingsFolder)) {
    left.insert(entry.path().filename().string());
  }
  // Only the two old files named settings.ini plus a six-character suffix are gone. The fresh one,
  // the corrupt copy, the .bak file and the other prefix all stay.
  EXPECT_EQ(left, (std::set<std::string>{"settings.ini", "settings.ini.Q9w8E7",
                                         "settings.ini.corrupt-20250101-101010",
                                         "settings.ini.bak", "other.ini.A1b2C3"}));
}

}  // namespace
}  // namespace tilewick
