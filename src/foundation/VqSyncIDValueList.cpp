#include "foundation/VqSyncIDValueList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "foundation/TextLines.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"

namespace tessaly {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

const std::string kUtf8Bom = "\xEF\xBB\xBF";

// The file's text by its byte-order mark, code page 936 without one.
std::string DecodeFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == kUtf8Bom) return platform::SanitizeUtf8(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return platform::Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return platform::Utf16BytesToUtf8(bytes.substr(2), true);
  return platform::Cp936ToUtf8(bytes);
}

// The name of a line as "name=value" lists read it: the part before the first "=".
std::string NameOf(const std::string& line) {
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// The lines in code page 936 when every character has a form there, else in UTF-8 with a
// byte-order mark (which Load reads): a member number written as "?" would never match again.
// Code page 936 bytes that begin as that mark does ("锘" then a byte BF) would read as UTF-8.
std::string EncodeFile(const std::string& aText) {
  std::string gbk = platform::Utf8ToCp936(aText);
  if (platform::Cp936ToUtf8(gbk) == aText && gbk.rfind(kUtf8Bom, 0) != 0) return gbk;
  return kUtf8Bom + aText;
}

}  // namespace

void TVqSyncIDValueList::Reindex() {
  FIndex.clear();
  FIndex.reserve(FID.size());
  for (std::size_t i = 0; i < FID.size(); ++i) FIndex.emplace(platform::AsciiLower(FID[i]), i);
}

int TVqSyncIDValueList::Count() const {
  Guard g(FLocker);
  return static_cast<int>(FID.size());
}

std::string TVqSyncIDValueList::GetId(int aIndex) const {
  Guard g(FLocker);
  if (aIndex < 0 || aIndex >= static_cast<int>(FID.size())) return std::string();
  return FID[static_cast<std::size_t>(aIndex)];
}

std::string TVqSyncIDValueList::GetValue(int aIndex) const {
  Guard g(FLocker);
  if (aIndex < 0 || aIndex >= static_cast<int>(FValue.size())) return std::string();
  return FValue[static_cast<std::size_t>(aIndex)];
}

int TVqSyncIDValueList::IndexOf(const std::string& aId) const {
  const auto found = FIndex.find(platform::AsciiLower(aId));
  return found == FIndex.end() ? -1 : static_cast<int>(found->second);
}

int TVqSyncIDValueList::GetId(const std::string& aId) const {
  Guard g(FLocker);
  return IndexOf(aId);
}

std::string TVqSyncIDValueList::GetValue(const std::string& aId) const {
  Guard g(FLocker);
  const int i = IndexOf(aId);
  return i < 0 ? std::string() : FValue[static_cast<std::size_t>(i)];
}

void TVqSyncIDValueList::Add(const std::string& aId, const std::string& aValue) {
  Guard g(FLocker);
  FIndex.emplace(platform::AsciiLower(aId), FID.size());
  FID.push_back(aId);
  FValue.push_back(aValue);
  FUnsaved = true;
}

void TVqSyncIDValueList::Update(const std::string& aId, const std::string& aValue) {
  Guard g(FLocker);
  const int i = IndexOf(aId);
  if (i >= 0) FValue[static_cast<std::size_t>(i)] = aValue;
  FUnsaved = FUnsaved || i >= 0;
}

void TVqSyncIDValueList::Del(int aIndex) {
  Guard g(FLocker);
  if (aIndex < 0 || aIndex >= static_cast<int>(FID.size())) return;
  FID.erase(FID.begin() + aIndex);
  FValue.erase(FValue.begin() + aIndex);
  Reindex();
  FUnsaved = true;
}

void TVqSyncIDValueList::Clear() {
  Guard g(FLocker);
  FID.clear();
  FValue.clear();
  FIndex.clear();
  FUnsaved = true;
}

void TVqSyncIDValueList::Load(const std::string& aFile) {
  Guard g(FLocker);
  try {
    std::ifstream in(aFile, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return;
    const std::vector<std::string> lines = SplitTextLines(DecodeFile(bytes));
    std::vector<std::string> ids, values;
    for (const std::string& line : lines) {
      const std::size_t eq = line.find('=');
      ids.push_back(eq == std::string::npos ? std::string() : line.substr(0, eq));
      values.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    FID.swap(ids);
    FValue.swap(values);
    Reindex();
    FUnsaved = false;
  } catch (...) {
    // A file that cannot be read leaves the pairs as they were.
  }
}

bool TVqSyncIDValueList::Unsaved() const {
  Guard g(FLocker);
  return FUnsaved;
}

std::string TVqSyncIDValueList::FileBytes(const TFoldedIds& aLeaveOut) const {
  // Lines by slot; an erased line leaves an empty slot so later slots keep their place. Each
  // line name (folded) maps to its live slots in file order, so finding the first line of a
  // name costs one look-up instead of a scan.
  std::vector<std::string> lines;
  std::unordered_map<std::string, std::set<std::size_t>> slotsByName;
  for (std::size_t i = 0; i < FID.size(); ++i) {
    const std::string& id = FID[i];
    const std::string& value = FValue[i];
    std::string folded = platform::AsciiLower(id);
    if (aLeaveOut.count(folded) != 0) continue;
    const auto found = slotsByName.find(folded);
    const bool present = found != slotsByName.end() && !found->second.empty();
    if (value.empty()) {
      if (!present) continue;
      lines[*found->second.begin()].clear();
      found->second.erase(found->second.begin());
    } else if (present) {
      lines[*found->second.begin()] = id + "=" + value;
    } else {
      lines.push_back(id + "=" + value);
      slotsByName[platform::AsciiLower(NameOf(lines.back()))].insert(lines.size() - 1);
    }
  }
  std::string text;
  for (const std::string& line : lines)
    if (!line.empty()) text += line + "\r\n";
  return text.empty() ? text : EncodeFile(text);
}

void TVqSyncIDValueList::Save(const std::string& aFile) const {
  Guard g(FLocker);
  try {
    const std::string bytes = FileBytes({});
    if (bytes.empty()) return;
    // Through a temporary file beside it: a failed write must not lose the cache.
    if (platform::ReplaceFileContents(aFile, bytes, platform::NewFileAccess::kOwnerOnly) == platform::kErrorSuccess)
      FUnsaved = false;
  } catch (...) {
    // A failed save keeps the old file; the pairs stay in memory.
  }
}

bool TVqSyncIDValueList::Store(const std::string& aFile, const TFoldedIds& aLeaveOut) const {
  Guard g(FLocker);
  try {
    const std::string bytes = FileBytes(aLeaveOut);
    bool stored = false;
    if (!bytes.empty()) {
      stored = platform::ReplaceFileContents(aFile, bytes, platform::NewFileAccess::kOwnerOnly) == platform::kErrorSuccess;
    } else {
      std::error_code ec;
      std::filesystem::remove(aFile, ec);
      stored = !ec;
    }
    if (stored) FUnsaved = false;
    return stored;
  } catch (...) {
    return false;
  }
}

}  // namespace tessaly
