#pragma once

#include "fake/FakeFileSystem.h"
#include "fake/FakePresenceProbes.h"
#include "fake/FakeScheduler.h"
#include "fake/FakeShellPorts.h"
#include "platform/Platform.h"

#include <list>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace tilewick {

inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << '(' << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ')';
}

class FakeSettingsStore : public SettingsStore {
 public:
  std::optional<std::string> read(const std::string& key) const override {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool write(const std::string& key, const std::string& value) override {
    values[key] = value;
    ++writeCount;
    return !failWrites;
  }
  bool remove(const std::string& key) override {
    values.erase(key);
    ++writeCount;
    return !failWrites;
  }
  std::map<std::string, std::string> values;
  // Makes every change report that it could not be saved (a full disk, a read-only folder).
  bool failWrites = false;
  int writeCount = 0;
};

class FakeDisplays : public Displays {
 public:
  std::vector<Screen> screens() const override { return screenList; }
  std::optional<Screen> mainScreen() const override {
    if (screenList.empty()) return std::nullopt;
    return screenList.front();
  }
  void setOnScreensChanged(std::function<void()> onChanged) override {
    onScreensChanged = std::move(onChanged);
  }
  // Monitors plugged, unplugged or resized, as the desktop reports it.
  void changeScreens(std::vector<Screen> screens) {
    screenList = std::move(screens);
    if (onScreensChanged) onScreensChanged();
  }
  std::vector<Screen> screenList{Screen{{0, 25, 1440, 875}}};
  std::function<void()> onScreensChanged;
};

class FakeDesktop : public Desktop {
 public:
  void openInDefaultHandler(const std::string& url) override { openedUrls.push_back(url); }
  std::optional<LinkSchemeHandler> linkSchemeHandler(const std::string& scheme) const override {
    auto found = schemeHandlers.find(scheme);
    if (found == schemeHandlers.end()) return std::nullopt;
    return found->second;
  }
  void copyTextToClipboard(const std::string& text) override { clipboard = text; }
  bool launchApplication(const std::string& desktopEntryId) override {
    launchAttempts.push_back(desktopEntryId);
    return installedApplications.count(desktopEntryId) > 0;
  }
  std::vector<std::string> openedUrls;
  // The desktop's handler for each scheme (lower case) that has one.
  std::map<std::string, LinkSchemeHandler> schemeHandlers;
  // What the clipboard holds; absent until something was copied.
  std::optional<std::string> clipboard;
  std::set<std::string> installedApplications;
  std::vector<std::string> launchAttempts;
  std::vector<std::string> preferredLanguages() const override { return languages; }
  std::vector<std::string> languages{"C"};
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  // The client's environment: empty, as under a desktop that sets none of its variables.
  std::map<std::string, std::string> environment;
};

class FakeWindow : public Window {
 public:
  void configure(const WindowAppearance& value) override { appearance = value; }
  void setContent(WebView& view) override { content = &view; }
  void setEvents(WindowEvents value) override { events = std::move(value); }
  WindowAbilities abilities() const override { return windowAbilities; }
  Rect frame() const override { return currentFrame; }
  void setFrame(const Rect& value, bool animate) override {
    currentFrame = value;
    frameHistory.push_back({value, animate});
    if (events.onMove) events.onMove();
    if (events.onResize) events.onResize();
  }
  void setContentSize(double width, double height) override {
    currentFrame.width = width;
    currentFrame.height = height;
  }
  void center() override;
  std::optional<Screen> currentScreen() const override { return screen; }
  void setMinimumSize(double width, double height) override { minimumSize = {width, height}; }
  void setMaximumSize(std::optional<std::pair<double, double>> size) override { maximumSize = size; }
  void whenFrameSettled(std::function<void()> done) override {
    if (holdFrameChanges) {
      pendingSettled.push_back(std::move(done));
    } else {
      done();
    }
  }
  void setFloating(bool value) override { floating = value; }
  void setOpacity(double value) override { opacity = value; }
  void setOnAllWorkspaces(bool value) override { onAllWorkspaces = value; }
  void setTitleBarVisible(bool value) override { titleBarVisible = value; }
  void setToolbarVisible(bool value) override { toolbarVisible = value; }
  // Ends the frame changes held back by holdFrameChanges, as a window manager would.
  void settleFrames() {
    auto callbacks = std::move(pendingSettled);
    pendingSettled.clear();
    for (auto& done : callbacks) done();
  }
  void present() override {
    visible = true;
    ++presentCount;
  }
  void hide() override { visible = false; }
  bool isVisible() const override { return visible; }
  bool isFullScreen() const override { return fullScreen; }
  void toggleFullScreen() override {
    fullScreen = !fullScreen;
    if (events.onFullScreenChanged) events.onFullScreenChanged(fullScreen);
  }
  void toggleMaximized() override { ++maximizeToggles; }
  void minimize() override { ++minimizeCount; }

  WindowAppearance appearance;
  WindowAbilities windowAbilities;
  WebView* content = nullptr;
  WindowEvents events;
  Rect currentFrame{0, 0, 1440, 900};
  struct FrameChange {
    Rect frame;
    bool animated;
  };
  std::vector<FrameChange> frameHistory;
  int centerCount = 0;
  std::optional<Screen> screen = Screen{{0, 25, 1440, 875}};
  std::pair<double, double> minimumSize{0, 0};
  std::optional<std::pair<double, double>> maximumSize;
  bool visible = false;
  int presentCount = 0;
  bool fullScreen = false;
  int maximizeToggles = 0;
  int minimizeCount = 0;
  // When set, frame changes stay pending (see whenFrameSettled) until settleFrames().
  bool holdFrameChanges = false;
  std::vector<std::function<void()>> pendingSettled;
  bool floating = false;
  double opacity = 1.0;
  bool onAllWorkspaces = false;
  bool titleBarVisible = true;
  bool toolbarVisible = true;
};

class FakeWebView : public WebView {
 public:
  explicit FakeWebView(WebViewConfiguration value) : configuration(std::move(value)) {}
  void setEvents(WebViewEvents value) override { events = std::move(value); }
  void load(const std::string& url) override {
    loads.push_back(url);
    history.push_back("load " + url);
  }
  void stopLoading() override {
    ++stops;
    history.push_back("stop");
  }
  std::optional<std::string> currentUrl() const override { return current; }
  // As the engine does once a load commits: the document is the one last loaded, unless a
  // test says the page went elsewhere.
  std::optional<std::string> documentUrl() const override {
    if (document) return document;
    if (current) return current;
    if (!loads.empty()) return loads.back();
    return std::nullopt;
  }
  void evaluateScriptInOrigin(const std::string& script, const std::string& origin) override {
    scripts.push_back(script);
    scriptOrigins.push_back(origin);
    history.push_back("script " + script);
  }
  // Recorded as the script it stands for, so that tests read every page call alike.
  void callPageFunctionInOrigin(const PageFunctionCall& call, const std::string& origin) override {
    functionCalls.push_back(call);
    evaluateScriptInOrigin(call.asScript(), origin);
  }
  void setZoomLevel(double zoom) override { zoomLevel = zoom; }
  bool beginWindowDragFromPress() override {
    if (!primaryButtonHeld) return false;
    ++windowDrags;
    return true;
  }
  std::uint64_t memberClickCount() const override { return memberClicks; }
  std::optional<double> secondsSinceMemberClick() const override { return sinceMemberClick; }
  bool typedSinceMemberClick() const override { return typedSinceClick; }
  // The member clicks on the view now.
  void click() {
    ++memberClicks;
    sinceMemberClick = 0;
    typedSinceClick = false;
  }
  void setLoadingOverlayVisible(bool visible) override { loadingOverlayVisible = visible; }
  void setLoadingOverlayOpacity(double opacity) override { loadingOverlayOpacity = opacity; }
  void fadeOutLoadingOverlay(double seconds, std::function<void()> done) override {
    loadingOverlayOpacity = 0;
    fadeSeconds = seconds;
    pendingFadeDone = std::move(done);
  }
  void setLoadingSpinnerRunning(bool running) override { spinnerRunning = running; }
  void setLoadingStatusText(const std::string& text) override { loadingStatusText = text; }
  void setErrorOverlayVisible(bool visible) override { errorOverlayVisible = visible; }
  void setErrorMessage(const std::string& text) override { errorMessage = text; }
  void setPageVisible(bool visible) override {
    pageVisible = visible;
    history.push_back(visible ? "page shown" : "page hidden");
  }

  void setNotificationOrigins(const std::vector<std::string>& origins) override {
    notificationOrigins = origins;
    ++notificationOriginUpdates;
  }
  void notificationClicked(std::uint64_t id) override { clickedNotifications.push_back(id); }
  // As the engine does: the page's notification closes and says so.
  void closeNotification(std::uint64_t id) override {
    closedNotifications.push_back(id);
    if (events.onNotificationClosed) events.onNotificationClosed(id);
  }
  std::vector<std::string> spellCheckingDictionaries(
      const std::vector<std::string>& languages) override {
    std::vector<std::string> found;
    for (const std::string& language : languages) {
      if (dictionaries.count(language)) found.push_back(language);
    }
    return found;
  }
  std::vector<std::string> setSpellCheckingLanguages(
      const std::vector<std::string>& languages) override {
    spellCheckingRequests.push_back(languages);
    std::vector<std::string> accepted;
    for (const std::string& language : languages) {
      if (dictionaries.count(language)) accepted.push_back(language);
    }
    return accepted;
  }
  void probeEngineFeatures(std::function<void(std::optional<EngineFeatures>)> done) override {
    ++engineProbes;
    pendingProbe = std::move(done);
  }
  void repaint() override {
    ++repaints;
    history.push_back("repaint");
  }
  // Answers the engine probe that is under way.
  void answerProbe(std::optional<EngineFeatures> features) {
    if (auto done = std::move(pendingProbe)) done(features);
  }

  // Ends a running fade the way the engine would.
  void finishFade() {
    if (auto done = std::move(pendingFadeDone)) done();
  }

  WebViewConfiguration configuration;
  WebViewEvents events;
  std::vector<std::string> loads;
  int stops = 0;
  std::optional<std::string> current;
  std::optional<std::string> document;
  std::vector<std::string> scripts;
  std::vector<PageFunctionCall> functionCalls;
  // The origin each script was bound to.
  std::vector<std::string> scriptOrigins;
  // Loads and scripts together, in the order they happened.
  std::vector<std::string> history;
  double zoomLevel = 1.0;
  // Whether the user holds the primary button pressed on the view, so that a drag can start.
  bool primaryButtonHeld = false;
  int windowDrags = 0;
  // Mouse-button presses of the member on the view so far, how long ago the last was, and
  // whether a key was pressed since.
  std::uint64_t memberClicks = 0;
  std::optional<double> sinceMemberClick;
  bool typedSinceClick = false;
  bool loadingOverlayVisible = true;
  double loadingOverlayOpacity = 1.0;
  double fadeSeconds = 0;
  std::function<void()> pendingFadeDone;
  bool spinnerRunning = true;
  std::string loadingStatusText;
  bool errorOverlayVisible = false;
  std::string errorMessage;
  std::vector<std::string> notificationOrigins;
  int notificationOriginUpdates = 0;
  std::vector<std::uint64_t> clickedNotifications;
  std::vector<std::uint64_t> closedNotifications;
  // The languages that have a dictionary.
  std::set<std::string> dictionaries{"en_US"};
  std::vector<std::vector<std::string>> spellCheckingRequests;
  int engineProbes = 0;
  std::function<void(std::optional<EngineFeatures>)> pendingProbe;
  int repaints = 0;
  bool pageVisible = true;
};

// A download as the engine hands it over; the test ends it as the engine would.
class FakeDownload : public Download {
 public:
  FakeDownload(std::string suggested, std::string document,
               std::optional<std::string> initiator = std::nullopt)
      : suggested(std::move(suggested)), document(std::move(document)),
        initiator(initiator ? std::move(initiator) : std::optional<std::string>(this->document)) {}
  std::string suggestedFileName() const override { return suggested; }
  std::string documentUrl() const override { return document; }
  std::optional<std::string> initiatorUrl() const override { return initiator; }
  void start(const std::string& path, std::function<void(const DownloadOutcome&)> done) override {
    destination = path;
    pendingDone = std::move(done);
  }
  void cancel() override { cancelled = true; }
  void finish(const DownloadOutcome& outcome) {
    if (auto done = std::move(pendingDone)) done(outcome);
  }

  std::string suggested;
  std::string document;
  // The referrer of the file's request; the top document unless a test says otherwise.
  std::optional<std::string> initiator;
  std::optional<std::string> destination;
  std::function<void(const DownloadOutcome&)> pendingDone;
  bool cancelled = false;
};

class FakeDesktopNotifications : public DesktopNotifications {
 public:
  void setEvents(DesktopNotificationEvents value) override { events = std::move(value); }
  bool isAvailable() const override { return available; }
  void show(std::uint64_t key, const DesktopNotification& notification) override {
    shown[key] = notification;
  }
  void withdraw(std::uint64_t key) override {
    shown.erase(key);
    withdrawn.push_back(key);
  }

  DesktopNotificationEvents events;
  bool available = true;
  std::map<std::uint64_t, DesktopNotification> shown;
  std::vector<std::uint64_t> withdrawn;
};

class FakeGraphicsStack : public GraphicsStack {
 public:
  GraphicsDriver openGLDriver() override {
    ++askCount;
    return driver;
  }
  GraphicsDriver driver = GraphicsDriver::Hardware;
  int askCount = 0;
};

class FakeWindowSystems : public WindowSystems {
 public:
  WindowSystemFacts facts() override { return sessionFacts; }
  void prefer(WindowSystemPreference preference) override { preferred = preference; }
  WindowSystemFacts sessionFacts;
  std::optional<WindowSystemPreference> preferred;
};

// The lock and the displays as the test sets them; lock(), sleep() and their opposites tell
// the observers as a desktop would.
class FakeScreenState : public ScreenState {
 public:
  std::unique_ptr<PresenceSubscription> observe(std::function<void()> onChange) override;
  bool isScreenLocked() override { return observers_.empty() ? false : locked; }
  bool areDisplaysAsleep() override { return observers_.empty() ? false : asleep; }

  void setLocked(bool value);
  void setAsleep(bool value);
  size_t observerCount() const { return observers_.size(); }

  bool locked = false;
  bool asleep = false;

 private:
  void notify();
  std::list<std::function<void()>> observers_;
};

class FakeApplication : public Application {
 public:
  void describeCommandLine(const CommandLineDescription& value) override { commandLine = value; }
  int run(int, char**, ApplicationEvents value) override {
    events = std::move(value);
    return 0;
  }
  void activate() override { ++activateCount; }
  void quit() override { ++quitCount; }
  ApplicationEvents events;
  CommandLineDescription commandLine;
  int activateCount = 0;
  int quitCount = 0;
};

// The whole in-memory port. Windows and web views it creates stay reachable for assertions.
class FakePlatform : public Platform {
 public:
  Application& application() override { return applicationFake; }
  Scheduler& scheduler() override { return schedulerFake; }
  SettingsStore& settingsStore() override { return settings; }
  Displays& displays() override { return displaysFake; }
  Desktop& desktop() override { return desktopFake; }
  PresenceProbes& presenceProbes() override { return presenceFake; }
  ScreenState& screenState() override { return screenFake; }
  GraphicsStack& graphicsStack() override { return graphicsFake; }
  WindowSystems& windowSystems() override { return windowSystemsFake; }
  std::unique_ptr<Window> createWindow() override;
  // What the windows created from now on let the client do.
  WindowAbilities windowAbilities;
  std::unique_ptr<WebView> createWebView(const WebViewConfiguration& configuration) override;
  MenuBar& menuBar() override { return menuBarFake; }
  EditingTarget& editingTarget() override { return editingFake; }
  Dialogs& dialogs() override { return dialogsFake; }
  FileSystem& fileSystem() override { return filesFake; }
  std::unique_ptr<StatusItem> createStatusItem() override;
  DesktopNotifications& notifications() override { return notificationsFake; }

  FakeApplication applicationFake;
  FakeScheduler schedulerFake;
  FakeSettingsStore settings;
  FakeDisplays displaysFake;
  FakeDesktop desktopFake;
  FakePresenceProbes presenceFake{schedulerFake};
  FakeScreenState screenFake;
  FakeGraphicsStack graphicsFake;
  FakeWindowSystems windowSystemsFake;
  std::vector<FakeWindow*> windows;
  std::vector<FakeWebView*> webViews;
  FakeMenuBar menuBarFake;
  FakeEditingTarget editingFake;
  FakeDialogs dialogsFake;
  FakeFileSystem filesFake;
  FakeDesktopNotifications notificationsFake;
  // Whether status items created from now on find their icon in the theme.
  bool statusIconAvailable = true;
  std::vector<FakeStatusItem*> statusItems;
};

}  // namespace tilewick
