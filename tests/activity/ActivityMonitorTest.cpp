#include "activity/ActivityMonitor.h"
#include "fake/FakePresenceProbes.h"
#include "fake/FakeScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tilewick {
namespace {

constexpr double kTick = ActivityMonitor::kPollInterval;

class ActivityMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probes.setAllIdle(10000);
    monitor.onSnapshot = [this](const NativeActivitySnapshot& snapshot) {
      // Ticks run at 0, 0.25, 0.5, ... from start(), the first one counting as tick 1 (as long
    // as the test starts the monitor once).
      handedOut.push_back({static_cast<long>(std::lround(scheduler.now() / kTick)) + 1, snapshot});
    };
  }

  // Lets `count` more ticks run.
  void ticks(int count) { scheduler.advance(kTick * count); }
  // Lets time pass up to just before the next tick, so that what the test does next happens
  // between two ticks.
  void betweenTicks() { scheduler.advance(kTick / 2); }
  void finishTick() { scheduler.advance(kTick / 2); }

  const NativeActivitySnapshot& last() const { return handedOut.back().snapshot; }
  std::vector<long> handedOutTicks() const {
    std::vector<long> result;
    for (const auto& entry : handedOut) result.push_back(entry.tick);
    return result;
  }

  struct HandedOut {
    long tick;
    NativeActivitySnapshot snapshot;
  };
  FakeScheduler scheduler;
  FakePresenceProbes probes{scheduler};
  ActivityMonitor monitor{scheduler, probes};
  std::vector<HandedOut> handedOut;
};

struct StateCase {
  const char* name;
  double keyIdle = 10000, clickIdle = 10000, moveIdle = 10000, scrollIdle = 10000;
  const char* identifier = "org.example.Other";
  const char* appName = "Other";
  bool microphone = false;
  bool output = false;
  bool meetingAppRunning = false;
  bool locked = false;
  double readingGrace = 600, afkThreshold = 900;
  const char* state;
  bool typing = false;
};

class ActivityStateTest : public ActivityMonitorTest,
                          public ::testing::WithParamInterface<StateCase> {};

TEST_P(ActivityStateTest, DecidesTheStateOfTheFirstTick) {
  const StateCase& c = GetParam();
  probes.setIdle(InputKind::Key, c.keyIdle);
  probes.setIdle(InputKind::LeftClick, c.clickIdle);
  probes.setIdle(InputKind::Move, c.moveIdle);
  probes.setIdle(InputKind::Scroll, c.scrollIdle);
  probes.frontmost = FrontmostApplication{c.identifier, c.appName};
  probes.microphoneRunning = c.microphone;
  probes.outputRunning = c.output;
  if (c.meetingAppRunning) probes.running = {"org.example.Editor", "us.zoom.xos"};
  probes.screenLocked = c.locked;
  monitor.readingGraceSec = c.readingGrace;
  monitor.afkThresholdSec = c.afkThreshold;

  monitor.start();

  ASSERT_EQ(handedOut.size(), 1u);
  EXPECT_EQ(last().state, c.state);
  EXPECT_EQ(last().screenLocked, c.locked);
  EXPECT_EQ(last().typing, c.typing);
  EXPECT_EQ(last().micInUse, c.microphone);
  EXPECT_EQ(last().audioOutActive, c.output);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(StateTable, ActivityStateTest, ::testing::Values(
    StateCase{.name = "LockedIsIdleAtFirst", .keyIdle = 1, .microphone = true, .locked = true, .state = "idle", .typing = true},
    StateCase{.name = "MicrophoneWhileTypingInDevTool", .keyIdle = 1, .identifier = "code", .appName = "Code", .microphone = true, .state = "meeting", .typing = true},
    StateCase{.name = "MeetingInFront", .identifier = "zoom", .appName = "Zoom Workplace", .state = "meeting"},
    StateCase{.name = "MeetingAppWithSoundPlaying", .keyIdle = 1, .output = true, .meetingAppRunning = true, .state = "meeting", .typing = true},
    StateCase{.name = "SilentMeetingAppWhileTyping", .keyIdle = 1, .meetingAppRunning = true, .state = "typing", .typing = true},
    StateCase{.name = "KeyIdleExactlyFour", .keyIdle = 4, .state = "typing", .typing = true},
    StateCase{.name = "KeyIdleJustOverFour", .keyIdle = 4.25, .moveIdle = 5, .state = "active"},
    StateCase{.name = "ScrolledTwoMinutesAgo", .scrollIdle = 120, .state = "reading"},
    StateCase{.name = "PointerInDocument", .clickIdle = 60, .identifier = "com.apple.Preview", .state = "reading"},
    StateCase{.name = "PointerInBrowser", .moveIdle = 30, .identifier = "firefox", .state = "reading"},
    StateCase{.name = "PointerFiftySecondsAgo", .clickIdle = 200, .moveIdle = 50, .scrollIdle = 121, .state = "active"},
    StateCase{.name = "PointerSixtySecondsAgo", .moveIdle = 60, .identifier = "code", .state = "active"},
    StateCase{.name = "PointerSixtyOneSecondsAgo", .moveIdle = 61, .state = "idle"},
    StateCase{.name = "NoInputInDocFor300", .keyIdle = 300, .clickIdle = 300, .moveIdle = 300, .scrollIdle = 300, .identifier = "libreoffice-writer", .state = "reading"},
    StateCase{.name = "ChatIdleExactlyGrace", .keyIdle = 600, .moveIdle = 700, .identifier = "Slack", .state = "reading"},
    StateCase{.name = "DocIdleBeyondGrace", .keyIdle = 601, .identifier = "com.apple.Preview", .state = "idle"},
    StateCase{.name = "IdleJustBelowAfk", .keyIdle = 899.75, .state = "idle"},
    StateCase{.name = "IdleExactlyAfk", .keyIdle = 900, .state = "afk"},
    StateCase{.name = "DocIdleExactlyAfk", .keyIdle = 900, .identifier = "com.apple.Preview", .state = "afk"},
    StateCase{.name = "GraceAboveAfkKeepsReading", .keyIdle = 1000, .identifier = "com.apple.Preview", .readingGrace = 1200, .state = "reading"},
    StateCase{.name = "GraceAboveAfkOtherApp", .keyIdle = 1000, .readingGrace = 1200, .state = "afk"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// What each idle clock may claim: a kind of input not seen since watching began claims no
// recent activity of that kind, and the desktop's any-input idle (which also sees what the
// four kinds do not, such as input before watching began) caps the overall idle.
struct AccuracyCase {
  const char* name;
  std::optional<double> keyIdle = {}, clickIdle = {}, moveIdle = {}, scrollIdle = {};
  std::optional<double> anyInputIdle = {};
  const char* identifier = "org.example.Other";
  const char* state = "";
  bool typing = false;
  bool mouseActive = false;
  std::int64_t idleSec = 0;
};

class ActivityAccuracyTest : public ActivityMonitorTest,
                             public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(ActivityAccuracyTest, ClaimsOnlyWhatWasSeen) {
  const AccuracyCase& c = GetParam();
  const std::pair<InputKind, std::optional<double>> clocks[] = {
      {InputKind::Key, c.keyIdle}, {InputKind::LeftClick, c.clickIdle},
      {InputKind::Move, c.moveIdle}, {InputKind::Scroll, c.scrollIdle}};
  for (const auto& [kind, idle] : clocks) {
    if (idle) {
      probes.setIdle(kind, *idle);
    } else {
      probes.forgetInput(kind);
    }
  }
  probes.setAnyInputIdle(c.anyInputIdle);
  probes.frontmost = FrontmostApplication{c.identifier, c.identifier};

  monitor.start();
  ticks(3);  // no keystroke is inferred from a clock that never ran

  EXPECT_EQ(last().state, c.state);
  EXPECT_EQ(last().typing, c.typing);
  EXPECT_EQ(last().mouseActive, c.mouseActive);
  EXPECT_EQ(last().idleSec, c.idleSec);
  EXPECT_EQ(last().kpm, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AccuracyTable, ActivityAccuracyTest, ::testing::Values(
    // Just launched: nothing seen yet, the desktop saw input 2 s ago (the click that started
    // the client). Active, not typing, not reading, not away.
    AccuracyCase{.name = "NothingSeenYetAfterRecentInput", .anyInputIdle = 2, .state = "active", .mouseActive = true, .idleSec = 2},
    AccuracyCase{.name = "NothingSeenYetInEditor", .anyInputIdle = 2, .identifier = "code", .state = "active", .mouseActive = true, .idleSec = 2},
    AccuracyCase{.name = "NothingSeenYetInBrowser", .anyInputIdle = 2, .identifier = "firefox", .state = "reading", .mouseActive = true, .idleSec = 2},
    AccuracyCase{.name = "NothingSeenYetTwoMinutesAgo", .anyInputIdle = 120, .state = "idle", .idleSec = 120},
    AccuracyCase{.name = "NothingSeenYetDesktopIdleLong", .anyInputIdle = 1000, .state = "afk", .idleSec = 1000},
    AccuracyCase{.name = "NothingKnownAtAll", .state = "afk", .idleSec = 86400},
    // A click is not a key and a move is not a scroll.
    AccuracyCase{.name = "ClickWithKeysUnseen", .clickIdle = 0.1, .anyInputIdle = 0.1, .state = "active", .mouseActive = true, .idleSec = 0},
    AccuracyCase{.name = "MoveWithScrollUnseen", .moveIdle = 3, .anyInputIdle = 3, .state = "active", .mouseActive = true, .idleSec = 3},
    AccuracyCase{.name = "KeySeen", .keyIdle = 2, .moveIdle = 3, .anyInputIdle = 2, .state = "typing", .typing = true, .mouseActive = true, .idleSec = 2},
    // Input none of the kinds saw (a modifier alone, a locker's password field) still counts
    // as presence, not as typing.
    AccuracyCase{.name = "DesktopSawMoreRecentInput", .keyIdle = 500, .clickIdle = 500, .moveIdle = 500, .scrollIdle = 500, .anyInputIdle = 3, .state = "idle", .idleSec = 3},
    AccuracyCase{.name = "DesktopIdleNeverRaisesTheKinds", .moveIdle = 40, .anyInputIdle = 1000, .state = "active", .idleSec = 40},
    AccuracyCase{.name = "DesktopIdleUnknown", .moveIdle = 70, .state = "idle", .idleSec = 70}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// After a start, the pointer keeps the age the desktop gave it when watching began until the
// pointer itself is seen; a key pressed first does not make it "never seen".
TEST_F(ActivityMonitorTest, AKeyBeforeThePointerMovedLeavesThePointerAsTheDesktopSawIt) {
  struct Case {
    const char* name;
    double desktopIdleAtStart;
    int ticksAfterKey;
    const char* state;
    bool mouseActive;
  };
  const Case cases[] = {
      {"just launched, six seconds after a key", 2, 24, "active", true},
      {"launched, forty seconds after a key", 2, 160, "active", false},
      {"pointer untouched for fifty seconds before the start", 50, 24, "active", false},
      {"pointer untouched for two minutes before the start", 120, 24, "idle", false},
  };
  for (const Case& c : cases) {
    for (InputKind kind : {InputKind::Key, InputKind::LeftClick, InputKind::Move, InputKind::Scroll}) {
      probes.forgetInput(kind);
    }
    probes.setAnyInputIdle(c.desktopIdleAtStart);
    monitor.start();  // also a restart: watching begins again
    ticks(4);
    probes.pressKey();
    ticks(c.ticksAfterKey);
    EXPECT_EQ(last().state, c.state) << c.name;
    EXPECT_EQ(last().mouseActive, c.mouseActive) << c.name;
    monitor.stop();
  }
}

TEST_F(ActivityMonitorTest, LockedTurnsAwayAfterThirtySeconds) {
  probes.screenLocked = true;
  monitor.start();
  scheduler.advance(29.75);
  EXPECT_EQ(last().state, "idle");
  ticks(1);
  EXPECT_EQ(last().state, "afk");
  EXPECT_TRUE(last().screenLocked);
  EXPECT_EQ(handedOut.back().tick, 121);  // at 30 s, on the change itself
}

TEST_F(ActivityMonitorTest, WakingToALockedScreenStartsTheThirtySecondsAgain) {
  probes.screenLocked = true;
  monitor.start();
  scheduler.advance(40);
  ASSERT_EQ(last().state, "afk");

  probes.displaysSleep();
  ticks(4);
  EXPECT_EQ(last().state, "afk");
  probes.displaysWake();
  ticks(1);
  EXPECT_EQ(last().state, "idle");
  scheduler.advance(29.75);
  EXPECT_EQ(last().state, "idle");
  ticks(1);
  EXPECT_EQ(last().state, "afk");
}

TEST_F(ActivityMonitorTest, SleepingDisplaysCountAsLocked) {
  monitor.start();
  probes.displaysSleep();
  ticks(1);
  EXPECT_EQ(last().state, "idle");
  EXPECT_TRUE(last().screenLocked);
  probes.displaysWake();
  ticks(1);
  EXPECT_FALSE(last().screenLocked);
  EXPECT_EQ(last().state, "afk");
}

TEST_F(ActivityMonitorTest, HandsOutOnceASecondWhileNothingChanges) {
  monitor.start();
  ticks(11);
  EXPECT_EQ(handedOutTicks(), (std::vector<long>{1, 4, 8, 12}));
}

TEST_F(ActivityMonitorTest, HandsOutOnEvenTicksWhileKeysArePending) {
  probes.trusted = true;
  probes.setIdle(InputKind::Key, 1);  // typing throughout: no state change
  monitor.start();
  betweenTicks();
  probes.pressKey();  // before tick 2
  finishTick();
  ticks(2);
  betweenTicks();
  probes.pressKey();  // before tick 5
  finishTick();
  ticks(3);
  EXPECT_EQ(handedOutTicks(), (std::vector<long>{1, 2, 4, 6, 8}));
  EXPECT_EQ(handedOut[1].snapshot.deltaKeys, 1);
  EXPECT_EQ(handedOut[3].snapshot.deltaKeys, 1);
  for (const auto& entry : handedOut) EXPECT_EQ(entry.snapshot.state, "typing");
}

TEST_F(ActivityMonitorTest, HandsOutOnTheTickOfAChange) {
  monitor.start();
  ticks(4);
  probes.input(InputKind::Move);
  ticks(1);  // tick 6
  EXPECT_EQ(handedOutTicks(), (std::vector<long>{1, 4, 6}));
  EXPECT_EQ(last().state, "active");
  EXPECT_TRUE(last().mouseActive);
}

TEST_F(ActivityMonitorTest, KeystrokesPerMinuteKeepASixtySecondOldKey) {
  probes.trusted = true;
  monitor.start();
  ticks(3);  // tick 4 ran at 0.75 s
  probes.pressKey();
  scheduler.advance(60);  // tick 244 at exactly 60.75 s
  ASSERT_EQ(handedOut.back().tick, 244);
  EXPECT_EQ(last().kpm, 1);
  ticks(4);
  EXPECT_EQ(last().kpm, 0);
}

TEST_F(ActivityMonitorTest, DeltaKeysCountSinceTheLastHandOut) {
  probes.trusted = true;
  monitor.start();
  ticks(3);
  probes.pressKey();
  probes.pressKey();
  probes.pressKey();
  ticks(1);
  EXPECT_EQ(last().deltaKeys, 3);
  EXPECT_EQ(last().kpm, 3);
  EXPECT_TRUE(last().trustedCounter);
  ticks(4);
  EXPECT_EQ(last().deltaKeys, 0);
  EXPECT_EQ(last().kpm, 3);
}

TEST_F(ActivityMonitorTest, InferredModeCountsAtMostOneKeyPerTick) {
  monitor.start();
  betweenTicks();
  probes.pressKey();
  probes.pressKey();
  finishTick();  // both presses between the same two ticks: one keystroke
  ticks(3);      // idle grows: nothing more
  EXPECT_EQ(last().kpm, 1);
  EXPECT_FALSE(last().trustedCounter);

  // Idle falling from one tick to the next is a new press, even while still fresh.
  scheduler.advance(0.01);
  probes.pressKey();
  scheduler.advance(kTick - 0.01 + 0.2);  // the tick sees 0.24 s
  probes.pressKey();
  scheduler.advance(0.05);  // the next tick sees 0.05 s
  ticks(4);
  EXPECT_EQ(last().kpm, 3);
}

TEST_F(ActivityMonitorTest, CounterModeCountsEveryKeyAndInfersNone) {
  probes.trusted = true;
  monitor.start();
  betweenTicks();
  for (int i = 0; i < 5; ++i) probes.pressKey();
  finishTick();
  // A fresh key idle reading alone is not a keystroke in this mode.
  probes.setIdle(InputKind::Key, 0.1);
  ticks(3);
  EXPECT_EQ(last().kpm, 5);
  EXPECT_TRUE(last().trustedCounter);
}

TEST_F(ActivityMonitorTest, RefusedKeyMonitorCountsNothing) {
  probes.trusted = true;
  probes.refuseKeyMonitor = true;
  monitor.start();
  betweenTicks();
  probes.pressKey();
  finishTick();
  ticks(3);
  EXPECT_EQ(last().kpm, 0);
  EXPECT_TRUE(last().trustedCounter);
  EXPECT_TRUE(last().typing);
}

TEST_F(ActivityMonitorTest, StartingTwiceKeepsOneOfEverything) {
  probes.trusted = true;
  monitor.start();
  monitor.start();
  EXPECT_EQ(scheduler.activeTimerCount(), 1u);
  EXPECT_EQ(probes.keyMonitorCount(), 1u);
  EXPECT_EQ(probes.sleepWakeObserverCount(), 1u);
  EXPECT_EQ(probes.watchCount(), 1u);
  EXPECT_EQ(probes.watchingBeganCount(), 1u) << "a restart keeps watching the desktop";
  EXPECT_TRUE(monitor.isRunning());
  betweenTicks();
  probes.pressKey();
  finishTick();
  ticks(3);
  EXPECT_EQ(last().kpm, 1);

  monitor.stop();
  monitor.stop();
  EXPECT_FALSE(monitor.isRunning());
  EXPECT_EQ(scheduler.activeTimerCount(), 0u);
  EXPECT_EQ(probes.keyMonitorCount(), 0u);
  EXPECT_EQ(probes.sleepWakeObserverCount(), 0u);
  scheduler.runPending();
  EXPECT_EQ(probes.watchCount(), 0u) << "let go once a tick already posted has run";
  const size_t count = handedOut.size();
  ticks(8);
  EXPECT_EQ(handedOut.size(), count);
}

TEST_F(ActivityMonitorTest, RestartContinuesTheCounters) {
  probes.trusted = true;
  probes.setIdle(InputKind::Key, 1);
  monitor.start();
  ticks(3);
  probes.pressKey();
  monitor.stop();
  scheduler.runPending();  // the key press posted before stop still counts
  const size_t before = handedOut.size();
  monitor.start();  // tick 5: the state did not change and tick 5 is odd
  EXPECT_EQ(handedOut.size(), before);
  ticks(1);  // tick 6: keys pending
  ASSERT_EQ(handedOut.size(), before + 1);
  EXPECT_EQ(last().deltaKeys, 1);
}

TEST_F(ActivityMonitorTest, TrustIsAskedOnlyAtStart) {
  monitor.start();
  probes.trusted = true;
  ticks(4);
  EXPECT_FALSE(last().trustedCounter);
  EXPECT_EQ(probes.keyMonitorCount(), 0u);
  const size_t before = handedOut.size();
  monitor.start();  // tick 6, nothing to hand out
  ticks(3);         // tick 8 hands out
  ASSERT_EQ(handedOut.size(), before + 1);
  EXPECT_TRUE(last().trustedCounter);
  EXPECT_EQ(probes.keyMonitorCount(), 1u);
}

TEST_F(ActivityMonitorTest, NoReceiverStillConsumesPendingKeys) {
  probes.trusted = true;
  auto receiver = std::move(monitor.onSnapshot);
  monitor.onSnapshot = nullptr;
  monitor.start();
  ticks(3);
  probes.pressKey();
  ticks(2);  // tick 5 hands out the change to nobody
  monitor.onSnapshot = std::move(receiver);
  ticks(2);  // tick 8
  EXPECT_EQ(last().deltaKeys, 0);
  EXPECT_EQ(last().kpm, 1);
}

TEST_F(ActivityMonitorTest, IdleSecondsAreWholeAndBounded) {
  struct Case {
    double idle;
    std::int64_t idleSec;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  probes.setAnyInputIdle(std::nullopt);  // the four clocks alone
  // Ordered so that every case changes the state and is handed out at once.
  for (Case c : {Case{-5, 0}, Case{2 * 86400, 86400}, Case{12.9, 12}, Case{nan, 0}, Case{0, 0},
                 Case{86400, 86400}}) {
    for (size_t kind = 0; kind < 4; ++kind) probes.rawIdle[kind] = c.idle;
    monitor.start();
    EXPECT_EQ(last().idleSec, c.idleSec) << c.idle;
  }
}

TEST_F(ActivityMonitorTest, SnapshotCarriesTheFrontmostApplication) {
  probes.frontmost = FrontmostApplication{"code", "  Visual Studio Code — Insiders\n"};
  monitor.start();
  EXPECT_EQ(last().appName, "Visual Studio Co");
  EXPECT_EQ(last().appCategory, "dev");
}

TEST_F(ActivityMonitorTest, DestroyedMonitorIgnoresLateEvents) {
  probes.trusted = true;
  auto monitor2 = std::make_unique<ActivityMonitor>(scheduler, probes);
  int snapshots = 0;
  monitor2->onSnapshot = [&](const NativeActivitySnapshot&) { ++snapshots; };
  monitor2->start();
  probes.pressKey();  // posts a keystroke record
  monitor2.reset();
  scheduler.advance(2);
  EXPECT_EQ(snapshots, 1);
  EXPECT_EQ(probes.keyMonitorCount(), 0u);
}

}  // namespace
}  // namespace tilewick
