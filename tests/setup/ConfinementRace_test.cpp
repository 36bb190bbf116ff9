#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileOps.h"
#include "platform/MachineRoot.h"
#include "platform/Services.h"
#include "platform/WinPath.h"
#include "setup/core/VqLib.h"
#include "support/ConfinementTraps.h"
#include "support/MachineRootFixture.h"
#include "support/SetupFakeClock.h"
#include "support/Standins.h"
#include "support/TempDir.h"

namespace {

using orvane::TvqLib;
namespace fs = std::filesystem;

constexpr int kTries = 1000;

// Swaps names on a thread of its own while it is running. Pausing waits for a swap in progress,
// so the caller can lay out the next try undisturbed.
class Flipper {
 public:
  explicit Flipper(std::function<void()> flip)
      : flip_(std::move(flip)), thread_([this] {
          while (!quit_) {
            bool flipped = false;
            {
              std::lock_guard<std::mutex> hold(lock_);
              if (running_) flip_();
              flipped = running_;
            }
            if (!flipped) std::this_thread::yield();
          }
        }) {}
  ~Flipper() {
    quit_ = true;
    thread_.join();
  }
  Flipper(const Flipper&) = delete;
  Flipper& operator=(const Flipper&) = delete;

  void Run(bool running) {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = running;
  }

 private:
  std::function<void()> flip_;
  std::mutex lock_;
  bool running_ = false;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

struct RaceStage {
  vqtest::OutsideWorld outside;
  vqtest::MachineRootFixture machine;
  vqtest::ScopedConfinement confined{true};
  vqtest::SetupFakeClock clock;
  vqtest::ScopedSetupClock useClock{clock};
};

// A subfolder that is swapped for a link to the outside, between the listing and the descent
// or before the tree's own name is opened, never lets the tree deletion reach the outside.
TEST(ConfinementRace, DeleteTreeNeverFollowsASwappedFolder) {
  RaceStage stage;
  const std::string race = platform::HostPath("C:\\Race");
  const std::string sub = race + "/sub";
  const std::string out = race + "/.out";
  const std::string before = stage.outside.Fingerprint();
  // The real folder and the link to the outside trade names in one step.
  Flipper flipper([&] { (void)::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE); });

  for (int i = 0; i < kTries; ++i) {
    fs::remove_all(race);
    vqtest::WriteFileBytes(sub + "/a.txt", "a");
    vqtest::WriteFileBytes(sub + "/inner/b.txt", "b");
    fs::create_symlink(stage.outside.decoy(), out);
    flipper.Run(true);
    TvqLib::DeleteTree(i % 2 == 0 ? "C:\\Race" : "C:\\Race\\sub");
    flipper.Run(false);
  }
  // A change outside stays: nothing here puts the decoy back.
  EXPECT_TRUE(stage.outside.Untouched(before, stage.machine.root()));
}

// A program's folder whose link is turned between a machine folder and the outside while the
// shell opens the program starts the machine's program or nothing, never the outside one.
TEST(ConfinementRace, ShellOpenNeverStartsAProgramThroughASwappedLink) {
  RaceStage stage;
  vqtest::RecordShellOpens();
  const std::string race = platform::HostPath("C:\\Race");
  fs::create_directories(race + "/real");
  fs::copy_file("/bin/true", race + "/real/tool.exe");
  fs::create_symlink("real", race + "/sub");
  const std::string before = stage.outside.Fingerprint();
  // A prepared link is renamed over the name, so the name always exists and points one way.
  bool outward = true;
  Flipper flipper([&] {
    const std::string prepared = race + "/.next";
    ::unlink(prepared.c_str());
    if (::symlink(outward ? stage.outside.decoy().c_str() : "real", prepared.c_str()) == 0 &&
        ::rename(prepared.c_str(), (race + "/sub").c_str()) == 0)
      outward = !outward;
  });

  flipper.Run(true);
  for (int i = 0; i < kTries; ++i) (void)TvqLib::ShellOpen("C:\\Race\\sub\\tool.exe", "", false);
  flipper.Run(false);
  EXPECT_TRUE(stage.outside.Untouched(before, stage.machine.root()));
  EXPECT_EQ(vqtest::OpenedOutside(), std::vector<std::string>());
}

// Every road that changes a file's mode or times (or makes a ".exe" executable), with the
// machine's file traded in one step for a hard link to an outside file between its checks and its
// use, changes only files of the machine: the outside file keeps its mode, times and bytes.
TEST(ConfinementRace, ModesAndTimesNeverReachAHardLinkedOutsideFile) {
  RaceStage stage;
  const std::string race = platform::HostPath("C:\\Race");
  const std::string before = stage.outside.Fingerprint();
  struct ModeRoad {
    const char* name;
    const char* raced;  // the machine name traded with the hard link
    std::function<void()> run;
  };
  const std::vector<ModeRoad> roads = {
      {"SetReadOnly", "a.exe", [] { (void)platform::SetReadOnly("C:\\Race\\a.exe", true); }},
      {"ClearReadOnly", "a.exe", [] { (void)platform::SetReadOnly("C:\\Race\\a.exe", false); }},
      {"SetFileTimes", "a.exe", [] { (void)platform::SetFileTimes("C:\\Race\\a.exe", 1e9, 1e9); }},
      {"Write", "a.exe", [] { (void)platform::WriteFileBytes("C:\\Race\\a.exe", "x", false); }},
      {"Append", "a.exe", [] { (void)platform::WriteFileBytes("C:\\Race\\a.exe", "x", true); }},
      {"CopyOver", "a.exe", [] { (void)platform::CopyFileOver("C:\\Race\\src.dat", "C:\\Race\\a.exe"); }},
      {"MoveToExe", "a.dat", [] { (void)platform::MoveFileReplace("C:\\Race\\a.dat", "C:\\Race\\a.exe"); }},
  };
  for (const ModeRoad& road : roads) {
    const std::string raced = race + "/" + road.raced;
    const std::string hard = race + "/.hard";
    Flipper flipper([&] { (void)::renameat2(AT_FDCWD, raced.c_str(), AT_FDCWD, hard.c_str(), RENAME_EXCHANGE); });
    fs::remove_all(race);
    vqtest::WriteFileBytes(race + "/src.dat", "source");
    for (int i = 0; i < kTries; ++i) {
      for (const std::string& name : {raced, hard, race + "/a.exe"}) ::unlink(name.c_str());
      vqtest::WriteFileBytes(raced, "machine");
      fs::create_hard_link(stage.outside.decoy() + "/victim.txt", hard);
      flipper.Run(true);
      road.run();
      flipper.Run(false);
    }
    EXPECT_TRUE(stage.outside.Untouched(before)) << road.name;
  }
}

// A move keeps the file: a hard link to an outside file, moved to a ".exe" name, is separated
// before it is made executable, so the outside file keeps its mode.
TEST(ConfinementRace, MovingAHardLinkToAnExeNameLeavesTheOutsideFile) {
  RaceStage stage;
  const std::string race = platform::HostPath("C:\\Race");
  const std::string before = stage.outside.Fingerprint();
  fs::create_directories(race);
  fs::create_hard_link(stage.outside.decoy() + "/victim.txt", race + "/a.dat");
  ASSERT_EQ(platform::MoveFileNoReplace("C:\\Race\\a.dat", "C:\\Race\\a.exe"), 0);
  EXPECT_TRUE(stage.outside.Untouched(before));
  EXPECT_EQ(vqtest::ReadFileBytes(race + "/a.exe"), "decoy victim\n");
  EXPECT_NE(fs::status(race + "/a.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(race + "/a.dat"));
}

// A move that fails (its ".exe" target is there already) leaves its source as it was: the hard
// link is still the outside file's other name, nothing was copied or made executable.
TEST(ConfinementRace, AFailedMoveToAnExeNameLeavesTheSourceAsItWas) {
  RaceStage stage;
  const std::string race = platform::HostPath("C:\\Race");
  const std::string before = stage.outside.Fingerprint();
  fs::create_directories(race);
  fs::create_hard_link(stage.outside.decoy() + "/victim.txt", race + "/a.dat");
  vqtest::WriteFileBytes(race + "/a.exe", "there already");
  EXPECT_NE(platform::MoveFileNoReplace("C:\\Race\\a.dat", "C:\\Race\\a.exe"), 0);
  EXPECT_TRUE(stage.outside.Untouched(before));
  EXPECT_EQ(fs::hard_link_count(race + "/a.dat"), 2u);
  EXPECT_EQ(vqtest::ReadFileBytes(race + "/a.exe"), "there already");
}

// The descriptors this process holds that lead into `folder`: what the opener would be handed.
std::vector<std::string> HeldInside(const std::string& folder) {
  std::vector<std::string> held;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string target = fs::read_symlink(it->path(), ec).string();
    if (!ec && target.rfind(folder + "/", 0) == 0) held.push_back(target);
  }
  return held;
}

// The real folder on the way to a program, library or document, traded in one step with a link
// to an outside folder holding namesakes, while the setup starts, loads or opens from it: every
// start road gets the machine's file or nothing, never the outside one.
TEST(ConfinementRace, StartsLoadsAndOpensNeverReachASwappedInFolder) {
  RaceStage stage;
  vqtest::RecordShellOpens();
  const std::string race = platform::HostPath("C:\\Race");
  const std::string app = race + "/app";
  const std::string out = race + "/.out";
  fs::create_directories(app);
  fs::copy_file("/bin/true", app + "/tool.exe");
  vqtest::WriteFileBytes(app + "/doc.txt", "machine document\n");
  (void)vqtest::PlaceComponentStandin("C:\\Race\\app\\comp.dll");
  fs::copy_file(vqtest::ComponentStandinFile(), stage.outside.decoy() + "/comp.dll");
  fs::create_symlink(stage.outside.decoy(), out);
  ASSERT_EQ(platform::CreateService("RaceSvc", "Race", "C:\\Race\\app\\tool.exe"), 0);
  const std::string pidFiles = platform::MachineRoot() + "/run/services";
  const std::string before = stage.outside.Fingerprint();
  // Every open of an outside file (a library loaded, a program read) shows here.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, stage.outside.decoy().c_str(), IN_OPEN), 0);

  struct StartRoad {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<StartRoad> roads = {
      {"RunCommand", [] { (void)TvqLib::RunCommand("C:\\Race\\app\\tool.exe", false); }},
      {"RunCommandWait", [] { (void)TvqLib::RunCommandWait("C:\\Race\\app\\tool.exe", false); }},
      {"StartService",
       [&] {
         fs::remove_all(pidFiles);
         (void)platform::StartService("RaceSvc");
       }},
      {"RegisterComponent", [] { (void)TvqLib::RegisterComponent("C:\\Race\\app\\comp.dll"); }},
      {"ShellOpen", [] { (void)TvqLib::ShellOpen("C:\\Race\\app\\doc.txt", "", false); }},
  };
  Flipper flipper([&] { (void)::renameat2(AT_FDCWD, app.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE); });
  for (const StartRoad& road : roads) {
    std::vector<std::string> handed;
    flipper.Run(true);
    for (int i = 0; i < kTries && handed.empty(); ++i) {
      road.run();
      handed = HeldInside(stage.outside.decoy());
    }
    flipper.Run(false);
    EXPECT_EQ(handed, std::vector<std::string>()) << road.name;
    char events[4096];
    ssize_t opened = 0;
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) opened += n;
    EXPECT_EQ(opened, 0) << road.name << " opened an outside file";
  }
  ::close(watch);
  // The recorder only names what was asked for; what the opener got is the held descriptor.
  EXPECT_TRUE(stage.outside.Untouched(before, stage.machine.root()));
}

}  // namespace
