/*
 * Tests the host file layer that gives Windows file behaviour on a host file system: the read-only
 * attribute, file holds that answer with a sharing violation, moves that replace only when asked,
 * execute bits for ".exe" names, close-on-exec descriptors, file times, and drive letters backed
 * by folders. Each test works in its own temporary folder or machine root, so no test sees
 * another's files. Every change road returns a Windows error code (kErrorSuccess on success), and
 * the tests check both the code and the bytes left on disk.
 */
#include "platform/FileOps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/MachinePath.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "support/MachineRootFixture.h"
#include "support/TempDir.h"

namespace {

// Keeps the permission bits plus setuid, setgid and sticky; a failed stat gives 0, so a missing
// file fails any execute-bit check below.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The read-only attribute blocks replacing and deleting, as on Windows, until it is cleared.
TEST(FileOps, ReadOnlyAttributeBlocksReplaceAndDelete) {
  vqtest::TempDir dir;
  const std::string file = dir.file("a.txt");
  vqtest::WriteFileBytes(file, "old");
  vqtest::WriteFileBytes(dir.file("src.txt"), "new");
  ASSERT_EQ(platform::SetReadOnly(file, true), platform::kErrorSuccess);
  EXPECT_TRUE(platform::GetReadOnly(file));
  // With the attribute set, all four change roads fail with access denied, and the next check
  // shows the old bytes survived each of them.
  EXPECT_EQ(platform::CopyFileOver(dir.file("src.txt"), file), platform::kErrorAccessDenied);
  EXPECT_EQ(platform::MoveFileReplace(dir.file("src.txt"), file), platform::kErrorAccessDenied);
  EXPECT_EQ(platform::DeleteFile(file), platform::kErrorAccessDenied);
  EXPECT_EQ(platform::WriteFileBytes(file, "x", false), platform::kErrorAccessDenied);
  EXPECT_EQ(vqtest::ReadFileBytes(file), "old");

  ASSERT_EQ(platform::SetReadOnly(file, false), platform::kErrorSuccess);
  EXPECT_FALSE(platform::GetReadOnly(file));
  EXPECT_EQ(platform::CopyFileOver(dir.file("src.txt"), file), platform::kErrorSuccess);
  EXPECT_EQ(vqtest::ReadFileBytes(file), "new");
  EXPECT_EQ(platform::DeleteFile(file), platform::kErrorSuccess);
  // The second delete finds nothing, which proves the first one really removed the file.
  EXPECT_EQ(platform::DeleteFile(file), platform::kErrorFileNotFound);
}

// A held file cannot be replaced, moved or deleted; once the hold ends, it can.
TEST(FileOps, HeldFileRefusesChangesUntilReleased) {
  vqtest::TempDir dir;
  const std::string file = dir.file("Tessaly.exe");
  vqtest::WriteFileBytes(file, "running");
  vqtest::WriteFileBytes(dir.file("new.exe"), "new");
  // The hold lasts until Release or the object's end; while it lasts, changes fail with a sharing
  // violation but reads still pass.
  platform::FileHold hold(file);
  ASSERT_TRUE(hold.IsHeld());
  EXPECT_EQ(platform::CopyFileOver(dir.file("new.exe"), file), platform::kErrorSharingViolation);
  EXPECT_EQ(platform::MoveFileReplace(dir.file("new.exe"), file), platform::kErrorSharingViolation);
  EXPECT_EQ(platform::MoveFileNoReplace(file, dir.file("moved.exe")), platform::kErrorSharingViolation);
  EXPECT_EQ(platform::DeleteFile(file), platform::kErrorSharingViolation);
  std::string bytes;
  EXPECT_EQ(platform::ReadFileBytes(file, bytes), platform::kErrorSuccess);  // reading is shared
  EXPECT_EQ(bytes, "running");

  // Once released, the same replacing move that failed above succeeds.
  hold.Release();
  EXPECT_EQ(platform::MoveFileReplace(dir.file("new.exe"), file), platform::kErrorSuccess);
  EXPECT_EQ(vqtest::ReadFileBytes(file), "new");
}

// The plain move never replaces; the replacing move renames over the target in one step and,
// without a source, leaves the target alone.
TEST(FileOps, MovesReplaceOnlyWhenAsked) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("a.tmp"), "fresh");
  vqtest::WriteFileBytes(dir.file("a"), "kept");
  // Onto an existing name the plain move returns already-exists and leaves the target's bytes
  // alone.
  EXPECT_EQ(platform::MoveFileNoReplace(dir.file("a.tmp"), dir.file("a")), platform::kErrorAlreadyExists);
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("a")), "kept");
  EXPECT_EQ(platform::MoveFileNoReplace(dir.file("a.tmp"), dir.file("b")), platform::kErrorSuccess);
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("b")), "fresh");

  // A missing source fails with file-not-found before the target is touched.
  EXPECT_EQ(platform::MoveFileReplace(dir.file("missing"), dir.file("a")), platform::kErrorFileNotFound);
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("a")), "kept");
  EXPECT_EQ(platform::MoveFileReplace(dir.file("b"), dir.file("a")), platform::kErrorSuccess);
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("a")), "fresh");
  // The source name is gone afterwards, so the replacing move renamed the file rather than copying
  // it.
  EXPECT_NE(access(dir.file("b").c_str(), F_OK), 0);
}

// A file placed under an ".exe" name can run, whichever way it got there; other names keep
// their bits.
TEST(FileOps, PlacedExeFilesAreExecutable) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("src"), "x");
  // The source has no execute bits, so any execute bit found later must come from the ".exe" name;
  // "Copied.EXE" also shows the extension is matched without case.
  chmod(dir.file("src").c_str(), 0644);
  ASSERT_EQ(platform::CopyFileOver(dir.file("src"), dir.file("Copied.EXE")), platform::kErrorSuccess);
  ASSERT_EQ(platform::WriteFileBytes(dir.file("written.exe"), "x", false), platform::kErrorSuccess);
  ASSERT_EQ(platform::CopyFileOver(dir.file("src"), dir.file("plain.dll")), platform::kErrorSuccess);
  vqtest::WriteFileBytes(dir.file("m.tmp"), "x");
  chmod(dir.file("m.tmp").c_str(), 0644);
  ASSERT_EQ(platform::MoveFileNoReplace(dir.file("m.tmp"), dir.file("moved.exe")), platform::kErrorSuccess);
  EXPECT_EQ(ModeOf(dir.file("Copied.EXE")) & 0111, 0111u);
  EXPECT_EQ(ModeOf(dir.file("written.exe")) & 0111, 0111u);
  EXPECT_EQ(ModeOf(dir.file("moved.exe")) & 0111, 0111u);
  // The ".dll" copy keeps exactly the source's 0644, so only ".exe" names gain execute bits.
  EXPECT_EQ(ModeOf(dir.file("plain.dll")), 0644u);
}

// Descriptors opened here do not leak into started programs.
TEST(FileOps, DescriptorsAreCloseOnExec) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("f"), "x");
  platform::MachinePath at;
  // Resolve returns 0 on success and fills at, which then opens the file itself.
  ASSERT_EQ(platform::MachinePath::Resolve(dir.file("f"), platform::PathUse::kRead, at), 0);
  const int fd = at.OpenFollowing(O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
}

// Write and access times are set and read back to the second; missing files say so.
TEST(FileOps, WriteTimesRoundTrip) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("f"), "x");
  // Access and write times differ, so a swapped order would show; whole seconds compare exactly.
  ASSERT_EQ(platform::SetFileTimes(dir.file("f"), 1600000000.0, 1500000000.0), platform::kErrorSuccess);
  double access = 0;
  double write = 0;
  ASSERT_EQ(platform::GetFileTimes(dir.file("f"), access, write), platform::kErrorSuccess);
  EXPECT_EQ(access, 1600000000.0);
  EXPECT_EQ(write, 1500000000.0);
  EXPECT_EQ(platform::GetFileTimes(dir.file("none"), access, write), platform::kErrorFileNotFound);
}

// A drive exists only while its folder does; folders are never made on a missing drive, and
// machine.ini can set a drive's free space.
TEST(Drives, ExistOnlyWithTheirFolderAndReportFreeSpace) {
  // The fixture's root has a C drive folder but none for D; 'c' in lower case still finds C.
  vqtest::MachineRootFixture machine;
  EXPECT_TRUE(platform::DriveExists('c'));
  EXPECT_FALSE(platform::DriveExists('D'));
  // On a missing drive no folder is made, so D still does not exist afterwards.
  EXPECT_EQ(platform::CreateFolderTree("D:\\Data\\Sub"), platform::kErrorPathNotFound);
  EXPECT_FALSE(platform::DriveExists('D'));
  std::uint64_t free = 0;
  EXPECT_FALSE(platform::DriveFreeBytes('D', free));

  // Making the root's drive_d folder is all it takes for drive D to exist.
  ASSERT_EQ(mkdir((machine.root() + "/drive_d").c_str(), 0755), 0);
  EXPECT_EQ(platform::CreateFolderTree("D:\\Data\\Sub"), platform::kErrorSuccess);
  // Repeating an existing tree in another case still succeeds.
  EXPECT_EQ(platform::CreateFolderTree("d:\\data\\sub"), platform::kErrorSuccess);
  vqtest::WriteFileBytes(platform::HostPath("D:\\Data\\file"), "x");
  // A file standing where a folder is needed stops the tree.
  EXPECT_NE(platform::CreateFolderTree("D:\\Data\\file\\below"), platform::kErrorSuccess);
  ASSERT_TRUE(platform::DriveFreeBytes('D', free));
  EXPECT_GT(free, 0u);

  // The [Drives] entry d=4096 now decides D's free space instead of the host's figure.
  vqtest::WriteFileBytes(machine.root() + "/machine.ini", "[Machine]\r\nWin64=1\r\n[Drives]\r\nd=4096\r\n");
  ASSERT_TRUE(platform::DriveFreeBytes('D', free));
  EXPECT_EQ(free, 4096u);
  // The letter comes back in upper case; a host path has no drive and gives '\0'.
  EXPECT_EQ(platform::DriveLetterOf("d:\\x"), 'D');
  EXPECT_EQ(platform::DriveLetterOf("/tmp/x"), '\0');
}

}  // namespace
