#include "activity/ActivityMonitor.h"

#include "base/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace tilewick {
namespace {

// Inferred keystrokes: a key idle reading this fresh means a key went down since the last tick.
constexpr double kFreshKeyIdle = 0.32;
// A fresh reading that fell by more than this since the last tick is a new key press.
constexpr double kKeyIdleDrop = 0.02;
constexpr double kKeystrokeWindow = 60.0;
constexpr double kLockedAwayAfter = 30.0;
constexpr double kTypingWithin = 4.0;
constexpr double kScrollReadingWithin = 120.0;
constexpr double kPointerActiveWithin = 60.0;
constexpr double kMouseActiveWithin = 30.0;
constexpr double kMaxIdleSec = 86400.0;
// A kind of input not seen since watching began claims no recent activity of that kind.
constexpr double kNeverSeen = std::numeric_limits<double>::infinity();

using Set = std::unordered_set<std::string>;

bool readingCategory(const std::string& category) {
  return category == "doc" || category == "browser";
}

bool workCategory(const std::string& category) {
  return readingCategory(category) || category == "im" || category == "dev";
}

std::int64_t wholeIdleSeconds(double idle) {
  if (std::isnan(idle) || idle < 0) return 0;
  return static_cast<std::int64_t>(std::trunc(std::min(idle, kMaxIdleSec)));
}

}  // namespace

// Each set holds the macOS bundle identifiers of a product and, after them, what the same
// product's Linux builds carry: WM_CLASS classes and application (Flatpak) ids.
const Set& ActivityMonitor::meetingBundles() {
  static const Set set{
      "us.zoom.xos", "us.zoom.ringcentral", "com.tencent.meeting", "com.tencent.wemeet",
      "com.microsoft.teams", "com.microsoft.teams2", "com.apple.FaceTime",
      "com.webex.meetingmanager", "com.cisco.webexmeetingsapp", "com.gotomeeting",
      "com.bytedance.feishu.meeting", "com.tencent.WeWorkMac.meeting",
      // Linux
      "zoom", "us.zoom.Zoom", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux",
      "Microsoft Teams - Preview", "teams", "wemeetapp", "Webex", "CiscoCollabHost"};
  return set;
}

const Set& ActivityMonitor::docBundles() {
  static const Set set{
      "com.apple.Preview", "com.microsoft.Word", "com.microsoft.Excel",
      "com.microsoft.Powerpoint", "com.apple.iWork.Pages", "com.apple.iWork.Numbers",
      "com.apple.iWork.Keynote", "com.kingsoft.wpsoffice.mac", "notion.id", "md.obsidian",
      "com.readdle.PDFExpert-Mac", "com.adobe.Reader", "com.adobe.Acrobat.Pro",
      "com.apple.Notes", "com.apple.Books", "com.figma.Desktop",
      // Linux: office suites and document viewers
      "libreoffice-writer", "libreoffice-calc", "libreoffice-impress", "libreoffice-draw",
      "libreoffice-startcenter", "Soffice", "org.libreoffice.LibreOffice", "Evince",
      "org.gnome.Evince", "org.gnome.Papers", "okular", "org.kde.okular", "Atril", "Xreader",
      "wps", "et", "wpp", "wpspdf", "com.wps.Office", "obsidian", "md.obsidian.Obsidian",
      "notion-app", "figma-linux", "io.github.Figma_Linux.figma_linux", "Acroread"};
  return set;
}

const Set& ActivityMonitor::browserBundles() {
  static const Set set{
      "com.google.Chrome", "com.apple.Safari", "company.thebrowser.Browser",
      "com.microsoft.edgemac", "org.mozilla.firefox", "com.brave.Browser",
      "com.operasoftware.Opera",
      // Linux
      "Google-chrome", "google-chrome", "firefox", "Firefox", "firefox-esr", "Microsoft-edge",
      "microsoft-edge", "com.microsoft.Edge", "Brave-browser", "brave-browser", "Opera", "opera",
      "com.opera.Opera"};
  return set;
}

const Set& ActivityMonitor::imBundles() {
  static const Set set{
      "com.electron.lark", "com.bytedance.feishu", "com.alibaba.DingTalkMac",
      "com.tencent.xinWeChat", "com.tencent.WeWorkMac", "com.tinyspeck.slackmacgap",
      "com.apple.mail", "com.microsoft.Outlook", "ru.keepcoder.Telegram", "com.hnc.Discord",
      // Linux
      "Feishu", "Lark", "dingtalk", "com.alibabainc.dingtalk", "wechat", "com.tencent.WeChat",
      "Slack", "com.slack.Slack", "TelegramDesktop", "org.telegram.desktop", "discord",
      "com.discordapp.Discord"};
  return set;
}

const Set& ActivityMonitor::devBundles() {
  static const Set set{
      "com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.apple.dt.Xcode",
      "com.apple.Terminal", "com.googlecode.iterm2", "com.jetbrains.intellij",
      "com.jetbrains.WebStorm", "app.telior.agent", "dev.warp.Warp-Stable",
      // Linux (the desktop's own terminals stand in for the system terminal)
      "code", "Code", "code-oss", "Code - OSS", "com.visualstudio.code", "Cursor", "cursor",
      "jetbrains-idea", "jetbrains-idea-ce", "com.jetbrains.IntelliJ-IDEA-Ultimate",
      "com.jetbrains.IntelliJ-IDEA-Community", "jetbrains-webstorm", "com.jetbrains.WebStorm",
      "dev.warp.Warp", "Gnome-terminal", "org.gnome.Terminal", "org.gnome.Console", "kgx",
      "konsole", "org.kde.konsole", "Xfce4-terminal"};
  return set;
}

AppClassification ActivityMonitor::classifyApplication(
    const std::optional<FrontmostApplication>& app) {
  if (!app) return {"", "other"};
  const std::string& identifier = app->identifier;
  const std::string trimmed = trimWhitespaceAndNewlines(app->name);
  AppClassification result{firstGraphemeClusters(trimmed, kAppNameLength), "other"};
  // The name tests come before the other sets: a browser showing a meeting is a meeting.
  if (meetingBundles().contains(identifier) || trimmed.find("会议") != std::string::npos ||
      containsIgnoringAsciiCase(trimmed, "zoom") || containsIgnoringAsciiCase(trimmed, "meet")) {
    result.appCategory = "meeting";
  } else if (docBundles().contains(identifier)) {
    result.appCategory = "doc";
  } else if (browserBundles().contains(identifier)) {
    result.appCategory = "browser";
  } else if (imBundles().contains(identifier)) {
    result.appCategory = "im";
  } else if (devBundles().contains(identifier)) {
    result.appCategory = "dev";
  }
  return result;
}

ActivityMonitor::ActivityMonitor(Scheduler& scheduler, PresenceProbes& probes)
    : scheduler_(scheduler), probes_(probes) {}

ActivityMonitor::~ActivityMonitor() = default;

AppClassification ActivityMonitor::classifyFrontmostApp() const {
  return classifyApplication(probes_.frontmostApplication());
}

bool ActivityMonitor::querySessionScreenLocked() const { return probes_.isScreenLocked(); }

bool ActivityMonitor::isAnyInputDeviceRunning() const { return probes_.isAnyInputDeviceRunning(); }

bool ActivityMonitor::isDefaultOutputDeviceRunning() const {
  return probes_.isDefaultOutputDeviceRunning();
}

bool ActivityMonitor::isAnyMeetingAppRunning() const {
  const Set& meeting = meetingBundles();
  for (const std::string& identifier : probes_.runningApplicationIdentifiers()) {
    if (!identifier.empty() && meeting.contains(identifier)) return true;
  }
  return false;
}

void ActivityMonitor::start() {
  TILEWICK_ASSERT_MAIN_THREAD(scheduler_);
  // Taken before stop() lets go of the old one, so a restart keeps what the desktop has told
  // the port so far (idle clocks, audio, lock) instead of starting from nothing.
  auto keepWatching = probes_.startWatching();
  stopSampling();
  watch_ = std::move(keepWatching);
  idleWhenWatchingBegan_.reset();
  sleepWakeObserver_ =
      probes_.observeDisplaySleepWake(lifetime_.guard([this] { handleScreenSleep(); }),
                                      lifetime_.guard([this] { handleScreenWake(); }));
  if (probes_.isAccessibilityTrusted()) {
    trustedCounterActive_ = true;
    // Key presses are recorded in a later turn of the main loop, never inside a tick.
    globalKeyMonitor_ = probes_.addKeyDownMonitor(lifetime_.guard([this] {
      scheduler_.post(lifetime_.guard([this] { recordKeystrokeTick(); }));
    }));
  } else {
    trustedCounterActive_ = false;
  }
  pollTimer_ = scheduler_.startRepeating(kPollInterval, lifetime_.guard([this] {
    scheduler_.post(lifetime_.guard([this] { pollTick(); }));
  }));
  pollTick();
}

void ActivityMonitor::stopSampling() {
  pollTimer_.reset();
  globalKeyMonitor_.reset();
  sleepWakeObserver_.reset();
}

void ActivityMonitor::stop() {
  TILEWICK_ASSERT_MAIN_THREAD(scheduler_);
  stopSampling();
  // A tick already posted still runs once; it must read the desktop, not a closed port.
  if (watch_) {
    scheduler_.post([released = std::shared_ptr<PresenceSubscription>(std::move(watch_))] {});
  }
}

void ActivityMonitor::recordKeystrokeTick() {
  recentKeyTimestamps_.push_back(scheduler_.now());
  ++pendingDeltaKeys_;
}

void ActivityMonitor::handleScreenSleep() {
  displayAsleep_ = true;
  if (!screenLockedSince_) screenLockedSince_ = scheduler_.now();
}

void ActivityMonitor::handleScreenWake() {
  displayAsleep_ = false;
  screenLockedSince_.reset();
}

void ActivityMonitor::pollTick() {
  TILEWICK_ASSERT_MAIN_THREAD(scheduler_);
  ++tickCounter_;
  const double now = scheduler_.now();

  const std::optional<double> anyInput = probes_.secondsSinceAnyInput();
  const std::optional<double> seenKey = probes_.secondsSinceLastInput(InputKind::Key);
  const std::optional<double> seenClick = probes_.secondsSinceLastInput(InputKind::LeftClick);
  const std::optional<double> seenMove = probes_.secondsSinceLastInput(InputKind::Move);
  const std::optional<double> seenScroll = probes_.secondsSinceLastInput(InputKind::Scroll);
  // Until a kind of pointer input has been seen, the desktop's own idle time stands for it: it
  // credits the pointer (the click or move that started the client, as a rule) and never keys
  // or scrolling, so a fresh start reads as present, not as typing or reading. Once other input
  // has been seen, the pointer keeps the age the desktop gave it when watching began: a key
  // pressed before the pointer moved says nothing about the pointer.
  if (!idleWhenWatchingBegan_ && anyInput) idleWhenWatchingBegan_ = IdleReading{*anyInput, now};
  const double pointerSinceWatchingBegan =
      idleWhenWatchingBegan_
          ? idleWhenWatchingBegan_->idle + (now - idleWhenWatchingBegan_->readAt)
          : kNeverSeen;
  const bool nothingSeenYet = !seenKey && !seenClick && !seenMove && !seenScroll;
  const double pointerFallback =
      nothingSeenYet ? anyInput.value_or(pointerSinceWatchingBegan) : pointerSinceWatchingBegan;
  const double keyIdle = seenKey.value_or(kNeverSeen);
  const double clickIdle = seenClick.value_or(pointerFallback);
  const double moveIdle = seenMove.value_or(pointerFallback);
  const double scrollIdle = seenScroll.value_or(kNeverSeen);

  // Without a key source of its own the monitor counts a keystroke when the key idle clock
  // restarted since the last tick; several presses between two ticks count as one.
  if (!trustedCounterActive_ && keyIdle < kFreshKeyIdle &&
      (prevKeyIdle_ >= kFreshKeyIdle || keyIdle < prevKeyIdle_ - kKeyIdleDrop)) {
    recordKeystrokeTick();
  }
  prevKeyIdle_ = keyIdle;

  const double windowStart = now - kKeystrokeWindow;
  while (!recentKeyTimestamps_.empty() && recentKeyTimestamps_.front() < windowStart) {
    recentKeyTimestamps_.pop_front();
  }

  const bool locked = displayAsleep_ || querySessionScreenLocked();
  if (locked) {
    if (!screenLockedSince_) screenLockedSince_ = now;
  } else {
    screenLockedSince_.reset();
  }

  const bool micInUse = isAnyInputDeviceRunning();
  const bool outputRunning = isDefaultOutputDeviceRunning();
  AppClassification app = classifyFrontmostApp();
  const bool meetingAppRunning = isAnyMeetingAppRunning();

  const double pointerIdle = std::min({scrollIdle, moveIdle, clickIdle});
  double overallIdle = std::min(pointerIdle, keyIdle);
  // Input the kinds above do not see (before watching began, a modifier alone) still shows
  // that the user is there.
  if (anyInput && *anyInput < overallIdle) {
    overallIdle = *anyInput;
  }

  std::string state;
  if (locked && now - *screenLockedSince_ >= kLockedAwayAfter) {
    state = "afk";
  } else if (locked) {
    state = "idle";
  } else if (micInUse || app.appCategory == "meeting" || (meetingAppRunning && outputRunning)) {
    state = "meeting";
  } else if (keyIdle <= kTypingWithin) {
    state = "typing";
  } else if (scrollIdle <= kScrollReadingWithin) {
    state = "reading";
  } else if (pointerIdle <= kPointerActiveWithin) {
    state = readingCategory(app.appCategory) ? "reading" : "active";
  } else if (workCategory(app.appCategory) && overallIdle <= readingGraceSec) {
    state = "reading";
  } else if (overallIdle < afkThresholdSec) {
    state = "idle";
  } else {
    state = "afk";
  }

  const bool changed = state != lastPushedState_;
  const bool due = tickCounter_ % 4 == 0 || changed ||
                   (pendingDeltaKeys_ >= 1 && tickCounter_ % 2 == 0);
  if (!due) return;

  lastPushedState_ = state;
  NativeActivitySnapshot snapshot;
  snapshot.state = std::move(state);
  snapshot.typing = keyIdle <= kTypingWithin;
  snapshot.mouseActive = pointerIdle <= kMouseActiveWithin;
  snapshot.micInUse = micInUse;
  snapshot.audioOutActive = outputRunning;
  snapshot.screenLocked = locked;
  snapshot.kpm = static_cast<std::int64_t>(recentKeyTimestamps_.size());
  snapshot.deltaKeys = std::exchange(pendingDeltaKeys_, 0);
  snapshot.idleSec = wholeIdleSeconds(overallIdle);
  snapshot.appName = std::move(app.appName);
  snapshot.appCategory = std::move(app.appCategory);
  snapshot.trustedCounter = trustedCounterActive_;
  if (onSnapshot) onSnapshot(snapshot);
}

}  // namespace tilewick
