// Memory for pixels and for what the renderer derives from them: blocks of plain values, zeroed
// when made.
//
// Large blocks (`kMappedBytes` and more) are mapped from the system each on their own where it has
// mappings (not in the browser). Pages of such a block that were never written hold no memory, so
// a canvas nothing has drawn into costs nothing yet, and only the parts painted cost memory later;
// filling a block with zeros gives its pages back; and a block freed goes back to the system at
// once: in the ordinary allocator's heap, large blocks freed at different times leave gaps that the
// process keeps (through a run of every screen, the heap came to hold as much free memory as
// pictures in use). Smaller blocks come from the ordinary allocator, and so does every block in a
// build with AddressSanitizer, which then guards their ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace engine {

namespace pixel_memory {
constexpr size_t kMappedBytes = size_t(256) << 10;
// Whether this build maps large blocks on their own.
bool mapsLargeBlocks();
// `bytes` zeroed bytes, aligned for any value, and whether they are mapped. Throws std::bad_alloc.
void* allocate(size_t bytes, bool& mapped);
void release(void* block, size_t bytes, bool mapped);
// Zeroes `bytes` bytes of a block from its start; the whole pages of a mapped block go back.
void zero(void* block, size_t bytes, bool mapped);
}  // namespace pixel_memory

template <class T>
class PixelArray {
    static_assert(std::is_trivially_copyable_v<T>, "pixel memory holds plain values");

public:
    PixelArray() = default;
    // `count` values, all bytes zero.
    explicit PixelArray(size_t count)
    {
        if (count == 0) return;
        m_data = static_cast<T*>(pixel_memory::allocate(count * sizeof(T), m_mapped));
        m_size = count;
    }
    PixelArray(PixelArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)), m_mapped(other.m_mapped)
    {
    }
    PixelArray& operator=(PixelArray&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_mapped = other.m_mapped;
        }
        return *this;
    }
    ~PixelArray() { reset(); }
    PixelArray(const PixelArray&) = delete;
    PixelArray& operator=(const PixelArray&) = delete;

    // An explicit copy: large blocks are never cheap to copy.
    PixelArray clone() const
    {
        PixelArray copy(m_size);
        if (m_size) std::memcpy(copy.m_data, m_data, m_size * sizeof(T));
        return copy;
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    // Every byte zero again (pages of a mapped block go back until they are written).
    void zero() { pixel_memory::zero(m_data, m_size * sizeof(T), m_mapped); }
    // Frees the block; the array is then empty.
    void reset()
    {
        if (m_data) pixel_memory::release(m_data, m_size * sizeof(T), m_mapped);
        m_data = nullptr;
        m_size = 0;
        m_mapped = false;
    }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
};

}  // namespace engine
