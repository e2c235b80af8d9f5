#include "base/zeroed_buffer.h"

#include "base/platform.h"
#include "base/split_among_cores.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#ifdef GLASS_MAPS_PAGES
#include <sys/mman.h>
#endif

namespace glass {

static constexpr std::size_t Page = 4096;
// Without pages to map, every block comes from the heap.
static constexpr std::size_t HugePage = MapsPages ? std::size_t{2} << 20 : ~std::size_t{0};

// The first write to a fresh page faults, and the system zeroes the page then; in a virtual
// machine whose host takes back freed memory that costs as much as a millisecond a megabyte.
// Writing one zero to each page at once on every core, before the single-core passes that fill
// the grid come to it, spreads that cost over the cores.
static void faultInOnEveryCore(char *data, std::size_t bytes)
{
    const std::size_t pages = (bytes + Page - 1) / Page;
    // Work is counted in cache lines, what the zeroing goes through.
    splitAmongCores(int(std::min<std::size_t>(pages, 1 << 30)), bytes / 64,
                    [&](int first, int last) {
                        for (auto page = std::size_t(first); page < std::size_t(last); ++page)
                            reinterpret_cast<volatile char *>(data)[page * Page] = 0;
                    });
}

void *ZeroedBuffer::allocate(std::size_t bytes)
{
    if (bytes < HugePage) {
        void *data = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (data == nullptr)
            throw std::bad_alloc();
        return data;
    }
#ifdef GLASS_MAPS_PAGES
    // Huge pages cover only whole aligned 2 MiB spans, so the block starts on one: a few
    // megabytes then fault in a few times instead of a thousand.
    void *mapped =
        mmap(nullptr, bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    // The system maps whole pages, so the block's own span ends on a page boundary.
    const std::size_t span = (bytes + Page - 1) / Page * Page;
    munmap(reinterpret_cast<void *>(aligned + span), start + HugePage - aligned);
    auto *data = reinterpret_cast<void *>(aligned);
    madvise(data, bytes, MADV_HUGEPAGE);
    faultInOnEveryCore(static_cast<char *>(data), bytes);
    return data;
#else
    return nullptr; // below HugePage, which is every size
#endif
}

void ZeroedBuffer::release(void *data, std::size_t bytes)
{
    if (data == nullptr)
        return;
#ifdef GLASS_MAPS_PAGES
    if (bytes >= HugePage) {
        munmap(data, bytes);
        return;
    }
#endif
    std::free(data);
}

ZeroedBuffer::ZeroedBuffer(std::size_t bytes) : m_data(allocate(bytes)), m_bytes(bytes) {}

ZeroedBuffer::~ZeroedBuffer()
{
    release();
}

ZeroedBuffer::ZeroedBuffer(ZeroedBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_bytes(other.m_bytes)
{}

ZeroedBuffer &ZeroedBuffer::operator=(ZeroedBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_bytes = other.m_bytes;
    }
    return *this;
}

void ZeroedBuffer::release()
{
    release(std::exchange(m_data, nullptr), m_bytes);
}

} // namespace glass
