#pragma once

#include "render/tracer/Tracer.h"

#include <vector>

namespace ferrow::knob
{
/** The knob at rest, traced at twice the output resolution in each direction: (2N)² samples,
    row-major, row 0 at the top of the image. */
class Raster
{
public:
    /** The smallest output size traced; smaller requests are raised to it. */
    static constexpr int minimumSize = 16;

    /** Traces a raster of the given output size on the calling thread. */
    Raster (int size, const Options& options);

    /** Assembles a raster from stored samples; a vector of the wrong length is cut or padded with misses. */
    Raster (int size, const Options& options, std::vector<Sample> samples);

    /** The output size N in pixels. */
    int size() const noexcept { return outputSize; }

    /** The options the raster was traced with. */
    const Options& options() const noexcept { return traceOptions; }

    /** The (2N)² samples. */
    const std::vector<Sample>& samples() const noexcept { return grid; }

    /** The resolved colour of output pixel (x, y) with the knob turned by the angle. */
    Rgba pixel (int x, int y, double angle) const;

private:
    int outputSize;
    Options traceOptions;
    std::vector<Sample> grid;
};

/** Traces one sample of a raster of the given sample-grid width: row i, column j. */
Sample traceSample (int row, int column, int gridWidth, const Options& options);
} // namespace ferrow::knob
