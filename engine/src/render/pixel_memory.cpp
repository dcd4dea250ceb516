#include "engine/pixel_memory.h"

#include <cstdlib>
#include <new>

// Under AddressSanitizer every block comes from the ordinary allocator, whose blocks the sanitizer
// guards, so that a read or write past a picture's end is still caught in the test build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOONPETAL_CHECKED_ALLOCATIONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MOONPETAL_CHECKED_ALLOCATIONS 1
#endif

#if (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__) && !defined(MOONPETAL_CHECKED_ALLOCATIONS)
#include <sys/mman.h>
#include <unistd.h>
#define MOONPETAL_MAPPED_PIXELS 1
#endif

namespace engine::pixel_memory {

namespace {

#ifdef MOONPETAL_MAPPED_PIXELS
size_t pageSize()
{
    static const size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}
#endif

}  // namespace

bool mapsLargeBlocks()
{
#ifdef MOONPETAL_MAPPED_PIXELS
    return true;
#else
    return false;
#endif
}

void* allocate(size_t bytes, bool& mapped)
{
    mapped = false;
#ifdef MOONPETAL_MAPPED_PIXELS
    if (bytes >= kMappedBytes) {
        // Anonymous mappings are zero until written, and written pages are the only ones held.
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        mapped = true;
        return block;
    }
#endif
    void* block = std::calloc(bytes, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void release(void* block, size_t bytes, bool mapped)
{
#ifdef MOONPETAL_MAPPED_PIXELS
    if (mapped) {
        munmap(block, bytes);
        return;
    }
#endif
    (void)bytes, (void)mapped;
    std::free(block);
}

void zero(void* block, size_t bytes, bool mapped)
{
    if (!block || bytes == 0) return;
#if defined(MOONPETAL_MAPPED_PIXELS) && defined(__linux__)
    // On Linux a private anonymous page given back with MADV_DONTNEED reads as zero afterwards.
    if (mapped) {
        const size_t whole = bytes / pageSize() * pageSize();
        if (whole > 0 && madvise(block, whole, MADV_DONTNEED) == 0) {
            std::memset(static_cast<char*>(block) + whole, 0, bytes - whole);
            return;
        }
    }
#endif
    (void)mapped;
    std::memset(block, 0, bytes);
}

}  // namespace engine::pixel_memory
