/*
 * Packs the rows of a result set into a compact byte form and decodes them again. The Add calls
 * append encoded cells to FPending. EndRow checks the cell count against Fields, copies the run
 * into the current block through Reserve, and records where it starts through AddRowStart. Readers
 * find a row with RowStart and then walk its cells with DecodeCell, because cells vary in length
 * and a field has no fixed offset. Blocks are never reallocated or freed while the result lives,
 * so row pointers and the views handed out stay valid, and KeepRows only has to rebuild the index.
 */
#include "engine/DbResult.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tessaly {
namespace {

// A cell's tag: the type in the low three bits; the upper five bits hold 1 + a small integer
// or 1 + the length of a short text, or 0 when the value follows the tag in full.
constexpr unsigned kTypeBits = 7;
// The five upper bits hold 0 to 31, and 0 means the value follows in full, so an inline value is
// stored plus one: AddInt(5) gives the tag 1 | (6 << 3) = 49, and decoding gives 49 >> 3 = 6,
// minus 1, which is 5.
constexpr unsigned kInlineShift = 3;
constexpr std::uint64_t kInlineMax = 30;

// Blocks start at 4096 bytes and double up to 1 MiB; a row larger than that gets a block of
// exactly its own size.
constexpr std::size_t kFirstBlock = 4096;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
constexpr std::size_t kIndexChunk = 1024;  // row starts a chunk

// Heap bytes of a string; short ones live inside the object (libstdc++ keeps up to 15 chars).
std::size_t StringHeap(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// aInline is at most 31, so the shifted value plus the type bits fits in one byte (31 << 3 | 7 =
// 255).
char Tag(TDbCell::TType aType, std::uint64_t aInline = 0) {
  return static_cast<char>(static_cast<unsigned>(aType) | static_cast<unsigned>(aInline << kInlineShift));
}

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 172 (44
// | 0x80) and then 2.
void PutVarUInt(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Reads until it meets a byte below 0x80, relying on bytes that PutVarUInt wrote.
std::uint64_t GetVarUInt(const char*& p) {
  std::uint64_t v = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
  }
}

// The double is stored as its raw bytes; memcpy is used because cells sit at unaligned positions
// in a block.
void PutDouble(std::string& out, double v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

double GetDouble(const char*& p) {
  double v = 0;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

// Decodes the cell at p into aCell and returns the position after it.
const char* DecodeCell(const char* p, TDbCell& aCell) {
  const auto tag = static_cast<unsigned char>(*p++);
  const auto type = static_cast<TDbCell::TType>(tag & kTypeBits);
  const unsigned small = tag >> kInlineShift;
  aCell = TDbCell{};
  aCell.Type = type;
  switch (type) {
    case TDbCell::TType::Null:
      break;
    case TDbCell::TType::Int:
      if (small > 0) {
        aCell.Int = static_cast<std::int64_t>(small - 1);
      } else {
        const std::uint64_t z = GetVarUInt(p);
        // This undoes the zigzag: z = 3 gives (3 >> 1) ^ -(3 & 1) = 1 ^ -1 = -2.
        aCell.Int = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
      }
      break;
    case TDbCell::TType::Float:
    case TDbCell::TType::DateTime:
      aCell.Float = GetDouble(p);
      break;
    case TDbCell::TType::Text: {
      // The length counts bytes, not characters.
      const std::size_t length = small > 0 ? small - 1 : static_cast<std::size_t>(GetVarUInt(p));
      // The view points into the block without copying, so it is valid only while the result holds
      // its blocks.
      aCell.Text = std::string_view(p, length);
      p += length;
      break;
    }
  }
  return p;
}

}  // namespace

TDbVariant TDbCell::ToVariant() const {
  switch (Type) {
    case TType::Int: return Int;
    case TType::Float: return Float;
    case TType::Text: return std::string(Text);
    case TType::DateTime: return TDbDateTime{Float};
    case TType::Null: break;
  }
  return {};
}

TDbResult::TDbResult() = default;
TDbResult::~TDbResult() = default;

// Members start out default-initialised, so the move assignment has a valid target to overwrite.
TDbResult::TDbResult(TDbResult&& other) noexcept { *this = std::move(other); }

TDbResult& TDbResult::operator=(TDbResult&& other) noexcept {
  if (this == &other) return *this;
  // std::exchange leaves the source empty and still usable.
  Fields = std::exchange(other.Fields, {});
  FBlocks = std::exchange(other.FBlocks, {});
  FUsed = std::exchange(other.FUsed, 0);
  FIndex = std::exchange(other.FIndex, {});
  FRowCount = std::exchange(other.FRowCount, 0);
  FPending = std::exchange(other.FPending, {});
  FPendingCells = std::exchange(other.FPendingCells, 0);
  return *this;
}

void TDbResult::AddNull() {
  FPending += Tag(TDbCell::TType::Null);
  ++FPendingCells;
}

void TDbResult::AddInt(std::int64_t aValue) {
  // Negative values are never inlined; -1 goes through the zigzag to 1, which takes one byte after
  // the tag.
  if (aValue >= 0 && static_cast<std::uint64_t>(aValue) <= kInlineMax) {
    FPending += Tag(TDbCell::TType::Int, static_cast<std::uint64_t>(aValue) + 1);
  } else {
    FPending += Tag(TDbCell::TType::Int);
    // Zigzag, so that small negative numbers stay short too.
    PutVarUInt(FPending, (static_cast<std::uint64_t>(aValue) << 1) ^ static_cast<std::uint64_t>(aValue >> 63));
  }
  ++FPendingCells;
}

void TDbResult::AddFloat(double aValue) {
  FPending += Tag(TDbCell::TType::Float);
  PutDouble(FPending, aValue);
  ++FPendingCells;
}

void TDbResult::AddText(std::string_view aValue) {
  if (aValue.size() <= kInlineMax) {
    FPending += Tag(TDbCell::TType::Text, aValue.size() + 1);
  } else {
    FPending += Tag(TDbCell::TType::Text);
    PutVarUInt(FPending, aValue.size());
  }
  FPending.append(aValue);
  ++FPendingCells;
}

void TDbResult::AddDateTime(TDateTime aValue) {
  FPending += Tag(TDbCell::TType::DateTime);
  PutDouble(FPending, aValue);
  ++FPendingCells;
}

void TDbResult::AddValue(const TDbVariant& aValue) {
  struct Visitor {
    TDbResult& r;
    void operator()(std::monostate) const { r.AddNull(); }
    void operator()(std::int64_t v) const { r.AddInt(v); }
    void operator()(double v) const { r.AddFloat(v); }
    void operator()(const std::string& v) const { r.AddText(v); }
    void operator()(const TDbDateTime& v) const { r.AddDateTime(v.Value); }
  };
  std::visit(Visitor{*this}, aValue);
}

void TDbResult::EndRow() {
  // The pending row is discarded before the throw, so the next row starts clean and the rows
  // already ended remain.
  if (FPendingCells != Fields.size()) {
    const std::size_t cells = FPendingCells;
    FPending.clear();
    FPendingCells = 0;
    throw std::logic_error("a row of " + std::to_string(cells) + " cells in a result of " +
                           std::to_string(Fields.size()) + " fields");
  }
  // Bytes reach a block only after the count check, so a rejected row never takes storage.
  char* row = Reserve(FPending.size());
  std::memcpy(row, FPending.data(), FPending.size());
  AddRowStart(row);
  FPending.clear();
  FPendingCells = 0;
}

char* TDbResult::Reserve(std::size_t aBytes) {
  // When a block lacks room, its unused tail is left behind, and FUsed then counts from the start
  // of the new block.
  if (FBlocks.empty() || FBlocks.back().Size - FUsed < aBytes) {
    const std::size_t next = FBlocks.empty() ? kFirstBlock : std::min(FBlocks.back().Size * 2, kLargestBlock);
    TBlock block;
    // std::max ensures a row larger than the planned block size still fits.
    block.Size = std::max(next, aBytes);
    // The bytes are left uninitialised; every byte is written by EndRow's memcpy before anything
    // reads it.
    block.Data = std::make_unique_for_overwrite<char[]>(block.Size);
    FBlocks.push_back(std::move(block));
    FUsed = 0;
  }
  char* at = FBlocks.back().Data.get() + FUsed;
  FUsed += aBytes;
  return at;
}

void TDbResult::AddRowStart(const char* aRow) {
  // Every 1024th row opens a fresh chunk: row 1024 is the first slot of the second chunk.
  if (FRowCount % kIndexChunk == 0) FIndex.push_back(std::make_unique_for_overwrite<const char*[]>(kIndexChunk));
  FIndex.back()[FRowCount % kIndexChunk] = aRow;
  ++FRowCount;
}

const char* TDbResult::RowStart(std::size_t aRow) const {
  // For example, row 2500 is in chunk 2 at slot 452.
  return FIndex[aRow / kIndexChunk][aRow % kIndexChunk];
}

void TDbResult::ReadRow(std::size_t aRow, std::vector<TDbCell>& aCells) const {
  // Each cell is reset and filled by DecodeCell, so earlier contents of aCells do not matter.
  aCells.resize(Fields.size());
  const char* p = RowStart(aRow);
  for (TDbCell& cell : aCells) p = DecodeCell(p, cell);
}

TDbVariant TDbResult::Value(std::size_t aRow, std::size_t aField) const {
  if (aRow >= FRowCount || aField >= Fields.size())
    throw std::out_of_range("no cell at row " + std::to_string(aRow) + ", field " + std::to_string(aField));
  const char* p = RowStart(aRow);
  TDbCell cell;
  // The earlier cells must be decoded to skip them, so the cost grows with the field index.
  for (std::size_t f = 0; f <= aField; ++f) p = DecodeCell(p, cell);
  return cell.ToVariant();
}

std::string_view TDbResult::RowBytes(std::size_t aRow) const {
  const char* start = RowStart(aRow);
  const char* p = start;
  TDbCell cell;
  // The end of a row is known only after decoding every one of its cells.
  for (std::size_t f = 0; f < Fields.size(); ++f) p = DecodeCell(p, cell);
  return {start, static_cast<std::size_t>(p - start)};
}

void TDbResult::KeepRows(const std::vector<bool>& aKeep) {
  std::vector<const char*> kept;
  for (std::size_t row = 0; row < FRowCount; ++row)
    if (row < aKeep.size() && aKeep[row]) kept.push_back(RowStart(row));
  FIndex.clear();
  FRowCount = 0;
  // Kept pointers still point into the untouched blocks, so re-indexing them is enough.
  for (const char* row : kept) AddRowStart(row);
}

std::size_t TDbResult::HeapBytes() const {
  // The index is counted in whole chunks, including any unused slots in the last one.
  std::size_t bytes = FBlocks.capacity() * sizeof(TBlock) + FIndex.capacity() * sizeof(FIndex[0]) +
                      FIndex.size() * kIndexChunk * sizeof(const char*) + Fields.capacity() * sizeof(TDbField);
  for (const TBlock& block : FBlocks) bytes += block.Size;
  for (const TDbField& field : Fields) bytes += StringHeap(field.Name);
  return bytes + StringHeap(FPending);
}

}  // namespace tessaly
