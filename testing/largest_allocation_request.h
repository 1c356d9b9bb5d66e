#pragma once

// Include in one source file of a test program only: it defines the program's allocation
// functions.
#include <atomic>
#include <cstddef>

// The largest allocation asked for since the last reset, whatever asked for it (Qt, libpng,
// libjpeg): every allocation of the program passes here on its way to the C library's. Not in a
// sanitizer build, whose allocator is its own.
#if !defined(__SANITIZE_ADDRESS__)
namespace orvanta::testing {
inline std::atomic<std::size_t> g_largestRequest{0};
inline void noteRequest(std::size_t bytes)
{
    std::size_t seen = g_largestRequest.load(std::memory_order_relaxed);
    while (bytes > seen && !g_largestRequest.compare_exchange_weak(seen, bytes)) {
    }
}
} // namespace orvanta::testing
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* pointer, std::size_t bytes);
void* __libc_memalign(std::size_t alignment, std::size_t bytes);
void* malloc(std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(bytes);
    return __libc_malloc(bytes);
}
void* calloc(std::size_t count, std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(count * bytes);
    return __libc_calloc(count, bytes);
}
void* realloc(void* pointer, std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(bytes);
    return __libc_realloc(pointer, bytes);
}
void* memalign(std::size_t alignment, std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(bytes);
    return __libc_memalign(alignment, bytes);
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(bytes);
    return __libc_memalign(alignment, bytes);
}
int posix_memalign(void** pointer, std::size_t alignment, std::size_t bytes) noexcept
{
    orvanta::testing::noteRequest(bytes);
    *pointer = __libc_memalign(alignment, bytes);
    return *pointer != nullptr ? 0 : 12;
}
}
namespace orvanta::testing {
inline constexpr bool kCountsRequests = true;
}
#else
namespace orvanta::testing {
inline std::atomic<std::size_t> g_largestRequest{0};
inline constexpr bool kCountsRequests = false;
} // namespace orvanta::testing
#endif
