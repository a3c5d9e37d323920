/*
 * Saves the current C locale name and the C++ global locale, then installs the named locale as the
 * C++ global. The destructor puts both back. If the name is unknown, active stays false and
 * nothing is changed.
 */
#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace kl24::stress
{
// Switches the process's C and C++ locales, as a host application may have done.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name) : previousCpp (std::locale())
    {
        // The name is copied, because the string setlocale returns can be overwritten by later
        // calls.
        if (const char* current = std::setlocale (LC_ALL, nullptr))
            previousC = current;
        try
        {
            std::locale::global (std::locale (name));
            active = true;
        }
        catch (const std::runtime_error&)
        {
        }
    }

    ~ScopedLocale()
    {
        std::locale::global (previousCpp);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

    bool active = false;

private:
    std::locale previousCpp;
    std::string previousC = "C";
};
} // namespace kl24::stress
