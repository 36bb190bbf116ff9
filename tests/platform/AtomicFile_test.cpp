#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/WinError.h"
#include "support/TempDir.h"

namespace {

using platform::NewFileAccess;

// A new file takes the access asked for; an existing one keeps its mode through every rewrite,
// whichever access the caller asks for.
TEST(AtomicFile, NewFilesTakeTheirAccessAndRewritesKeepTheMode) {
  const vqtest::ScopedUmask mask(022);
  struct Case {
    const char* name;
    int existing;  // -1: no file yet
    NewFileAccess access;
    unsigned expected;
  } cases[] = {
      {"new, shared", -1, NewFileAccess::kShared, 0644},
      {"new, owner only", -1, NewFileAccess::kOwnerOnly, 0600},
      {"existing 0644, owner only asked", 0644, NewFileAccess::kOwnerOnly, 0644},
      {"existing 0600, shared asked", 0600, NewFileAccess::kShared, 0600},
      {"existing 0640, owner only asked", 0640, NewFileAccess::kOwnerOnly, 0640},
  };
  for (const Case& c : cases) {
    vqtest::TempDir dir;
    const std::string file = dir.file("f.ini");
    if (c.existing >= 0) {
      vqtest::WriteFileBytes(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    for (const char* bytes : {"one", "two"}) {
      ASSERT_EQ(platform::ReplaceFileContents(file, bytes, c.access), platform::kErrorSuccess) << c.name;
      EXPECT_EQ(vqtest::ReadFileBytes(file), bytes) << c.name;
      EXPECT_EQ(vqtest::FileMode(file), c.expected) << c.name << " after writing " << bytes;
    }
  }
}

// The temporary copy beside the file is created with the file's final mode: while the new bytes
// are written, no one the file keeps out can open them. Watched as it appears, with no umask
// to narrow a wide creation mode.
TEST(AtomicFile, TheTemporaryCopyIsNeverWiderThanTheFile) {
  const vqtest::ScopedUmask mask(0);
  struct Case {
    const char* name;
    int existing;
    NewFileAccess access;
  } cases[] = {{"existing 0600", 0600, NewFileAccess::kShared}, {"new, owner only", -1, NewFileAccess::kOwnerOnly}};
  for (const Case& c : cases) {
    vqtest::TempDir dir;
    const std::string file = dir.file("secret.ini");
    if (c.existing >= 0) {
      vqtest::WriteFileBytes(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::atomic<bool> done{false};
    std::vector<mode_t> seen;
    std::thread watcher([&] {
      alignas(inotify_event) char buf[4096];
      while (true) {
        pollfd p{watch, POLLIN, 0};
        const bool ready = ::poll(&p, 1, 5) > 0;
        if (!ready && done) return;
        const ssize_t n = ready ? ::read(watch, buf, sizeof buf) : 0;
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
          struct stat st {};
          if (event->len > 0 && ::fstatat(folder, event->name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            seen.push_back(st.st_mode & 0777);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    });
    const std::string big(32 << 20, 'p');
    EXPECT_EQ(platform::ReplaceFileContents(file, big, c.access), platform::kErrorSuccess) << c.name;
    done = true;
    watcher.join();
    ::close(folder);
    ::close(watch);
    ASSERT_FALSE(seen.empty()) << c.name;
    for (const mode_t mode : seen) EXPECT_EQ(mode, 0600u) << c.name;
    EXPECT_EQ(vqtest::FileMode(file), 0600u) << c.name;
  }
}

}  // namespace
