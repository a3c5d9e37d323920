/*
 * Traces a knob image at twice the output resolution and resolves it to output pixels. traceSample
 * shoots one straight-down ray per sample and shades it. The first constructor fills the whole
 * (2N)² grid through forEachRow; the second takes stored samples instead. pixel averages each 2×2
 * block with the knob turned by an angle, going through marked so that turning features are
 * redrawn without tracing again.
 */
#include "render/tracer/Raster.h"

#include "render/ParallelRows.h"

#include <algorithm>

namespace ferrow::knob
{
Sample traceSample (int row, int column, int gridWidth, const Options& options)
{
    const double extent = options.viewExtent;
    // Sample centres map onto [-extent, extent]: with gridWidth 32, column 0 gives u = (1/32 - 1)
    // × extent. Rows count downwards, so w falls as row grows.
    const double u = (2.0 * (column + 0.5) / gridWidth - 1.0) * extent;
    const double w = (1.0 - 2.0 * (row + 0.5) / gridWidth) * extent;

    Sample sample;
    // Every ray starts at z = 4 and looks along -z. A miss leaves the sample all zero, with alpha
    // 0.
    sample.hit = intersect ({ u, w, 4.0 }, { 0.0, 0.0, -1.0 }, options);
    if (sample.hit.t < missDistance)
    {
        sample.visibility = lightVisibility (sample.hit, options);
        const auto c = shade (sample.hit, { 0.0, 0.0, 1.0 }, options, sample.visibility);
        sample.r = c.r;
        sample.g = c.g;
        sample.b = c.b;
        sample.a = c.a;
    }
    return sample;
}

Raster::Raster (int size, const Options& options)
    : outputSize (std::max (size, minimumSize)), traceOptions (options)
{
    const int width = 2 * outputSize;
    // width is 2N, so N = 16 gives a 32 × 32 grid of 1024 samples.
    grid.resize (static_cast<std::size_t> (width) * static_cast<std::size_t> (width));

    // Samples are independent of each other: the rows are traced on all cores.
    kl24::knob::detail::forEachRow (width, [&] (int i) {
        for (int j = 0; j < width; ++j)
            grid[static_cast<std::size_t> (i * width + j)] = traceSample (i, j, width, traceOptions);
    });
}

Raster::Raster (int size, const Options& options, std::vector<Sample> samples)
    : outputSize (std::max (size, minimumSize)), traceOptions (options), grid (std::move (samples))
{
    const auto width = static_cast<std::size_t> (2 * outputSize);
    // resize cuts a long vector or pads a short one with default Samples, which have alpha 0 and
    // count as misses.
    grid.resize (width * width);
}

Rgba Raster::pixel (int x, int y, double angle) const
{
    if (x < 0 || y < 0 || x >= outputSize || y >= outputSize)
        return {};

    const int width = 2 * outputSize;
    Rgba sum;
    double weight = 0.0;

    for (const int row : { 2 * y, 2 * y + 1 })
    {
        for (const int column : { 2 * x, 2 * x + 1 })
        {
            const auto& sample = grid[static_cast<std::size_t> (row * width + column)];
            // Hits add colour weighted by alpha. Misses add only their contact weight, which
            // raises coverage while pulling the colour towards black.
            if (sample.a > 0.0)
            {
                const auto c = marked (sample, angle, traceOptions);
                sum.r += sample.a * c.r;
                sum.g += sample.a * c.g;
                sum.b += sample.a * c.b;
                weight += sample.a;
            }
            else
            {
                weight += sample.contact;
            }
        }
    }

    if (weight <= 0.0)
        return {};
    // Alpha is the mean weight. Two hits of alpha 1 and two misses with contact 0 give weight 2,
    // alpha 0.5 and the mean of the two hit colours.
    return { sum.r / weight, sum.g / weight, sum.b / weight, weight / 4.0 };
}
} // namespace ferrow::knob
