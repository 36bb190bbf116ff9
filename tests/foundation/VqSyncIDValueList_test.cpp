#include "foundation/VqSyncIDValueList.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace tessaly {
namespace {

// 会员 and 积分 in code page 936.
const std::string kGbkMember = "\xBB\xE1\xD4\xB1";
const std::string kGbkPoints = "\xBB\xFD\xB7\xD6";

// Lookups by id ignore ASCII case; indexes out of range give empty texts and change nothing.
TEST(VqSyncIDValueList, LookupsAndRanges) {
  TVqSyncIDValueList list;
  list.Add("vip001", "120");
  list.Add("会员A", "30");
  EXPECT_EQ(list.GetId("VIP001"), 0);
  EXPECT_EQ(list.GetValue("Vip001"), "120");
  EXPECT_EQ(list.GetValue("会员A"), "30");
  EXPECT_EQ(list.GetId("missing"), -1);
  EXPECT_EQ(list.GetValue("missing"), "");
  EXPECT_EQ(list.GetId(1), "会员A");
  EXPECT_EQ(list.GetId(2), "");
  EXPECT_EQ(list.GetValue(-1), "");

  list.Update("VIP001", "125");
  list.Update("nobody", "1");
  EXPECT_EQ(list.GetValue(0), "125");
  EXPECT_EQ(list.Count(), 2);

  list.Del(-1);
  list.Del(2);
  EXPECT_EQ(list.Count(), 2);
  list.Del(0);
  EXPECT_EQ(list.GetId(0), "会员A");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Save writes each id once (its last non-empty value, at its first place), skips ids whose last
// value is empty, and writes code page 936 with CR LF after every line.
TEST(VqSyncIDValueList, SaveFoldsDuplicatesAndEmptyValues) {
  vqtest::TempDir dir;
  TVqSyncIDValueList list;
  list.Add("a", "1");
  list.Add("会员", "100");
  list.Add("A", "2");       // same id as "a": replaces its line, written as the newer pair spells it
  list.Add("gone", "5");
  list.Add("GONE", "");     // the last value is empty: the line goes
  list.Add("blank", "");
  list.Add("积分", "x=y");
  EXPECT_EQ(list.Count(), 7);  // Add never merges

  list.Save(dir.file("vip.txt"));
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("vip.txt")),
            "A=2\r\n" + kGbkMember + "=100\r\n" + kGbkPoints + "=x=y\r\n");
}

// The cache holds the members' points: a new file is its owner's alone whatever the umask; a
// file that was there keeps its mode.
TEST(VqSyncIDValueList, SavedFileIsTheOwnersAlone) {
  vqtest::TempDir dir;
  const vqtest::ScopedUmask mask(0);
  TVqSyncIDValueList list;
  list.Add("vip001", "120");
  const auto modeOf = vqtest::FileMode;
  list.Save(dir.file("new.dat"));
  EXPECT_EQ(modeOf(dir.file("new.dat")), 0600u);
  list.Save(dir.file("new.dat"));
  EXPECT_EQ(modeOf(dir.file("new.dat")), 0600u);
  vqtest::WriteFileBytes(dir.file("old.dat"), "a=1\r\n");
  ASSERT_EQ(::chmod(dir.file("old.dat").c_str(), 0640), 0);
  list.Save(dir.file("old.dat"));
  EXPECT_EQ(modeOf(dir.file("old.dat")), 0640u);
}

// A list that leaves no line behind does not touch an existing file.
TEST(VqSyncIDValueList, SaveOfNothingKeepsTheFile) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("vip.txt"), "old=1\r\n");
  TVqSyncIDValueList list;
  list.Save(dir.file("vip.txt"));
  list.Add("x", "");
  list.Save(dir.file("vip.txt"));
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("vip.txt")), "old=1\r\n");
}

// A member number that code page 936 cannot write puts the whole file in UTF-8 with a
// byte-order mark, so that it reads back as it was instead of as "???"; a file that code page
// 936 can hold stays in it.
TEST(VqSyncIDValueList, NumbersOutsideCodePage936KeepTheirCharacters) {
  vqtest::TempDir dir;
  TVqSyncIDValueList list;
  list.Add("会员", "1.00");
  list.Save(dir.file("gbk.txt"));
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("gbk.txt")), kGbkMember + "=1.00\r\n");

  list.Add("김철수", "2.00");
  list.Add("V?", "3.00");
  list.Save(dir.file("vip.txt"));
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("vip.txt")), "\xEF\xBB\xBF会员=1.00\r\n김철수=2.00\r\nV?=3.00\r\n");
  TVqSyncIDValueList in;
  in.Load(dir.file("vip.txt"));
  EXPECT_EQ(in.GetValue("김철수"), "2.00");
  EXPECT_EQ(in.GetValue("会员"), "1.00");
  EXPECT_EQ(in.GetId("???"), -1);

  // Code page 936 bytes that would begin as a UTF-8 byte-order mark ("锘縑" is EF BB BF 56)
  // are written in UTF-8 too, or the file would read back as other text.
  TVqSyncIDValueList mark;
  mark.Add("锘縑", "1.00");
  mark.Save(dir.file("mark.txt"));
  TVqSyncIDValueList markIn;
  markIn.Load(dir.file("mark.txt"));
  EXPECT_EQ(markIn.GetId(0), "锘縑");
}

// Store leaves out the ids asked for (folded) and, unlike Save, removes the file when no line
// remains, so that the file never keeps a value the list no longer vouches for.
TEST(VqSyncIDValueList, StoreLeavesOutAndRemoves) {
  vqtest::TempDir dir;
  const std::string file = dir.file("vip.txt");
  TVqSyncIDValueList list;
  list.Add("V1", "1");
  list.Add("v2", "2");
  list.Add("V3", "3");
  ASSERT_TRUE(list.Store(file, {"v1", "v2"}));
  EXPECT_EQ(vqtest::ReadFileBytes(file), "V3=3\r\n");
  ASSERT_TRUE(list.Store(file, {"v1", "v2", "v3"}));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(list.Store(file));
  EXPECT_EQ(vqtest::ReadFileBytes(file), "V1=1\r\nv2=2\r\nV3=3\r\n");
  std::filesystem::remove(file);
  std::filesystem::create_directories(file + "/x");  // a folder in its place cannot be written
  EXPECT_FALSE(list.Store(file));
}

// Look-ups stay exact after every change of the list: the first pair of an id wins, also after
// a deletion moved the pairs behind it, and a lookup of 10^5 members costs linear time.
TEST(VqSyncIDValueList, IndexFollowsEveryChange) {
  TVqSyncIDValueList list;
  list.Add("a", "1");
  list.Add("B", "2");
  list.Add("A", "3");
  EXPECT_EQ(list.GetId("A"), 0);
  list.Del(0);
  EXPECT_EQ(list.GetId("a"), 1);
  EXPECT_EQ(list.GetValue("a"), "3");
  EXPECT_EQ(list.GetId("b"), 0);
  list.Update("A", "4");
  EXPECT_EQ(list.GetValue(1), "4");
  list.Clear();
  EXPECT_EQ(list.GetId("b"), -1);

  constexpr int kMembers = 100000;
  for (int i = 0; i < kMembers; ++i) list.Add("M" + std::to_string(i), std::to_string(i));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMembers; ++i) ASSERT_EQ(list.GetId("m" + std::to_string(i)), i);
  // A scan per look-up takes minutes here; the index a fraction of a second, even under load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A write that fails part-way (here: the file size limit, as on a full disk) keeps the old
// cache file whole and leaves no temporary file behind.
TEST(VqSyncIDValueList, FailedSaveKeepsTheOldFile) {
  vqtest::TempDir dir;
  const std::string old = "vip=1\r\n";
  vqtest::WriteFileBytes(dir.file("vip.txt"), old);
  TVqSyncIDValueList list;
  for (int i = 0; i < 100; ++i) list.Add("member" + std::to_string(i), "points");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  list.Save(dir.file("vip.txt"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("vip.txt")), old);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);

  list.Save(dir.file("vip.txt"));  // without the limit the same save goes through
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("vip.txt")).substr(0, 17), "member0=points\r\nm");
}

// A byte-order mark and the text in UTF-16 of the given byte order.
std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const auto hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

struct EncodingCase {
  const char* name;
  std::string bytes;
};

// Load reads UTF-8 and UTF-16 (either order) by their byte-order marks, otherwise code page 936,
// and takes CR LF, CR and LF as line ends.
TEST(VqSyncIDValueList, LoadEncodingsAndLineEnds) {
  const std::string utf16le = Utf16Bytes(u"会员=1\r\nb=2", false);
  const std::string utf16be = Utf16Bytes(u"会员=1\nb=2\n", true);
  const EncodingCase cases[] = {
      {"utf-8 bom", "\xEF\xBB\xBF会员=1\r\nb=2\r\n"},
      {"utf-16le bom", utf16le},
      {"utf-16be bom", utf16be},
      {"cp936, lone CR", kGbkMember + "=1\rb=2"},
      {"cp936, lone LF", kGbkMember + "=1\nb=2\n"},
  };
  for (const auto& c : cases) {
    vqtest::TempDir dir;
    vqtest::WriteFileBytes(dir.file("vip.txt"), c.bytes);
    TVqSyncIDValueList list;
    list.Load(dir.file("vip.txt"));
    ASSERT_EQ(list.Count(), 2) << c.name;
    EXPECT_EQ(list.GetId(0), "会员") << c.name;
    EXPECT_EQ(list.GetValue(0), "1") << c.name;
    EXPECT_EQ(list.GetValue("B"), "2") << c.name;
  }
}

// Load replaces every pair; a line splits at its first "="; a line without one (an empty line
// too) gives an empty pair; a missing file keeps the pairs in memory.
TEST(VqSyncIDValueList, LoadReplacesAndSplitsAtFirstEquals) {
  vqtest::TempDir dir;
  TVqSyncIDValueList list;
  list.Add("kept", "1");
  list.Load(dir.file("missing.txt"));
  EXPECT_EQ(list.GetValue("kept"), "1");

  vqtest::WriteFileBytes(dir.file("vip.txt"), "a=b=c\r\n\r\nnoequals\r\nv=\r\n");
  list.Load(dir.file("vip.txt"));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetId("kept"), -1);
  EXPECT_EQ(list.GetId(0), "a");
  EXPECT_EQ(list.GetValue(0), "b=c");
  EXPECT_EQ(list.GetId(1), "");
  EXPECT_EQ(list.GetValue(1), "");
  EXPECT_EQ(list.GetId(2), "");
  EXPECT_EQ(list.GetId(3), "v");
  EXPECT_EQ(list.GetValue(3), "");
}

// What Save writes, Load reads back, Chinese ids and values included.
TEST(VqSyncIDValueList, SaveLoadRoundTrip) {
  vqtest::TempDir dir;
  TVqSyncIDValueList out;
  out.Add("会员001", "积分=120");
  out.Add("vip2", "张三");
  out.Save(dir.file("vip.txt"));
  TVqSyncIDValueList in;
  in.Load(dir.file("vip.txt"));
  ASSERT_EQ(in.Count(), 2);
  EXPECT_EQ(in.GetValue("会员001"), "积分=120");
  EXPECT_EQ(in.GetValue("VIP2"), "张三");
}

}  // namespace
}  // namespace tessaly
