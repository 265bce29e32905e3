// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmObjectPool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above; Clang answers through __has_feature instead.
#define ZEQ_POOL_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_POOL_BYPASSED 1
#endif
#endif

namespace {
#ifdef ZEQ_POOL_BYPASSED
constexpr bool Bypassed = true;
#else
constexpr bool Bypassed = false;
#endif
// The smallest cell gives the most cells: 65536 / 64 = 1024, hence a bitmap of 16 words whatever
// the pool's cell size.
constexpr std::size_t MaxCells = ZEQFrmObjectPool::ChunkBytes / ZEQFrmObjectPool::CellAlignment;
constexpr std::size_t WordBits = 64;
constexpr std::size_t Words = MaxCells / WordBits;
} // namespace

/// The head of a chunk, in its first cells: which cells are taken.
struct ZEQFrmObjectPool::Chunk {
  std::uint64_t taken[Words];
  std::size_t live; // cells taken by objects
};

// A request of 100 bytes becomes a cell of 128, which makes 512 cells per chunk. On a 64-bit
// target the head has 136 bytes and takes two of them, leaving 510 for objects.
ZEQFrmObjectPool::ZEQFrmObjectPool(std::size_t cellBytes)
    : cellBytes_((std::max<std::size_t>(cellBytes, 1) + CellAlignment - 1) / CellAlignment *
                 CellAlignment),
      cells_(ChunkBytes / cellBytes_), headCells_((sizeof(Chunk) + cellBytes_ - 1) / cellBytes_) {
  assert(cellBytes_ <= ChunkBytes / 8);
}

bool ZEQFrmObjectPool::KeepsOrder() {
  return !Bypassed;
}

ZEQFrmObjectPool::~ZEQFrmObjectPool() {
  for (Chunk* chunk : chunks_)
    std::free(chunk);
}

ZEQFrmObjectPool::Chunk* ZEQFrmObjectPool::NewChunk() noexcept {
  void* memory = std::aligned_alloc(ChunkBytes, ChunkBytes);
  if (!memory)
    return nullptr;
  auto* chunk = new (memory) Chunk{};
  // Cells under the head and bits past the last cell are marked for good, so that Take cannot hand
  // them out: with 512 cells, two of them for the head, these are bits 0, 1 and 512 to 1023. They
  // are not counted in live.
  for (std::size_t cell = 0; cell < MaxCells; ++cell)
    if (cell < headCells_ || cell >= cells_)
      chunk->taken[cell / WordBits] |= std::uint64_t(1) << (cell % WordBits);
  try {
    // Allocate and Free search this vector by address with lower_bound, so it must stay sorted.
    chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), chunk), chunk);
  } catch (const std::bad_alloc&) {
    std::free(memory);
    return nullptr;
  }
  return chunk;
}

void* ZEQFrmObjectPool::Take(Chunk& chunk) noexcept {
  for (std::size_t word = 0; word < Words; ++word) {
    const std::uint64_t free = ~chunk.taken[word];
    if (!free)
      continue;
    // The lowest clear bit of taken is the lowest free cell: low bits 1011 give bit 2, which in
    // the first word is offset 256 for cells of 128 bytes. A full word was skipped above, as the
    // builtin is undefined for 0.
    const auto bit = static_cast<std::size_t>(__builtin_ctzll(free));
    chunk.taken[word] |= std::uint64_t(1) << bit;
    ++chunk.live;
    // The spare is no longer empty, so the next chunk to empty can take its place.
    if (&chunk == spare_)
      spare_ = nullptr;
    return reinterpret_cast<char*>(&chunk) + (word * WordBits + bit) * cellBytes_;
  }
  return nullptr;
}

void* ZEQFrmObjectPool::Allocate() noexcept {
  if (Bypassed)
    return std::aligned_alloc(CellAlignment, cellBytes_);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t usable = cells_ - headCells_;
  // Only full chunks are passed over, so a later call can start from here. A live count below
  // usable guarantees that Take finds a cell.
  for (; firstFree_ < chunks_.size(); ++firstFree_)
    if (chunks_[firstFree_]->live < usable)
      return Take(*chunks_[firstFree_]);
  Chunk* chunk = NewChunk();
  if (!chunk)
    return nullptr;
  // A new chunk may lie below chunks that are full.
  firstFree_ = static_cast<std::size_t>(std::lower_bound(chunks_.begin(), chunks_.end(), chunk) -
                                        chunks_.begin());
  return Take(*chunk);
}

void ZEQFrmObjectPool::Free(void* cell) noexcept {
  if (!cell)
    return;
  if (Bypassed) {
    std::free(cell);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const auto address = reinterpret_cast<std::uintptr_t>(cell);
  // Chunks are aligned on their size, so clearing the low 16 bits of a cell's address gives its
  // chunk: 0x7a0300 lies in chunk 0x7a0000, where 0x300 / 128 makes it cell 6.
  auto* chunk = reinterpret_cast<Chunk*>(address & ~(std::uintptr_t(ChunkBytes) - 1));
  const std::size_t index = (address - reinterpret_cast<std::uintptr_t>(chunk)) / cellBytes_;
  chunk->taken[index / WordBits] &= ~(std::uint64_t(1) << (index % WordBits));
  const auto at = static_cast<std::size_t>(std::lower_bound(chunks_.begin(), chunks_.end(), chunk) -
                                           chunks_.begin());
  // The chunk stays if it still holds objects or can become the spare. Lowering firstFree_ to it
  // makes the next Allocate look here before any higher chunk.
  if (--chunk->live > 0 || !spare_) {
    if (chunk->live == 0)
      spare_ = chunk;
    firstFree_ = std::min(firstFree_, at);
    return;
  }
  // A second empty chunk goes back to the heap.
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at));
  std::free(chunk);
  // Erasing moved the later chunks down by one, so the index follows.
  if (firstFree_ > at)
    --firstFree_;
}
