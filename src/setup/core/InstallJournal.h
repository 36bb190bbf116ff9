#pragma once
// What a fresh install put on the machine, so that a failed one can take it away again: the
// files it created, the folders it made and the files it replaced. Nothing is recorded unless
// a recording runs; paths are Windows paths of the machine.
#include <string>
#include <vector>

namespace orvane {

class TInstallJournal {
 public:
  // Starts a recording (dropping an earlier one) when `record`; otherwise records nothing.
  void Begin(bool record);
  void End() { recording_ = false; }
  [[nodiscard]] bool Recording() const { return recording_; }

  // Before the folders of `path` are made: each of them that does not exist yet.
  void NoteFoldersOf(const std::string& path);
  // Before a file is written that does not exist now: it goes again in a roll-back.
  void NoteCreated(const std::string& path);
  // After a file that existed was written over: it is named in a roll-back.
  void NoteReplaced(const std::string& path);

  // Deletes the created files, then the made folders deepest first (the temporary folder with
  // all in it, other folders only when empty). Returns the files that were replaced.
  [[nodiscard]] std::vector<std::string> RollBack(const std::string& tempFolder);

 private:
  bool recording_ = false;
  std::vector<std::string> createdFiles_;
  std::vector<std::string> createdFolders_;  // in the order they were made
  std::vector<std::string> replacedFiles_;
};

}  // namespace orvane
