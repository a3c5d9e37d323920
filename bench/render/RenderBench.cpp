/*
 * Times the knob artwork work a first editor waits on: rendering knob bodies directly and on a
 * one-thread pool, tracing and painting the gain raster, reading and writing their files, a cache
 * hit, and cold and warm start-ups. Each case that touches disk works in its own scratch folder
 * under the temp directory, emptied when the case begins and deleted when it ends. The gain raster
 * is traced once and shared by the painting and file cases, so only traceGainRaster pays for
 * tracing. The start-up cases stop the clock at the end of startUp, so the cache's teardown is
 * left out of the time.
 */
#include "render/BodyCache.h"
#include "render/BodyShader.h"
#include "render/GainArtwork.h"

#include <benchmark/benchmark.h>

namespace
{
using kl24::GainArtwork;
using kl24::knob::BodyCache;
using kl24::knob::Style;

// Body edge in pixels for the file, hit and start-up cases; the renderBody cases register their
// own sizes.
constexpr int coldStartSize = 180;

// Deletes whatever an earlier run left under kl24-bench-<name> and recreates the folder, so each
// case starts with no cached files.
juce::File scratchFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String ("kl24-bench-") + name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Traced on first call and kept for the process, so cases that paint, write or read the raster
// time only that work.
const ferrow::knob::Raster& gainRaster()
{
    static const ferrow::knob::Raster raster (GainArtwork::rasterSize, GainArtwork::options());
    return raster;
}

void renderBody (benchmark::State& state)
{
    // The first argument is cast straight to Style, so each registered value (1 and 2 below) must
    // be one of its enumerators.
    const auto style = static_cast<Style> (state.range (0));
    const auto size = static_cast<int> (state.range (1));
    for (auto _ : state)
        benchmark::DoNotOptimize (kl24::knob::detail::renderBody (style, size, 0.3f));
}
BENCHMARK (renderBody)->ArgNames ({ "style", "size" })->Args ({ 1, 180 })->Args ({ 1, 360 })->Args ({ 2, 180 })->Args ({ 2, 360 })->Unit (benchmark::kMillisecond);

// The same render as a background job makes it: one thread, checking for a stop between rows.
void renderBodyInBackground (benchmark::State& state)
{
    const auto style = static_cast<Style> (state.range (0));
    const auto size = static_cast<int> (state.range (1));
    // The single worker is created once, outside the loop, so each iteration times queueing, the
    // render and the wake-up, not thread start-up.
    juce::ThreadPool pool (juce::ThreadPoolOptions {}.withNumberOfThreads (1));
    for (auto _ : state)
    {
        juce::WaitableEvent done;
        // The job captures locals by reference; the wait below keeps them in scope until it
        // signals.
        pool.addJob ([&] {
            benchmark::DoNotOptimize (kl24::knob::detail::renderBody (style, size, 0.3f));
            done.signal();
        });
        // A timeout of -1 waits with no limit; the case uses real time because the work runs on
        // the pool's thread, not the one being measured.
        done.wait (-1);
    }
}
BENCHMARK (renderBodyInBackground)->ArgNames ({ "style", "size" })->Args ({ 1, 180 })->Args ({ 2, 180 })->Unit (benchmark::kMillisecond)->UseRealTime();

void traceGainRaster (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (ferrow::knob::Raster (GainArtwork::rasterSize, GainArtwork::options()));
}
BENCHMARK (traceGainRaster)->Unit (benchmark::kMillisecond);

void paintGainFrame (benchmark::State& state)
{
    const auto& raster = gainRaster();
    for (auto _ : state)
        benchmark::DoNotOptimize (ferrow::knob::FrameBank::paint (raster, 1.0));
}
BENCHMARK (paintGainFrame)->Unit (benchmark::kMillisecond);

void readBodyFile (benchmark::State& state)
{
    const auto folder = scratchFolder ("body");
    const auto file = folder.getChildFile ("180-0.body");
    // The file is written once before the loop, so each iteration times only the read and decode.
    BodyCache::writeBody (file, kl24::knob::detail::renderBody (Style::fluted, coldStartSize, 0.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize (BodyCache::readBody (file, coldStartSize));
    folder.deleteRecursively();
}
BENCHMARK (readBodyFile)->Unit (benchmark::kMillisecond);

void readRasterFile (benchmark::State& state)
{
    const auto folder = scratchFolder ("raster");
    const auto file = folder.getChildFile ("gain.raster");
    // Written once from the shared raster before the loop, so only the read is timed.
    GainArtwork::write (file, gainRaster().samples());
    for (auto _ : state)
        benchmark::DoNotOptimize (GainArtwork::read (file));
    folder.deleteRecursively();
}
BENCHMARK (readRasterFile)->Unit (benchmark::kMillisecond);

void writeRasterFile (benchmark::State& state)
{
    const auto folder = scratchFolder ("raster-write");
    const auto file = folder.getChildFile ("gain.raster");
    for (auto _ : state)
        GainArtwork::write (file, gainRaster().samples());
    folder.deleteRecursively();
}
BENCHMARK (writeRasterFile)->Unit (benchmark::kMillisecond);

void getOnAHit (benchmark::State& state)
{
    const auto folder = scratchFolder ("hit");
    BodyCache cache (folder, kl24::knob::detail::renderBody);
    // A blank image inserted under the key that get asks for below, so the loop times a lookup and
    // never a render.
    cache.insert ({ Style::fluted, coldStartSize, 17 }, juce::Image (juce::Image::ARGB, coldStartSize, coldStartSize, true));
    for (auto _ : state)
        benchmark::DoNotOptimize (cache.get (Style::fluted, coldStartSize, 17));
    folder.deleteRecursively();
}
BENCHMARK (getOnAHit)->Unit (benchmark::kMicrosecond);

// What the first editor of a process waits for: the first slim body, the first fluted body and
// the gain raster, from an empty cache folder (cold) or from the files a cold start left (warm).
void startUp (benchmark::State& state, const juce::File& root)
{
    BodyCache cache (root, kl24::knob::detail::renderBody);
    benchmark::DoNotOptimize (cache.get (Style::slim, coldStartSize, 0));
    benchmark::DoNotOptimize (cache.get (Style::fluted, coldStartSize, 0));
    benchmark::DoNotOptimize (GainArtwork::loadOrBuildRaster (root));
    // The clock stays stopped while the locals go out of scope; the caller resumes it before the
    // iteration ends.
    state.PauseTiming(); // the cache's destruction and background work are not part of the start
}

void coldStart (benchmark::State& state)
{
    const auto root = scratchFolder ("cold");
    for (auto _ : state)
    {
        // Emptying the folder untimed means every iteration renders both bodies and builds the
        // raster from nothing.
        state.PauseTiming();
        root.deleteRecursively();
        state.ResumeTiming();
        startUp (state, root);
        // startUp returns with the clock paused; resuming here leaves it running at the end of the
        // iteration, as the loop expects.
        state.ResumeTiming();
    }
    root.deleteRecursively();
}
// Three iterations only, since each cold start renders two bodies and traces the raster.
BENCHMARK (coldStart)->Unit (benchmark::kMillisecond)->Iterations (3);

void warmStart (benchmark::State& state)
{
    const auto root = scratchFolder ("warm");
    {
        BodyCache cache (root, kl24::knob::detail::renderBody);
        cache.get (Style::fluted, coldStartSize, 0); // stores the body file in the background
        GainArtwork::loadOrBuildRaster (root);
        // Retries every 10 ms until get, with 1 as its third argument, returns an image
        // coldStartSize wide; the closing brace then destroys the cache, leaving its files for the
        // timed starts.
        while (cache.get (Style::fluted, coldStartSize, 1).getWidth() != coldStartSize)
            juce::Thread::sleep (10);
    }
    for (auto _ : state)
    {
        startUp (state, root);
        state.ResumeTiming();
    }
    root.deleteRecursively();
}
BENCHMARK (warmStart)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
