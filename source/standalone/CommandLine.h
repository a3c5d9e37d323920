#pragma once

#include <iosfwd>
#include <optional>

namespace kl24::standalone
{
/** The text of `kl24-studio-compressor --help`; its manual page is made from it. */
const char* helpText();

/** Answers --help and --version on `out`, and refuses any other argument on `err` with the usage
    (status 2); returns the exit status when the application should stop there, or nothing when it
    should start. */
std::optional<int> answerCommandLine (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace kl24::standalone
