#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

/// A fixed-size array of trivial records starting on a cache line, so that
/// records of 64 bytes (or a multiple) each sit in whole cache lines.
///
/// The alignment is made inside one ordinary allocation rather than by an
/// over-aligned operator new: the allocator's aligned path splits off and frees
/// leading fragments whose sizes depend on the address, and a per-thread cache
/// of the allocator then keeps collecting them from build to build.
/// That is what pays: bench/AlignedArrayBench's 400 builds of block arrays on
/// eight threads leave 20 MiB of heap behind, and 113 MiB through operator
/// new. The alignment itself buys little, about 1 % on the walk of a million
/// triangles (docs/choosing-an-accelerator.md).
template <class T> class AlignedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr size_t kAlignment = 64;

    AlignedArray() = default;
    explicit AlignedArray(size_t n) { resize(n); }

    /// Makes room for n value-initialised records; earlier contents are lost.
    void resize(size_t n) {
        resizeForOverwrite(n);
        if (n)
            ::new (static_cast<void*>(data_)) T[n]();
    }

    /// Makes room for n records without writing them, for arrays filled at
    /// once (in parallel) where a first pass of zeros would cost as much again.
    /// T is an implicit-lifetime type, so assigning to the records is enough.
    void resizeForOverwrite(size_t n) {
        size_ = n;
        storage_.reset(n ? new std::byte[n * sizeof(T) + kAlignment] : nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
        data_ =
            n ? reinterpret_cast<T*>((address + kAlignment - 1) & ~std::uintptr_t(kAlignment - 1))
              : nullptr;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    size_t memoryBytes() const { return size_ ? size_ * sizeof(T) + kAlignment : 0; }

private:
    std::unique_ptr<std::byte[]> storage_;
    T* data_ = nullptr;
    size_t size_ = 0;
};
