// Large blocks (a fetched page, its pane text, the looks of its characters, a report) come from
// mappings of their own that ask for transparent huge pages. On the machines we run on, the first
// touch of a fresh 4 KiB page costs microseconds, about 2.4 ms for each megabyte, more than the
// scans themselves; a 2 MiB page is one fault instead of 512. Smaller blocks stay with malloc.
//
// This file replaces the global operator new and delete of the programs that link it. Builds with
// a sanitizer keep the sanitizer's own, which check every allocation.
#include "runtime/huge_page_new.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <new>

namespace kestrum::runtime {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Where a block starts inside its mapping: room for nothing but alignment, so the low bits of a
// big block's address are always the same and most small blocks are told apart without a lock.
constexpr size_t kBlockOffset = 64;

struct Mapping {
  void* block = nullptr;
  size_t length = 0;
};

// The live big blocks, and freed mappings kept for reuse. A dissection makes and drops tables and
// buffers of megabytes stage after stage, and a window dissects page after page: a kept mapping
// is already backed, so its next user pays no page faults and no clearing. When none of them can
// serve a request they are all let go before a new mapping is made, so the program never holds
// more memory than it would without them whenever it grows.
// Programs hold a handful of big blocks at a time; a block beyond the table's room comes from
// malloc instead, so the table never decides anything on a guess.
class BigBlockTable {
 public:
  bool add(void* block, size_t length) {
    std::lock_guard lock(mutex_);
    if (!addLive(block, length)) return false;
    while (kept_count_ > 0) unmapKept(kept_count_ - 1);
    return true;
  }
  void setKeeping(bool keep) {
    std::lock_guard lock(mutex_);
    keep_ = keep;
    if (!keep)
      while (kept_count_ > 0) unmapKept(kept_count_ - 1);
  }
  // The smallest kept mapping of at least `length` bytes, made live again; null when none is.
  void* reuse(size_t length) {
    std::lock_guard lock(mutex_);
    size_t best = kept_count_;
    for (size_t i = 0; i < kept_count_; ++i) {
      const size_t have = kept_[i].length;
      if (have >= length && (best == kept_count_ || have < kept_[best].length)) best = i;
    }
    if (best == kept_count_) return nullptr;
    const Mapping m = kept_[best];
    if (!addLive(m.block, m.length)) return nullptr;
    kept_[best] = kept_[--kept_count_];
    return m.block;
  }
  // Forgets `block` as a live big block and keeps its mapping, or hands back the mapping's length
  // for the caller to unmap. 0 when `block` is not a live big block.
  size_t take(void* block, bool& kept) {
    std::lock_guard lock(mutex_);
    kept = false;
    for (Mapping& m : mappings_) {
      if (m.block != block) continue;
      const size_t length = m.length;
      m = {};
      if (keep_ && kept_count_ < kKeptMappings) {
        kept_[kept_count_++] = {block, length};
        kept = true;
      }
      return length;
    }
    return 0;
  }

 private:
  static constexpr size_t kKeptMappings = 32;

  bool addLive(void* block, size_t length) {
    for (Mapping& m : mappings_) {
      if (m.block) continue;
      m = {block, length};
      return true;
    }
    return false;
  }
  void unmapKept(size_t i) {
    ::munmap(static_cast<char*>(kept_[i].block) - kBlockOffset, kept_[i].length);
    kept_[i] = kept_[--kept_count_];
  }

  std::mutex mutex_;
  Mapping mappings_[1024];
  Mapping kept_[kKeptMappings];
  size_t kept_count_ = 0;
  bool keep_ = true;
};

BigBlockTable& Table() {
  static BigBlockTable* table = new (std::malloc(sizeof(BigBlockTable))) BigBlockTable;
  return *table;
}

bool MayBeBig(const void* p) {
  return (reinterpret_cast<uintptr_t>(p) & (kHugePage - 1)) == kBlockOffset;
}

void* MapBig(size_t size) {
  if (size > (SIZE_MAX >> 1)) return nullptr;
  const size_t length = (size + kBlockOffset + kHugePage - 1) & ~(kHugePage - 1);
  if (void* block = Table().reuse(length)) return block;
  // One huge page more than needed, so that an aligned stretch can be cut out of it.
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* base = reinterpret_cast<void*>(aligned);
  ::madvise(base, length, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
  void* block = static_cast<char*>(base) + kBlockOffset;
  if (!Table().add(block, length)) {
    ::munmap(base, length);
    return nullptr;
  }
  return block;
}

// Small blocks come from malloc's heap, which grows at the program break. The heap is made to
// grow in large steps, and its first step, which holds the small blocks of a whole dissection
// (the links of a page are hundreds of thousands of them), is backed by huge pages too.
constexpr size_t kHeapStep = size_t{256} << 20;

}  // namespace

void PrepareHeap() {
  ::mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapStep * 2));
  // Setting those fixes malloc's own mapping size at 128 KiB: blocks between that and a big block
  // would each get a fresh mapping, faulted in page by page and unmapped when freed.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBigBlock));
  // The scans of a large page run in two threads. A second arena would be grown by small
  // mappings and system calls of its own, and hold its own free memory: all share this heap.
  ::mallopt(M_ARENA_MAX, 1);
  // Blocks below malloc's own mapping size, until the heap has taken its next (large) step.
  const uintptr_t before = reinterpret_cast<uintptr_t>(::sbrk(0));
  void* taken[16] = {};
  uintptr_t after = before;
  for (void*& block : taken) {
    block = std::malloc(size_t{100} << 10);
    after = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (after != before) break;
  }
  for (void* block : taken) std::free(block);
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (before == uintptr_t(-1) || after <= start) return;
  ::madvise(reinterpret_cast<void*>(start), (after - start) & ~(kHugePage - 1), MADV_HUGEPAGE);
}

void KeepFreedBlocks(bool keep) {
  Table().setKeeping(keep);
}

void* AllocateBlock(size_t size) {
  if (size >= kBigBlock)
    if (void* block = MapBig(size)) return block;
  return std::malloc(size == 0 ? 1 : size);
}

void FreeBlock(void* block) {
  if (!block) return;
  if (MayBeBig(block)) {
    bool kept = false;
    if (const size_t length = Table().take(block, kept)) {
      if (!kept) ::munmap(static_cast<char*>(block) - kBlockOffset, length);
      return;
    }
  }
  std::free(block);
}

}  // namespace kestrum::runtime

#ifndef KESTRUM_SANITIZED_ALLOCATOR

namespace {

// Before main, before the first small block: the heap's first step is taken here.
[[maybe_unused]] const bool kHeapPrepared = (kestrum::runtime::PrepareHeap(), true);

void* NewOrThrow(size_t size) {
  for (;;) {
    if (void* block = kestrum::runtime::AllocateBlock(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AlignedNewOrThrow(size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment);
  // Big blocks start 64 bytes into a huge page; stricter alignments go to the C library.
  if (align <= kestrum::runtime::kBlockAlignment) return NewOrThrow(size);
  for (;;) {
    void* block = nullptr;
    if (::posix_memalign(&block, align, size == 0 ? 1 : size) == 0) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return NewOrThrow(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return NewOrThrow(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AlignedNewOrThrow(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AlignedNewOrThrow(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete[](void* block) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete(void* block, size_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete[](void* block, size_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete(void* block, std::align_val_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { kestrum::runtime::FreeBlock(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  kestrum::runtime::FreeBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  kestrum::runtime::FreeBlock(block);
}

#endif
