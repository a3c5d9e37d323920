#pragma once

namespace tolvane::dynamics
{
/** Reads a plain decimal number ("-1,5", "+3.", "−6") independently of the C locale.
    Returns false and leaves value untouched for anything else. */
bool parseDecimal (const char* text, double& value);
} // namespace tolvane::dynamics
