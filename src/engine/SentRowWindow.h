#pragma once
// What the uploader sent of one date-mode pass (one checkpoint type of one table) within the
// look-back window.
//
// A date-mode query reads again the rows stamped within the window behind the checkpoint, so that
// a row whose transaction committed after an earlier cycle's select, though stamped before that
// cycle's checkpoint, is still found. The rows of such a read that already went out are dropped
// before paging, by the digest of all their values: an unchanged row is sent once, a changed row
// (new values, new stamp) again.
//
// The memory holds only for the checkpoint it was made under: a checkpoint written by someone
// else (an operator's reset, a data clear) or never written makes it forget, and the rows go out
// again. It lives in memory only; after a restart of the program the rows of the window are sent
// once more. One thread (the uploader's).
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/DateTime.h"

namespace tessaly {

class TDbQuery;

class TSentRowWindow {
 public:
  // Drops from aQry the rows that went out while the stored checkpoint was aCheckpoint, and
  // remembers the digests of what is left for Settle. Returns the number of rows dropped.
  int DropSent(TDbQuery& aQry, TDateTime aCheckpoint);
  // After paging the rows DropSent left: aSent marks those the platform accepted. The memory
  // becomes the rows of this read known to be sent, under the checkpoint now stored, read when
  // the server's clock showed aReadAt.
  void Settle(const std::vector<bool>& aSent, TDateTime aStoredCheckpoint, TDateTime aReadAt);
  // Whether, under the stored checkpoint aCheckpoint, a read began at a server time at least
  // aWindow (days) after it: no row stamped before the checkpoint can have been missed since.
  [[nodiscard]] bool ReadAfterWindow(TDateTime aCheckpoint, TDateTime aWindow) const;

 private:
  [[nodiscard]] bool HoldsFor(TDateTime aCheckpoint) const;

  bool FValid = false;
  TDateTime FCheckpoint = 0.0;
  TDateTime FReadAt = 0.0;
  std::unordered_set<std::string> FSent;  // digests of the rows of the last read that went out
  std::vector<std::string> FKept;         // digests of the rows DropSent left, in order
  std::vector<std::string> FDropped;      // digests of the rows DropSent dropped
};

}  // namespace tessaly
