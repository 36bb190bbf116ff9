#pragma once
// A locked list of id and value pairs in insertion order (duplicates allowed, ids compared
// without regard to ASCII case), saved to and loaded from a text file of "id=value" lines: the
// member-points cache. Every operation takes the list's lock for its whole run, file access of
// Load and Save included; any thread. Errors never leave an operation. Look-ups by id cost
// constant time, so a cycle over n members costs O(n).
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/VqSyncUtil.h"

namespace tessaly {

class TVqSyncIDValueList final : public TVqSync {
 public:
  TVqSyncIDValueList() = default;
  ~TVqSyncIDValueList() override = default;

  [[nodiscard]] int Count() const;
  // Empty for an index out of range.
  [[nodiscard]] std::string GetId(int aIndex) const;
  [[nodiscard]] std::string GetValue(int aIndex) const;
  // The first pair whose id equals aId without regard to case: its index (-1 for none) or its
  // value (empty for none).
  [[nodiscard]] int GetId(const std::string& aId) const;
  [[nodiscard]] std::string GetValue(const std::string& aId) const;

  // Appends without looking for an equal id.
  void Add(const std::string& aId, const std::string& aValue);
  // Replaces the value of the first equal id; nothing when there is none.
  void Update(const std::string& aId, const std::string& aValue);
  // Removes the pair at aIndex; nothing for an index out of range.
  void Del(int aIndex);
  void Clear();

  // Replaces all pairs with the lines of the file (UTF-8 or UTF-16 with a byte-order mark, else
  // code page 936). A missing or unreadable file leaves the pairs as they are.
  void Load(const std::string& aFile);
  // Writes one line per id (its last non-empty value, at the place of its first line) in code
  // page 936, CR LF after each; in UTF-8 with a byte-order mark when a line holds a character
  // that code page 936 cannot. Nothing is written when no line remains. The file is replaced
  // through a temporary file beside it, so a failed write keeps the old content; a new file is
  // its owner's alone (it holds the members' points), an existing one keeps its mode.
  void Save(const std::string& aFile) const;
  // Ids folded for comparison (ASCII lower case).
  using TFoldedIds = std::unordered_set<std::string>;
  // As Save, leaving out the ids of aLeaveOut (folded), and removing the file when no line
  // remains: the file then never claims a value the list no longer vouches for. False when the
  // file could not be written or removed; it is then left as it was.
  bool Store(const std::string& aFile, const TFoldedIds& aLeaveOut = {}) const;
  // A pair was added, changed or removed since the pairs were last loaded, saved or stored.
  [[nodiscard]] bool Unsaved() const;

 private:
  [[nodiscard]] int IndexOf(const std::string& aId) const;
  // The file's bytes (empty when no line remains), leaving out the ids of aLeaveOut.
  [[nodiscard]] std::string FileBytes(const TFoldedIds& aLeaveOut) const;
  void Reindex();

  // Parallel arrays: FID[i] belongs with FValue[i]. FIndex maps each folded id to the index of
  // its first pair. All guarded by FLocker.
  std::vector<std::string> FID;
  std::vector<std::string> FValue;
  std::unordered_map<std::string, std::size_t> FIndex;
  mutable bool FUnsaved = false;
};

}  // namespace tessaly
