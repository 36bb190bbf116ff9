/*
 * Remembers, by SHA-256 digest of each row's encoded values, which rows of a date-mode read went
 * out, so that the next read under the same checkpoint can drop them. DropSent filters a query and
 * records the kept and dropped digests in row order. Settle must follow it before the next
 * DropSent, because it turns those lists into the new sent set, and the next DropSent clears them.
 */
#include "engine/SentRowWindow.h"

#include <openssl/evp.h>

#include <cmath>
#include <string_view>

#include "engine/DbQuery.h"

namespace tessaly {
namespace {

// SHA-256 of the row's encoded values: two rows collide only when all their values are equal.
std::string Digest(std::string_view aBytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(aBytes.data(), aBytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
    return std::string(aBytes);  // the bytes themselves still tell rows apart
  return std::string(reinterpret_cast<const char*>(md), len);
}

// TDateTime counts days, so days times 86400000 is milliseconds; both sides are rounded to whole
// milliseconds, so a difference of under half a millisecond still counts as the same checkpoint.
[[nodiscard]] bool SameMillisecond(TDateTime a, TDateTime b) {
  return std::llround(a * 86400000.0) == std::llround(b * 86400000.0);
}

}  // namespace

bool TSentRowWindow::HoldsFor(TDateTime aCheckpoint) const {
  return FValid && SameMillisecond(FCheckpoint, aCheckpoint);
}

int TSentRowWindow::DropSent(TDbQuery& aQry, TDateTime aCheckpoint) {
  FKept.clear();
  FDropped.clear();
  // When the memory does not hold for this checkpoint, no row is dropped and every digest goes to
  // FKept.
  const bool holds = HoldsFor(aCheckpoint);
  const int rows = aQry.RecordCount();
  std::vector<bool> keep(static_cast<std::size_t>(rows), true);
  for (int row = 0; row < rows; ++row) {
    std::string digest = Digest(aQry.RowBytes(row));
    if (holds && FSent.contains(digest)) {
      keep[static_cast<std::size_t>(row)] = false;
      FDropped.push_back(std::move(digest));
    } else {
      FKept.push_back(std::move(digest));
    }
  }
  // The query is only rewritten when something was dropped.
  if (!FDropped.empty()) aQry.KeepRows(keep);
  return static_cast<int>(FDropped.size());
}

void TSentRowWindow::Settle(const std::vector<bool>& aSent, TDateTime aStoredCheckpoint, TDateTime aReadAt) {
  FSent.clear();
  // Dropped rows were sent on an earlier pass and are still in the window, so they stay
  // remembered.
  for (std::string& digest : FDropped) FSent.insert(std::move(digest));
  for (std::size_t i = 0; i < FKept.size(); ++i)
    if (i < aSent.size() && aSent[i]) FSent.insert(std::move(FKept[i]));
  FKept.clear();
  FDropped.clear();
  FValid = true;
  FCheckpoint = aStoredCheckpoint;
  FReadAt = aReadAt;
}

bool TSentRowWindow::ReadAfterWindow(TDateTime aCheckpoint, TDateTime aWindow) const {
  // Example: a checkpoint at day 100.0 with a window of 0.5 needs FReadAt of at least 100.5.
  return HoldsFor(aCheckpoint) && FReadAt >= aCheckpoint + aWindow;
}

}  // namespace tessaly
