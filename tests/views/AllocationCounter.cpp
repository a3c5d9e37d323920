// Counts the heap calls a thread makes inside an AllocationScope. JUCE is linked into the program
// statically, so its own heap calls (juce::HeapBlock uses malloc) are counted too. Normally the C
// allocator entry points and the global operator new are replaced here and forward to glibc; under
// AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator, and its allocation hook
// counts instead (replacing malloc there would hide every allocation from the sanitizer).
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GCC defines these macros for its sanitizers; Clang reports them through __has_feature
    // instead.
    #define KL24_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define KL24_SANITIZER_ALLOCATOR 1
    #endif
#endif
#ifndef KL24_SANITIZER_ALLOCATOR
    // A default of 0 keeps the #if below well formed when no sanitizer is detected.
    #define KL24_SANITIZER_ALLOCATOR 0
#endif

namespace
{
// Per thread, so allocations made by other threads never enter a test's count.
thread_local bool counting = false;
// Only ever grows; scopes measure differences from it rather than resetting it.
thread_local std::size_t allocations = 0;

inline void note() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

// Snapshotting the running total lets count report only what came after construction.
AllocationScope::AllocationScope() noexcept : start (allocations) { counting = true; }
AllocationScope::~AllocationScope() { counting = false; }
std::size_t AllocationScope::count() const noexcept { return allocations - start; }

#if KL24_SANITIZER_ALLOCATOR
// The sanitizer calls the first hook on each allocation it serves, in place of the malloc
// replacements in the other branch.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onAllocation (const volatile void*, std::size_t) { note(); }

// Runs during static initialisation, so the hook is in place before any test creates a scope.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (&onAllocation, nullptr);
} // namespace
#else
extern "C"
{
    // Internal glibc entry points: the replacements below forward to them instead of calling
    // malloc, which would re-enter themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
// A zero size is raised to 1 so operator new still returns a distinct non-null block; failure
// throws, as the throwing forms must.
void* newBlock (std::size_t size)
{
    note();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        note();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    // Frees are not counted; the counter measures allocations only.
    void free (void* p) { __libc_free (p); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // An alignment below pointer size, e.g. 4 on a 64-bit build, or one that is not a power of
        // two, e.g. 24, is rejected before counting; *result is left untouched on any failure.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        note();
        void* p = __libc_memalign (alignment, size == 0 ? 1 : size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }
}

void* operator new (std::size_t size) { return newBlock (size); }
void* operator new[] (std::size_t size) { return newBlock (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return newAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return newAligned (size, a); }
// Every form, sized or aligned, releases through __libc_free, matching the glibc calls that every
// new form allocates with.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif
