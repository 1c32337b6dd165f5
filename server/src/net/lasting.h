#pragma once
// Memory for what a realtime connection keeps while it waits (its session, its pending
// read). Thousands of connections wait at once; allocated among the short-lived buffers
// of their HTTP upgrade, each would pin a page that is otherwise free. Here they sit
// packed in blocks of a few fixed sizes, carved from large chunks and reused, while the
// upgrade's memory goes back to the system.

#include <cstddef>
#include <new>

namespace zelvo::net::lasting {

/// A block of at least `size` bytes; any thread.
void* allocate(std::size_t size);
/// Gives back a block from `allocate(size)`; any thread.
void deallocate(void* block, std::size_t size) noexcept;

/// An allocator over these blocks, for `std::allocate_shared` and Asio's handlers.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT: converting, as allocators must
    T* allocate(std::size_t n) { return static_cast<T*>(lasting::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { lasting::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace zelvo::net::lasting
