#pragma once

#include "RenderOptions.h"

namespace kl24::render
{
/** Renders every input into the output folder, several at once, one line per file; a file that
    fails is reported and the others are still rendered. Returns the exit status: 0 when all rendered. */
int renderBatch (const RenderOptions& options);
} // namespace kl24::render
