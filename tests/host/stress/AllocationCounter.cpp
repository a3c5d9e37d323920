// Replaces the C allocator entry points and the global operator new/delete for the whole process.
// They forward to glibc's own allocator and, on a thread inside a CountingScope, count the call and
// remember who made it. The executable exports exactly these symbols (see ExportedHooks.list), so
// the dynamic linker binds the plug-in's calls to them.
#include "AllocationCounter.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sstream>

// glibc's internal entry points. Forwarding to them reaches the real allocator without calling
// back into the hooks below.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);

    // Bounds of this executable's code, from the linker.
    extern const char __executable_start[];
    // Together with __executable_start this bounds the executable's code, which tells calls made
    // by the test host apart from the plug-in's.
    extern const char etext[];
}

namespace
{
// Indexes counters. kindHost collects calls whose caller lies in the executable's code, and
// kindCount sizes the array.
enum Kind
{
    kindMalloc,
    kindCalloc,
    kindRealloc,
    kindFree,
    kindAligned,
    kindNew,
    kindDelete,
    kindNullRelease,
    kindHost,
    kindCount
};

// Constant-initialised and in the executable, so reading it never allocates.
thread_local bool counting = false;

// Relaxed atomics, since only the totals matter and they are read after the counted block has
// returned.
std::array<std::atomic<std::uint64_t>, kindCount> counters {};
// After 16 recorded callers, further calls are still counted but their addresses are not kept.
constexpr std::size_t maxSites = 16;
std::array<std::atomic<void*>, maxSites> sites {};
// Keeps rising past maxSites; readers clamp it.
std::atomic<std::size_t> siteCount { 0 };

// Returns at once unless this thread is inside a CountingScope. A caller inside the executable
// counts as a host call with no site; any other call counts under its kind and stores the caller's
// address while slots remain.
inline void note (Kind kind, void* caller) noexcept
{
    if (! counting)
        return;
    const auto* code = static_cast<const char*> (caller);
    if (code >= __executable_start && code < etext)
        kind = kindHost;
    counters[kind].fetch_add (1, std::memory_order_relaxed);
    if (kind == kindHost)
        return;
    // Each call reserves its own slot, so concurrent calls never write the same entry.
    const auto index = siteCount.fetch_add (1, std::memory_order_relaxed);
    if (index < maxSites)
        sites[index].store (caller, std::memory_order_relaxed);
}

// A zero size becomes 1 so a successful call always returns a distinct block.
void* alignedBlock (std::size_t alignment, std::size_t size) noexcept
{
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}

// Throws bad_alloc on failure, as a throwing operator new must; a zero size becomes 1.
void* newBlock (std::size_t size, void* caller)
{
    note (kindNew, caller);
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAligned (std::size_t size, std::align_val_t alignment, void* caller)
{
    note (kindNew, caller);
    if (auto* p = alignedBlock (static_cast<std::size_t> (alignment), size))
        return p;
    throw std::bad_alloc();
}

// Deleting a null pointer is counted separately from a real release.
void deleteBlock (void* p, void* caller) noexcept
{
    note (p == nullptr ? kindNullRelease : kindDelete, caller);
    __libc_free (p);
}
} // namespace

// Expanded inside each hook, this is the address of the code that called malloc or new. newBlock
// and its siblings receive it as an argument because evaluated there it would point into the
// operator itself.
#define KL24_CALLER __builtin_return_address (0)

extern "C"
{
    void* malloc (std::size_t size)
    {
        note (kindMalloc, KL24_CALLER);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        note (kindCalloc, KL24_CALLER);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        note (kindRealloc, KL24_CALLER);
        return __libc_realloc (p, size);
    }

    // Releasing a null pointer does nothing, but it is still a call into the allocator, which an
    // audio-thread checker that traces calls reports.
    void free (void* p)
    {
        // Counted before forwarding, so a null free is seen even though glibc does nothing with
        // it.
        note (p == nullptr ? kindNullRelease : kindFree, KL24_CALLER);
        __libc_free (p);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // Checked before counting, so a rejected request makes no allocator call and counts
        // nothing. Any power of two at least sizeof (void*) is accepted; 24 fails because 24 & 23
        // is 16.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        note (kindAligned, KL24_CALLER);
        void* p = alignedBlock (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note (kindAligned, KL24_CALLER);
        return alignedBlock (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        note (kindAligned, KL24_CALLER);
        return alignedBlock (alignment, size);
    }
}

void* operator new (std::size_t size) { return newBlock (size, KL24_CALLER); }
void* operator new[] (std::size_t size) { return newBlock (size, KL24_CALLER); }
// The nothrow forms count here and return null on failure rather than going through newBlock,
// which throws.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note (kindNew, KL24_CALLER);
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note (kindNew, KL24_CALLER);
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return newAligned (size, alignment, KL24_CALLER); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return newAligned (size, alignment, KL24_CALLER); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note (kindNew, KL24_CALLER);
    return alignedBlock (static_cast<std::size_t> (alignment), size);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note (kindNew, KL24_CALLER);
    return alignedBlock (static_cast<std::size_t> (alignment), size);
}

// Every delete form goes to deleteBlock, ignoring size and alignment, since __libc_free needs only
// the pointer.
void operator delete (void* p) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete (void* p, std::size_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete (void* p, const std::nothrow_t&) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock (p, KL24_CALLER); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock (p, KL24_CALLER); }

namespace kl24::stress
{
std::string AllocationCounts::describe() const
{
    std::ostringstream out;
    out << "malloc " << mallocs << ", calloc " << callocs << ", realloc " << reallocs << ", free " << frees
        << ", aligned " << alignedAllocs << ", new " << news << ", delete " << deletes << ", free or delete of null "
        << nullReleases << " (and " << hostCalls
        << " by the hosting side)";
    return out.str();
}

// Saves the thread's previous flag so nested scopes restore it correctly on exit.
CountingScope::CountingScope() noexcept : previous (counting) { counting = true; }
CountingScope::~CountingScope() { counting = previous; }

// Zeroes counters and sites for every thread at once.
void resetAllocationCounts() noexcept
{
    for (auto& c : counters)
        c.store (0, std::memory_order_relaxed);
    for (auto& s : sites)
        s.store (nullptr, std::memory_order_relaxed);
    siteCount.store (0, std::memory_order_relaxed);
}

// Fields follow the order of AllocationCounts, which this brace initialisation depends on.
AllocationCounts allocationCounts() noexcept
{
    const auto get = [] (Kind k) { return counters[k].load (std::memory_order_relaxed); };
    return { get (kindMalloc), get (kindCalloc),  get (kindRealloc), get (kindFree),
             get (kindAligned), get (kindNew), get (kindDelete), get (kindNullRelease), get (kindHost) };
}

// Resolves each recorded caller with dladdr into file, symbol and offset. The offset is from the
// symbol, or from the file's base when no symbol is found; an address dladdr cannot place is
// printed raw.
std::string allocationSites()
{
    std::ostringstream result;
    const auto count = std::min (siteCount.load(), maxSites);
    for (std::size_t i = 0; i < count; ++i)
    {
        void* address = sites[i].load();
        Dl_info info {};
        auto& line = result;
        line << "\n    ";
        if (dladdr (address, &info) != 0)
        {
            line << (info.dli_fname != nullptr ? info.dli_fname : "?") << " : "
                 << (info.dli_sname != nullptr ? info.dli_sname : "?") << " + "
                 << (static_cast<const char*> (address) - static_cast<const char*> (info.dli_saddr != nullptr ? info.dli_saddr : info.dli_fbase));
        }
        else
        {
            line << address;
        }
    }
    return result.str();
}

// Looks up malloc and free through dlsym the way a loaded library's calls are bound, and calls
// each once inside a scope. Returns true only when each call was counted once.
bool allocationHooksActive()
{
    // The symbol the dynamic linker hands to a library asking for malloc must be ours.
    resetAllocationCounts();
    auto* lookedUp = reinterpret_cast<void* (*) (std::size_t)> (dlsym (RTLD_DEFAULT, "malloc"));
    void* p = nullptr;
    {
        CountingScope scope;
        p = lookedUp (16);
    }
    // Released outside the scope, straight through glibc.
    __libc_free (p);
    const auto afterMalloc = allocationCounts();
    resetAllocationCounts();

    // And free (nullptr), which does nothing, must be seen too.
    auto* lookedUpFree = reinterpret_cast<void (*) (void*)> (dlsym (RTLD_DEFAULT, "free"));
    {
        CountingScope scope;
        lookedUpFree (nullptr);
    }
    const auto afterFree = allocationCounts();
    resetAllocationCounts();
    // The lookups are called from this executable's code, so note may file them as host calls;
    // either kind is accepted.
    return afterMalloc.mallocs + afterMalloc.hostCalls == 1 && afterFree.nullReleases + afterFree.hostCalls == 1;
}
} // namespace kl24::stress
