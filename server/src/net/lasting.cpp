#include "net/lasting.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace zelvo::net::lasting {

namespace {
constexpr std::size_t kGrain = 16;         // block sizes step by this much
constexpr std::size_t kLargest = 1024;     // bigger blocks come from the heap
constexpr std::size_t kChunk = 64 * 1024;  // blocks are carved from chunks this big
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    char* chunk = nullptr;  ///< the unused rest of the newest chunk
    std::size_t left = 0;
};

Pool& pool() {
    static auto* p = new Pool;  // never destroyed: blocks may be given back during exit
    return *p;
}

std::size_t class_of(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
}  // namespace

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    auto index = class_of(size);
    std::size_t rounded = (index + 1) * kGrain;
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    if (auto* block = p.free[index]) {
        p.free[index] = block->next;
        return block;
    }
    if (p.left < rounded) {
        // The tail of the old chunk is left unused: at most one block of the largest size.
        p.chunk = static_cast<char*>(::operator new(kChunk));
        p.left = kChunk;
    }
    void* block = p.chunk;
    p.chunk += rounded;
    p.left -= rounded;
    return block;
}

void deallocate(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator delete(block);
    auto index = class_of(size);
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    p.free[index] = new (block) FreeBlock{p.free[index]};
}

}  // namespace zelvo::net::lasting
