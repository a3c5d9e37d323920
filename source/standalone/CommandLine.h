#pragma once

#include <iosfwd>
#include <optional>

namespace kl24::standalone
{
/** The text of `kl24-studio-compressor --help`; its manual page is made from it. */
const char* helpText();

/** Answers --help and --version on the stream; returns the exit status when the application should
    stop there, or nothing when it should start. Other arguments are left to the application. */
std::optional<int> answerCommandLine (int argc, const char* const* argv, std::ostream& out);
} // namespace kl24::standalone
