#include "platform/MachinePath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/Drives.h"
#include "platform/AtomicFile.h"
#include "platform/ExeResources.h"
#include "platform/FileOps.h"
#include "platform/Fonts.h"
#include "platform/MachineInfo.h"
#include "platform/MachineRoot.h"
#include "platform/MachineTree.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinPath.h"
#include "platform/WindowCaptions.h"
#include "platform/WinError.h"
#include "support/MachineRootFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Everything a change could touch in a folder tree: names, kinds, modes, times and bytes.
std::string Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    // The link count is left out: deleting the machine's second name of a file lowers it.
    std::string line = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) line += " " + vqtest::ReadFileBytes(it->path().string());
    entries[it->path().string()] = line;
  }
  std::string all;
  for (const auto& [path, line] : entries) all += path + "|" + line + "\n";
  return all;
}

// A machine with traps in C:\trap, each aimed at a decoy folder outside the root.
class MachinePathTest : public ::testing::Test {
 protected:
  void SetUp() override { Plant(); }
  void TearDown() override {
    platform::SetMachineConfinement(false);
    EXPECT_EQ(Snapshot(decoy_.path()), before_) << "the decoy outside the machine changed";
  }

  // Checks the decoy, then plants the traps and the decoy anew.
  void Replant() {
    TearDown();
    fs::remove_all(trap_);
    for (const auto& entry : fs::directory_iterator(decoy_.path())) fs::remove_all(entry.path());
    Plant();
  }

  void Plant() {
    vqtest::WriteFileBytes(decoy_.file("secret.txt"), "secret");
    vqtest::WriteFileBytes(decoy_.file("hard.txt"), "hard");
    vqtest::WriteFileBytes(decoy_.file("sub/deep.txt"), "deep");
    trap_ = machine_.root() + "/drive_c/trap";
    fs::create_directories(trap_);
    vqtest::WriteFileBytes(trap_ + "/plain.txt", "plain");
    fs::create_directory_symlink(decoy_.path(), trap_ + "/outdir");
    fs::create_symlink(decoy_.file("secret.txt"), trap_ + "/outfile");
    fs::create_directory_symlink(trap_ + "/chain2", trap_ + "/chain1");
    fs::create_directory_symlink(decoy_.path(), trap_ + "/chain2");
    fs::create_directory_symlink(".", trap_ + "/self");
    fs::create_directory_symlink("../../../../../../../../../..", trap_ + "/up");
    fs::create_hard_link(decoy_.file("hard.txt"), trap_ + "/hard.txt");
    before_ = Snapshot(decoy_.path());
  }

  // The decoy's folder as a path below the drive root, so "up" climbs to where it would be.
  [[nodiscard]] std::string DecoyBelowUp() const {
    std::string p = "C:\\trap\\up";
    for (const auto& part : fs::path(decoy_.path()).relative_path()) p += "\\" + part.string();
    return p;
  }

  vqtest::MachineRootFixture machine_;
  vqtest::TempDir decoy_;
  std::string trap_;
  std::string before_;
};

using Road = std::function<long(const std::string& path)>;

long Write(const std::string& p) { return platform::WriteFileBytes(p, "x", false); }
long Append(const std::string& p) { return platform::WriteFileBytes(p, "x", true); }
long Delete(const std::string& p) { return platform::DeleteFile(p); }
long MakeReadOnly(const std::string& p) { return platform::SetReadOnly(p, true); }
long Touch(const std::string& p) { return platform::SetFileTimes(p, 1e9, 1e9); }
long MakeFolders(const std::string& p) { return platform::CreateFolderTree(p); }

// Every file road either acts inside the machine or fails with the Windows error; none reaches
// the decoy, whichever link, name or host path it is handed.
TEST_F(MachinePathTest, TrapsAreResolvedInsideTheDriveOrRefused) {
  struct Case {
    const char* what;
    std::string path;
    Road road;
    long expected;
  };
  const std::string outside = decoy_.file("secret.txt");
  const Case cases[] = {
      {"write through a link to an outside file replaces the link", "C:\\trap\\outfile", Write, 0},
      {"append through a link to an outside file replaces the link", "C:\\trap\\outfile", Append, 0},
      {"write below a link to an outside folder stays on the drive", "C:\\trap\\outdir\\secret.txt", Write,
       platform::kErrorPathNotFound},
      {"a chain of links is resolved on the drive", "C:\\trap\\chain1\\secret.txt", Write,
       platform::kErrorPathNotFound},
      {"a link climbing with .. stops at the drive root", DecoyBelowUp() + "\\secret.txt", Write,
       platform::kErrorPathNotFound},
      {"a link to its own folder is that folder", "C:\\trap\\self\\self\\new.txt", Write, 0},
      {"write to a hard link of an outside file makes a new file", "C:\\trap\\hard.txt", Write, 0},
      {"append to a hard link of an outside file makes a new file", "C:\\trap\\hard.txt", Append, 0},
      {"delete of a link deletes the link", "C:\\trap\\outfile", Delete, 0},
      {"delete below a link to an outside folder", "C:\\trap\\outdir\\secret.txt", Delete,
       platform::kErrorPathNotFound},
      {"read-only through a link is refused", "C:\\trap\\outfile", MakeReadOnly, platform::kErrorAccessDenied},
      {"read-only of a hard link changes only the machine's file", "C:\\trap\\hard.txt", MakeReadOnly, 0},
      {"times through a link are refused", "C:\\trap\\outfile", Touch, platform::kErrorAccessDenied},
      {"times of a hard link change only the machine's file", "C:\\trap\\hard.txt", Touch, 0},
      {"folders below a link to an outside folder stay on the drive", "C:\\trap\\outdir\\new\\deeper", MakeFolders,
       platform::kErrorPathNotFound},
      {"a name climbing above its drive", "C:\\trap\\..\\..\\x.txt", Write, platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replant();
    platform::SetMachineConfinement(true);
    EXPECT_EQ(c.road(c.path), c.expected);
  }
}

// After a write through a trap the machine holds its own file and the link or second name is gone.
TEST_F(MachinePathTest, ReplacedLinksAndHardLinksBecomeFilesOfTheMachine) {
  platform::SetMachineConfinement(true);
  ASSERT_EQ(platform::WriteFileBytes("C:\\trap\\outfile", "mine", false), 0);
  ASSERT_EQ(platform::WriteFileBytes("C:\\trap\\hard.txt", "+more", true), 0);
  EXPECT_FALSE(fs::is_symlink(trap_ + "/outfile"));
  EXPECT_EQ(vqtest::ReadFileBytes(trap_ + "/outfile"), "mine");
  EXPECT_EQ(vqtest::ReadFileBytes(trap_ + "/hard.txt"), "hard+more");
  EXPECT_EQ(fs::hard_link_count(trap_ + "/hard.txt"), 1u);
}

// Confinement is the setup program's: with it on, no host path or relative name is changed;
// with it off (the agent) a host path is the host file, and reading one passes in both modes.
TEST_F(MachinePathTest, HostPathsAreRefusedOnlyWhileConfined) {
  vqtest::TempDir host;
  const std::string hostFile = host.file("host.ini");
  vqtest::WriteFileBytes(hostFile, "host");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a host path", hostFile},
      {"a relative name", "sub\\x.ini"},
      {"a file address", "file://" + hostFile},
  };
  platform::SetMachineConfinement(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::CheckMachinePath(c.path, platform::PathUse::kChange), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::WriteFileBytes(c.path, "x", false), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::DeleteFile(c.path), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::SetReadOnly(c.path, true), platform::kErrorPathNotFound);
  }
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes(hostFile, bytes), 0);
  EXPECT_EQ(bytes, "host");
  EXPECT_EQ(vqtest::ReadFileBytes(hostFile), "host");
  // The machine's own state inside the root is written by the host layer's own state roads only;
  // named by anything else (a configuration) it is refused like a host path, and a '/'-path into
  // a drive folder stays on that drive.
  EXPECT_EQ(platform::WriteFileBytes(machine_.root() + "/run/state.txt", "s", false), platform::kErrorPathNotFound);
  EXPECT_EQ(platform::WriteFileBytes(machine_.root() + "/machine.ini", "s", false), platform::kErrorPathNotFound);
  EXPECT_EQ(platform::WriteFileBytes(machine_.root() + "/drive_c/../registry.db", "s", false),
            platform::kErrorPathNotFound);
  fs::create_symlink("/machine.ini", trap_ + "/state");
  EXPECT_EQ(platform::WriteFileBytes(machine_.root() + "/drive_c/trap/state", "s", false), 0);
  EXPECT_EQ(vqtest::ReadFileBytes(trap_ + "/state"), "s");
  {
    platform::MachineStateScope state;
    EXPECT_EQ(platform::WriteFileBytes(machine_.root() + "/run/state.txt", "s", false), 0);
  }

  platform::SetMachineConfinement(false);
  EXPECT_EQ(platform::CheckMachinePath(hostFile, platform::PathUse::kChange), 0);
  EXPECT_EQ(platform::WriteFileBytes(hostFile, "agent", false), 0);
  EXPECT_EQ(vqtest::ReadFileBytes(hostFile), "agent");
}

// `count` Chinese characters (three bytes each in UTF-8, one UTF-16 unit each).
std::string Chinese(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xE6\xB5\x8B";  // 测
  return text;
}

// Names Windows refuses are refused for drive paths with its error, in every mode.
TEST_F(MachinePathTest, NamesWindowsRefusesAreRefused) {
  struct Case {
    std::string path;
    long expected;
  };
  const Case cases[] = {
      {"C:\\a<b.txt", platform::kErrorInvalidName},   {"C:\\a>b", platform::kErrorInvalidName},
      {"C:\\dir\\a:b", platform::kErrorInvalidName},  {"C:\\a\"b", platform::kErrorInvalidName},
      {"C:\\a|b", platform::kErrorInvalidName},       {"C:\\a?b", platform::kErrorInvalidName},
      {"C:\\a*b\\c", platform::kErrorInvalidName},    {"C:\\a\tb", platform::kErrorInvalidName},
      {"C:\\CON", platform::kErrorInvalidName},       {"C:\\dir\\nul.txt", platform::kErrorInvalidName},
      {"C:\\Com1\\x", platform::kErrorInvalidName},   {"C:\\lpt9.log", platform::kErrorInvalidName},
      {"C:\\aux.tar.gz", platform::kErrorInvalidName}, {"C:\\prn", platform::kErrorInvalidName},
      {"C:\\dot.\\x", platform::kErrorInvalidName},   {"C:\\blank \\x", platform::kErrorInvalidName},
      {"C:\\" + std::string(258, 'a'), platform::kErrorFilenameTooLong},
      {"C:\\" + std::string(256, 'a'), platform::kErrorFilenameTooLong},
      {"C:\\COM0", 0},                                {"C:\\console", 0},
      {"C:\\lpt", 0},                                 {"C:\\" + std::string(200, 'a') + "\\" + std::string(56, 'a'), 0},
      {"C:\\a.b c", 0},
      // Windows counts UTF-16 units, not bytes: 90 and 255 Chinese characters are that many.
      {"C:\\" + Chinese(90) + "\\a.txt", 0},      {"C:\\" + Chinese(255), 0},
      {"C:\\" + Chinese(256), platform::kErrorFilenameTooLong},
      {"C:\\" + Chinese(200) + "\\" + Chinese(58), platform::kErrorFilenameTooLong},
  };
  for (const bool confined : {false, true}) {
    platform::SetMachineConfinement(confined);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (confined ? " confined" : " not confined"));
      EXPECT_EQ(platform::CheckMachinePath(c.path, platform::PathUse::kRead), c.expected);
    }
  }
  EXPECT_EQ(platform::CreateFolderTree("C:\\Game\\CON\\x"), platform::kErrorInvalidName);
  EXPECT_FALSE(fs::exists(machine_.root() + "/drive_c/Game"));
}

// Existing components match without case and take their spelling; the rest keep the caller's.
TEST_F(MachinePathTest, ComponentsMatchWithoutCase) {
  platform::MachinePath at;
  ASSERT_EQ(platform::MachinePath::Resolve("c:\\TRAP\\PLAIN.TXT", platform::PathUse::kRead, at), 0);
  EXPECT_EQ(at.name(), "plain.txt");
  EXPECT_TRUE(at.confined());
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes("C:/Trap/Plain.txt", bytes), 0);
  EXPECT_EQ(bytes, "plain");
  ASSERT_EQ(platform::MachinePath::Resolve("C:\\Trap\\New.TXT", platform::PathUse::kChange, at), 0);
  EXPECT_EQ(at.name(), "New.TXT");
  EXPECT_EQ(platform::MachinePath::Resolve("C:\\missing\\x.txt", platform::PathUse::kChange, at),
            platform::kErrorPathNotFound);
  EXPECT_EQ(platform::MachinePath::Resolve("Q:\\x.txt", platform::PathUse::kChange, at), platform::kErrorPathNotFound);
}

// Reading follows a link of the machine, still beneath the drive: a link to an outside file
// reads nothing of it.
TEST_F(MachinePathTest, ReadingFollowsLinksOnlyBeneathTheDrive) {
  fs::create_symlink("/trap/plain.txt", trap_ + "/abs");
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\abs", bytes), 0);
  EXPECT_EQ(bytes, "plain");
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\outfile", bytes), platform::kErrorFileNotFound);
  EXPECT_EQ(bytes, "");
  long error = 0;
  EXPECT_EQ(platform::ResolvedFilePath("C:\\trap\\self\\abs", platform::PathUse::kRead, error),
            fs::canonical(trap_ + "/plain.txt").string());
  EXPECT_EQ(platform::ResolvedFilePath("C:\\trap\\outfile", platform::PathUse::kRead, error), "");
  EXPECT_EQ(error, platform::kErrorFileNotFound);
}

// A folder tree goes by descriptors: a link inside loses only itself, a folder that is a link
// loses only the link, and what they point to stays.
TEST_F(MachinePathTest, TreeDeletionNeverFollowsLinks) {
  platform::SetMachineConfinement(true);
  const auto removeFile = [](const platform::MachineFolder& folder, const std::string& name) {
    (void)folder.DeleteFileAt(name);
  };
  EXPECT_EQ(platform::DeleteMachineTree("C:\\trap\\outdir", removeFile), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(trap_ + "/outdir")));
  EXPECT_EQ(platform::DeleteMachineTree("C:\\trap", removeFile), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(trap_)));
  platform::MachineFolder folder;
  EXPECT_EQ(platform::MachineFolder::Open("C:\\trap", platform::PathUse::kRead, folder), platform::kErrorPathNotFound);
}

// A folder entry that is a link is listed as no folder, and never opened as a subfolder.
TEST_F(MachinePathTest, FolderListingMarksLinksAsNoFolders) {
  platform::MachineFolder folder;
  ASSERT_EQ(platform::MachineFolder::Open("C:\\trap", platform::PathUse::kRead, folder), 0);
  std::map<std::string, bool> listed;
  for (const auto& e : folder.List()) listed[e.name] = e.isFolder;
  EXPECT_FALSE(listed.at("outdir"));
  EXPECT_FALSE(listed.at("self"));
  EXPECT_FALSE(listed.at("plain.txt"));
  platform::MachineFolder sub;
  EXPECT_EQ(folder.OpenSub("outdir", sub), platform::kErrorPathNotFound);
  EXPECT_FALSE(sub.IsOpen());
  EXPECT_EQ(folder.RemoveFolderAt("outdir"), platform::kErrorPathNotFound);
  EXPECT_TRUE(fs::is_symlink(trap_ + "/outdir"));
}

// Paths below several folders, with and without a trailing separator, resolve and are made
// whichever resolver runs (this suite runs once more with the walk forced).
TEST_F(MachinePathTest, NestedFoldersResolveAndAreMade) {
  platform::SetMachineConfinement(true);
  EXPECT_EQ(platform::CreateMachineFolders("C:\\trap\\a\\b\\c\\"), 0);
  EXPECT_EQ(platform::WriteFileBytes("C:\\trap\\a\\b\\c\\f.txt", "deep", false), 0);
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes("C:\\TRAP\\A\\b\\C\\F.txt", bytes), 0);
  EXPECT_EQ(bytes, "deep");
  fs::create_symlink("a/b", trap_ + "/ab");
  fs::create_symlink("/trap/a/b/c/f.txt", trap_ + "/a/abs");
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\ab\\c\\f.txt", bytes), 0);
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\a\\abs", bytes), 0);
  EXPECT_EQ(bytes, "deep");
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\chain1\\secret.txt", bytes), platform::kErrorPathNotFound);
  EXPECT_EQ(platform::ReadFileBytes("C:\\trap\\up\\trap\\plain.txt", bytes), 0);
  EXPECT_EQ(bytes, "plain");
  EXPECT_EQ(platform::ReadFileBytes("\\\\?\\C:\\trap\\plain.txt", bytes), 0);  // the long-path form
  EXPECT_EQ(bytes, "plain");
}

// A filter that makes openat2 fail with EPERM (as older container profiles do) selects the walk:
// nested paths still resolve, links still stay beneath the drive.
TEST_F(MachinePathTest, OpenatTwoRefusedByAFilterSelectsTheWalk) {
  vqtest::WriteFileBytes(trap_ + "/a/b/f.txt", "deep");
  const std::string decoy = decoy_.file("secret.txt");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
      ::_exit(2);
    platform::SetMachineConfinement(true);
    std::string bytes;
    const bool read = platform::ReadFileBytes("C:\\trap\\a\\b\\f.txt", bytes) == 0 && bytes == "deep";
    const bool written = platform::WriteFileBytes("C:\\trap\\a\\b\\g.txt", "x", false) == 0;
    const bool outside = platform::ReadFileBytes("C:\\trap\\outdir\\secret.txt", bytes) != 0;
    ::_exit(read && written && outside ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(vqtest::ReadFileBytes(trap_ + "/a/b/g.txt"), "x");
}

// A FIFO, socket or device in a file's place is refused at once with the Windows error on every
// road that reads it: nothing waits for a writer that never comes.
TEST_F(MachinePathTest, FifosAndDevicesAreRefusedWithoutBlocking) {
  platform::SetMachineConfinement(true);
  ASSERT_EQ(::mkfifo((trap_ + "/pipe").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", trap_ + "/dev");  // beneath the drive: no such device there
  fs::remove(machine_.root() + "/machine.ini");
  ASSERT_EQ(::mkfifo((machine_.root() + "/machine.ini").c_str(), 0666), 0);
  struct Case {
    const char* name;
    std::function<bool()> refused;
  };
  std::string bytes;
  std::string error;
  const std::vector<Case> cases = {
      {"ReadFile", [&] { return platform::ReadFileBytes("C:\\trap\\pipe", bytes) == platform::kErrorAccessDenied; }},
      {"Ini", [&] { return platform::GetPrivateProfileString("S", "k", "def", "C:\\trap\\pipe") == "def"; }},
      {"Font", [&] { return platform::AddFontResource("C:\\trap\\pipe") == 0; }},
      {"CopySource",
       [&] { return platform::CopyFileOver("C:\\trap\\pipe", "C:\\trap\\copy.txt") == platform::kErrorAccessDenied; }},
      {"Write",
       [&] { return platform::WriteFileBytes("C:\\trap\\pipe", "x", true) == platform::kErrorAccessDenied; }},
      {"Resources", [&] { return !platform::ResourceFile::Open("C:\\trap\\pipe", error); }},
      {"Hold", [&] { return !platform::FileHold("C:\\trap\\pipe").IsHeld(); }},
      {"MachineIni", [&] { return platform::IsWin64Machine(); }},
      {"DeviceLink", [&] { return platform::ReadFileBytes("C:\\trap\\dev", bytes) == platform::kErrorFileNotFound; }},
  };
  for (const Case& c : cases) {
    auto done = std::async(std::launch::async, c.refused);
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << " blocked on the FIFO";
      // A writer lets the blocked reader go, so the test can end.
      for (const std::string& fifo : {trap_ + "/pipe", machine_.root() + "/machine.ini"}) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
    EXPECT_TRUE(done.get()) << c.name;
  }
  EXPECT_FALSE(fs::exists(trap_ + "/copy.txt"));
  EXPECT_TRUE(fs::is_fifo(trap_ + "/pipe"));
}

// A link climbing with ".." still reads while files are renamed elsewhere on the system all the
// time (the kernel then asks openat2 for a retry).
TEST_F(MachinePathTest, ClimbingLinksReadWhileOthersRename) {
  std::atomic<bool> quit{false};
  const std::string a = decoy_.file("spin.a");
  const std::string b = decoy_.file("spin.b");
  vqtest::WriteFileBytes(a, "");
  std::thread renamer([&] {
    while (!quit) {
      (void)::rename(a.c_str(), b.c_str());
      (void)::rename(b.c_str(), a.c_str());
    }
  });
  int failed = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string bytes;
    if (platform::ReadFileBytes("C:\\trap\\up\\trap\\plain.txt", bytes) != 0 || bytes != "plain") ++failed;
  }
  quit = true;
  renamer.join();
  fs::remove(a);
  fs::remove(b);
  EXPECT_EQ(failed, 0);
}

// Links and hard links planted in the root's own files and folders lead nothing outside: a
// drive folder linked out before seeding, run/windows holding the decoy's names of live
// processes, run/services linked out, and registry.db linked to a missing outside name or hard
// linked to an outside file.
TEST_F(MachinePathTest, PlantedStateLinksReachNothingOutside) {
  platform::SetMachineConfinement(true);
  // A stale registration named after this live process, which the caption lookup would delete.
  vqtest::WriteFileBytes(decoy_.file(std::to_string(::getpid()) + "-1"), "0\nbusy");
  before_ = Snapshot(decoy_.path());

  fs::remove_all(machine_.root() + "/run/windows");
  fs::create_directory_symlink(decoy_.path(), machine_.root() + "/run/windows");
  EXPECT_FALSE(platform::CloseWindowByCaption("busy"));
  EXPECT_EQ(platform::RegisterWindowCaption("mine"), 0);

  fs::remove_all(machine_.root() + "/run/services");
  fs::create_directory_symlink(decoy_.path(), machine_.root() + "/run/services");
  fs::copy_file("/bin/true", platform::HostPath("C:\\trap\\svc.exe"));
  ASSERT_EQ(platform::CreateService("Svc", "Svc", "C:\\trap\\svc.exe"), 0);
  EXPECT_NE(platform::StartService("Svc"), 0);
  EXPECT_EQ(platform::DeleteService("Svc"), 0);

  // A fresh machine, its drive folder and registry file planted before anything touches it.
  vqtest::TempDir fresh;
  fs::create_directory_symlink(decoy_.path(), fresh.file("drive_c"));
  fs::create_symlink(decoy_.file("new.db"), fresh.file("registry.db"));
  ::setenv("VQ_MACHINE_ROOT", fresh.path().c_str(), 1);
  EXPECT_EQ(platform::MachineRoot(), fresh.path());
  platform::RegKey key;
  EXPECT_NE(platform::RegKey::Create(platform::RegRoot::CurrentUser, "Software\\Planted", platform::RegView::Default, key), 0);
  fs::remove(fresh.file("registry.db"));
  fs::create_hard_link(decoy_.file("hard.txt"), fresh.file("registry.db"));
  EXPECT_NE(platform::RegKey::Create(platform::RegRoot::CurrentUser, "Software\\Planted", platform::RegView::Default, key), 0);
  ::setenv("VQ_MACHINE_ROOT", machine_.root().c_str(), 1);
  EXPECT_FALSE(fs::exists(decoy_.file("new.db")));
  EXPECT_FALSE(fs::exists(decoy_.file("Windows")));
}

// A folder path of 90 Chinese characters (270 bytes, which the 260 limit once refused) and a file
// of 84 in it (252 bytes, the most a host name of them can hold) take every file road: the
// temporary name written beside the file stays within the host's 255 bytes.
TEST_F(MachinePathTest, LongChineseNamesTakeEveryFileRoad) {
  platform::SetMachineConfinement(true);
  const std::string folder = "C:\\trap\\" + Chinese(45) + "\\" + Chinese(45);
  const std::string file = folder + "\\" + Chinese(84);
  ASSERT_EQ(platform::CreateMachineFolders(folder), 0);
  EXPECT_EQ(platform::WriteFileBytes(file, "[S]\r\n", false), 0);
  EXPECT_TRUE(platform::WritePrivateProfileString("S", "k", "v", file));
  EXPECT_EQ(platform::GetPrivateProfileString("S", "k", "", file), "v");
  EXPECT_EQ(platform::CopyFileOver("C:\\trap\\plain.txt", file), 0);
  EXPECT_EQ(platform::ReplaceFileContents(platform::HostPath(file), "replaced"), 0);
  fs::create_hard_link(platform::HostPath(file), trap_ + "/second");
  EXPECT_EQ(platform::SetReadOnly(file, true), 0);
  EXPECT_EQ(platform::SetReadOnly(file, false), 0);
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes(file, bytes), 0);
  EXPECT_EQ(bytes, "replaced");
  EXPECT_EQ(platform::DeleteFile(file), 0);
  EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0);
  EXPECT_FALSE(fs::exists(platform::HostPath(folder)));
  EXPECT_EQ(fs::directory_iterator(platform::HostPath("C:\\trap\\" + Chinese(45))), fs::directory_iterator());
}

}  // namespace
