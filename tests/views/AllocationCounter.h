#pragma once

#include <cstddef>

/** Counts the heap calls (malloc family and operator new) the calling thread makes while it lives. */
class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope();
    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    /** Allocations seen so far in this scope. */
    std::size_t count() const noexcept;

private:
    std::size_t start;
};
