// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_OBJECT_POOL_H
#define ZEQ_FRM_OBJECT_POOL_H

#include <cstddef>
#include <mutex>
#include <vector>

/// Storage for the frame's objects of one size, laid out in the order they
/// are made. A refresh walks a selection in the order its components were
/// made; from the general heap they lie among their names and the nodes of
/// the tables that know them, here they lie side by side, so that the walk
/// reads memory in sequence and the processor's prefetcher keeps ahead of
/// it. The lowest free cell is handed out first, so that a set made after
/// another went lies in order again. A chunk that empties goes back to the
/// heap, but for one kept for the next objects. Safe to use from any thread.
///
/// Under AddressSanitizer each cell is a heap block of its own, so that the
/// checker still sees a use after free and a leaked object.
class ZEQFrmObjectPool {
public:
  /// Chunks are this size and aligned on it, so a cell finds its chunk.
  static constexpr std::size_t ChunkBytes = 64 * 1024;
  static constexpr std::size_t CellAlignment = 64;

  /// Cells of `cellBytes`, rounded up to a multiple of CellAlignment; a
  /// chunk must hold several, so `cellBytes` is at most ChunkBytes / 8.
  explicit ZEQFrmObjectPool(std::size_t cellBytes);
  ~ZEQFrmObjectPool();
  ZEQFrmObjectPool(const ZEQFrmObjectPool&) = delete;
  ZEQFrmObjectPool& operator=(const ZEQFrmObjectPool&) = delete;

  /// False where each cell is a heap block of its own (AddressSanitizer).
  static bool KeepsOrder();
  std::size_t CellBytes() const { return cellBytes_; }
  /// A cell aligned on CellAlignment; null when no memory could be had.
  void* Allocate() noexcept;
  /// Gives back a cell that Allocate handed out; null is ignored.
  void Free(void* cell) noexcept;

private:
  struct Chunk;
  Chunk* NewChunk() noexcept;
  void* Take(Chunk& chunk) noexcept;

  const std::size_t cellBytes_;
  const std::size_t cells_;     // per chunk, the header's cells included
  const std::size_t headCells_; // the cells the chunk's header takes
  std::mutex mutex_;
  std::vector<Chunk*> chunks_; // by address
  std::size_t firstFree_ = 0;  // no chunk before this one has a free cell
  Chunk* spare_ = nullptr;     // an empty chunk kept for the next objects
};

#endif
