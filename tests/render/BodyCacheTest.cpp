#include "TestFolders.h"

#include "render/BodyCache.h"
#include "render/BodyShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using kl24::knob::BodyCache;
using kl24::knob::Style;

// A body renderer that records its calls; background calls can be held at a gate.
class Recorder
{
public:
    struct Call
    {
        Style style;
        int size;
        bool onTestThread;
    };

    enum class Output
    {
        blank,   // a cleared image of the requested size
        none,    // an invalid image, as from an abandoned render
        shaded   // the real body
    };

    explicit Recorder (Output o) : output (o) {}

    BodyCache::RenderFunction function()
    {
        return [this] (Style style, int size, float phase) { return render (style, size, phase); };
    }

    void closeGate()
    {
        const std::scoped_lock hold (lock);
        gateClosed = true;
    }

    void openGate()
    {
        {
            const std::scoped_lock hold (lock);
            gateClosed = false;
        }
        changed.notify_all();
    }

    /** Waits until a background render is held at the gate. */
    bool waitForHeldRender()
    {
        std::unique_lock hold (lock);
        return changed.wait_for (hold, std::chrono::seconds (30), [this] { return held > 0; });
    }

    std::vector<Call> calls() const
    {
        const std::scoped_lock hold (lock);
        return log;
    }

    int countOfSize (int size) const
    {
        int n = 0;
        for (const auto& c : calls())
            n += c.size == size ? 1 : 0;
        return n;
    }

private:
    juce::Image render (Style style, int size, float phase)
    {
        const bool onTestThread = std::this_thread::get_id() == testThread;
        {
            std::unique_lock hold (lock);
            log.push_back ({ style, size, onTestThread });
            if (! onTestThread && gateClosed)
            {
                ++held;
                changed.notify_all();
                changed.wait (hold, [this] { return ! gateClosed; });
                --held;
            }
        }
        switch (output)
        {
            case Output::blank: return juce::Image (juce::Image::ARGB, size, size, true);
            case Output::none: return {};
            case Output::shaded: return kl24::knob::detail::renderBody (style, size, phase);
        }
        return {};
    }

    const Output output;
    const std::thread::id testThread = std::this_thread::get_id();
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Call> log;
    bool gateClosed = false;
    int held = 0;
};

// Polls a condition that a background job makes true; false if it never does.
template <typename Condition>
bool eventually (Condition condition)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (condition())
            return true;
        juce::Thread::sleep (10);
    }
    return false;
}

juce::Image blank (int size)
{
    return juce::Image (juce::Image::ARGB, size, size, false);
}

class BodyCacheTest : public ::testing::Test
{
protected:
    kl24::test::TemporaryFolder root;
};

TEST_F (BodyCacheTest, FirstRequestRendersAtOnceAndANewSizeShowsTheNearestUntilItArrives)
{
    Recorder recorder (Recorder::Output::shaded);
    BodyCache cache (root.get(), recorder.function());

    const auto first = cache.get (Style::slim, 24, 0);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 24);
    ASSERT_FALSE (recorder.calls().empty());
    EXPECT_TRUE (recorder.calls().front().onTestThread);

    const auto generation = cache.generation.load();
    const auto interim = cache.get (Style::slim, 40, 0);
    EXPECT_EQ (interim, first);

    ASSERT_TRUE (eventually ([&] { return cache.generation.load() != generation; }));
    EXPECT_EQ (cache.get (Style::slim, 40, 0).getWidth(), 40);
    for (const auto& call : recorder.calls())
        EXPECT_TRUE (call.size != 40 || ! call.onTestThread);
}

TEST_F (BodyCacheTest, FallsBackToTheNearestSizeOfTheSameStyle)
{
    Recorder recorder (Recorder::Output::none);
    BodyCache cache (root.get(), recorder.function());
    const auto small = blank (24), large = blank (64), otherStyle = blank (50);
    cache.insert ({ Style::slim, 24, 0 }, small);
    cache.insert ({ Style::slim, 64, 0 }, large);
    cache.insert ({ Style::fluted, 50, 0 }, otherStyle);

    EXPECT_EQ (cache.get (Style::slim, 50, 0), large);
    EXPECT_EQ (cache.get (Style::slim, 30, 0), small);
    EXPECT_EQ (cache.get (Style::slim, 44, 0), small); // a tie goes to the first in key order
}

TEST_F (BodyCacheTest, FallsBackToTheNearestPhaseOfTheSameSize)
{
    Recorder recorder (Recorder::Output::none);
    BodyCache cache (root.get(), recorder.function());
    const auto ten = blank (32), forty = blank (32), otherSize = blank (33);
    cache.insert ({ Style::fluted, 32, 10 }, ten);
    cache.insert ({ Style::fluted, 32, 40 }, forty);
    cache.insert ({ Style::fluted, 33, 12 }, otherSize);

    EXPECT_EQ (cache.get (Style::fluted, 32, 13), ten);
    EXPECT_EQ (cache.get (Style::fluted, 32, 37), forty);
    EXPECT_EQ (cache.get (Style::fluted, 32, 85), ten);  // phases wrap around the flute period
    EXPECT_EQ (cache.get (Style::fluted, 32, 25), ten);  // a tie goes to the lower phase
}

TEST_F (BodyCacheTest, SupersededSizesAreNeverRendered)
{
    Recorder recorder (Recorder::Output::blank);
    auto cache = std::make_unique<BodyCache> (root.get(), recorder.function());
    recorder.closeGate(); // background renders wait; the first request renders on this thread

    ASSERT_TRUE (cache->get (Style::fluted, 24, 0).isValid());
    ASSERT_TRUE (recorder.waitForHeldRender()); // the next phase of size 24 is being made

    EXPECT_EQ (cache->get (Style::fluted, 40, 0).getWidth(), 24);
    EXPECT_EQ (cache->get (Style::fluted, 48, 0).getWidth(), 24);
    recorder.openGate();

    ASSERT_TRUE (eventually ([&] { return recorder.countOfSize (48) == BodyCache::phaseCount; }));
    cache.reset();

    EXPECT_EQ (recorder.countOfSize (40), 0);
    EXPECT_EQ (recorder.countOfSize (24), 2); // the first request and the render caught at the gate
    EXPECT_EQ (recorder.countOfSize (48), BodyCache::phaseCount);
}

TEST_F (BodyCacheTest, BudgetDropsLeastRecentlyUsedSizesButNeverCurrentOnes)
{
    Recorder recorder (Recorder::Output::none);
    BodyCache cache (root.get(), recorder.function());
    const auto bytes = [] (int size) { return static_cast<std::int64_t> (size) * size * 4; };
    std::int64_t expected = 0;

    for (int phase = 0; phase < 10; ++phase)
    {
        cache.insert ({ Style::fluted, 1024, phase }, blank (1024));
        cache.insert ({ Style::fluted, 1000, phase }, blank (1000));
        expected += bytes (1024) + bytes (1000);
    }
    cache.insert ({ Style::slim, 1024, 0 }, blank (1024));
    expected += bytes (1024);
    ASSERT_LE (expected, BodyCache::byteCap);
    ASSERT_EQ (cache.bytesHeld(), expected);

    // Use order, oldest first: fluted 1000, fluted 1024, slim 1024; then the current sizes
    // become slim 900 (nothing held yet) and fluted 1100.
    cache.get (Style::fluted, 1000, 0);
    cache.get (Style::fluted, 1024, 0);
    cache.get (Style::slim, 1024, 0);
    cache.get (Style::slim, 900, 0);
    cache.get (Style::fluted, 1100, 0);

    const std::vector<BodyCache::SizeKey> evictionOrder { { Style::fluted, 1000 }, { Style::fluted, 1024 }, { Style::slim, 1024 } };
    const std::vector<std::int64_t> evictedBytes { 10 * bytes (1000), 10 * bytes (1024), bytes (1024) };
    std::size_t dropped = 0;
    int afterLastDrop = 0;

    for (int phase = 0; phase < BodyCache::phaseCount && afterLastDrop < 3; ++phase)
    {
        cache.insert ({ Style::fluted, 1100, phase }, blank (1100));
        expected += bytes (1100);
        while (dropped < evictionOrder.size() && expected > BodyCache::byteCap)
            expected -= evictedBytes[dropped++];

        ASSERT_EQ (cache.bytesHeld(), expected) << "after phase " << phase;
        for (std::size_t k = 0; k < evictionOrder.size(); ++k)
            EXPECT_EQ (cache.hasSize (evictionOrder[k]), k >= dropped) << "after phase " << phase;
        afterLastDrop += dropped == evictionOrder.size() ? 1 : 0;
    }

    // Everything left is current: over budget, and nothing more is dropped.
    EXPECT_EQ (dropped, evictionOrder.size());
    EXPECT_GT (cache.bytesHeld(), BodyCache::byteCap);
    EXPECT_TRUE (cache.hasSize ({ Style::fluted, 1100 }));
}

TEST_F (BodyCacheTest, DestructionStopsARunningRender)
{
    std::atomic<int> outcome { -1 };
    juce::WaitableEvent started;
    auto render = [&] (Style style, int size, float phase) {
        if (size < 2048)
            return kl24::knob::detail::renderBody (style, size, phase);
        started.signal();
        auto image = kl24::knob::detail::renderBody (style, size, phase);
        outcome = image.isValid() ? 1 : 0;
        return image;
    };

    auto cache = std::make_unique<BodyCache> (root.get(), render);
    ASSERT_TRUE (cache->get (Style::slim, 16, 0).isValid());
    cache->get (Style::slim, 2048, 0);
    ASSERT_TRUE (started.wait (30000));

    cache.reset();
    EXPECT_EQ (outcome.load(), 0);
}
// A blank-body renderer that logs the phases it is asked for, taking a while for each body
// made off the test thread.
class PhaseLog
{
public:
    explicit PhaseLog (int milliseconds = 0) : delay (milliseconds) {}

    BodyCache::RenderFunction function()
    {
        return [this] (Style, int size, float angle) {
            if (std::this_thread::get_id() != testThread)
                juce::Thread::sleep (delay);
            const std::scoped_lock hold (lock);
            log.push_back ({ size, juce::roundToInt (angle * BodyCache::phaseCount / BodyCache::flutePeriod) });
            return juce::Image (juce::Image::ARGB, size, size, true);
        };
    }

    /** (size, phase) of every render so far, in order. */
    std::vector<std::pair<int, int>> calls() const
    {
        const std::scoped_lock hold (lock);
        return log;
    }

    int countOfSize (int size) const
    {
        int n = 0;
        for (const auto& c : calls())
            n += c.first == size ? 1 : 0;
        return n;
    }

private:
    const int delay;
    const std::thread::id testThread = std::this_thread::get_id();
    mutable std::mutex lock;
    std::vector<std::pair<int, int>> log;
};

// The phases of size 24 made so far, in order.
std::vector<int> phasesMade (const PhaseLog& log)
{
    std::vector<int> made;
    for (const auto& [size, phase] : log.calls())
        if (size == 24)
            made.push_back (phase);
    return made;
}

// The worker's default pacing, played out for a fresh cache at 100 %: 90 fluted bodies of 60 ms
// each (what one takes on this machine's class of core), each followed by its rest. The opening
// keeps the worker light while the editor opens; afterwards the cache is complete well within 30 s.
TEST (BodyCachePacing, AFreshCacheFillsLightlyAtFirstAndCompletesWithinHalfAMinute)
{
    constexpr double body = 0.06;
    double now = 0.0, busyInOpening = 0.0;
    for (int made = 0; made < 90; ++made)
    {
        busyInOpening += std::clamp (10.0 - now, 0.0, body);
        now += body;
        const double share = BodyCache::defaultBackgroundShare (now);
        ASSERT_GT (share, 0.0);
        ASSERT_LE (share, 1.0);
        now += body * (1.0 - share) / share;
    }
    EXPECT_LE (busyInOpening, 0.9);
    EXPECT_LT (now, 30.0);

    // The share never falls as the editor stays open.
    for (double t = 0.0; t < 120.0; t += 0.5)
        EXPECT_LE (BodyCache::defaultBackgroundShare (t), BodyCache::defaultBackgroundShare (t + 0.5));
}

TEST_F (BodyCacheTest, BodiesAPaintAskedForComeBeforeTheWarmUpOrderNewestFirst)
{
    // 20 ms per body at a share of 0.001: the warm-up rests about 20 s after each body.
    PhaseLog phases (20);
    BodyCache cache (root.get(), phases.function());
    cache.setBackgroundShare (0.001);

    ASSERT_TRUE (cache.get (Style::fluted, 24, 0).isValid());
    EXPECT_EQ (cache.get (Style::fluted, 24, 50).getWidth(), 24); // stand-ins while they are made
    EXPECT_EQ (cache.get (Style::fluted, 24, 70).getWidth(), 24);
    ASSERT_TRUE (eventually ([&] { return phasesMade (phases).size() >= 4; }));

    // Phase 0 on this thread, perhaps phase 1 of the warm-up already under way, then 70 and 50.
    const auto made = phasesMade (phases);
    EXPECT_EQ (made[0], 0);
    const auto at70 = std::find (made.begin(), made.end(), 70) - made.begin();
    ASSERT_LE (at70, 2);
    ASSERT_LT (at70 + 1, static_cast<std::ptrdiff_t> (made.size()));
    EXPECT_EQ (made[static_cast<std::size_t> (at70 + 1)], 50);
}

TEST_F (BodyCacheTest, TheWarmUpRestsBetweenBodiesAndARequestEndsTheRest)
{
    // 50 ms per body at a share of 0.001 is a rest of about 50 s after each warm-up body.
    PhaseLog phases (50);
    auto cache = std::make_unique<BodyCache> (root.get(), phases.function());
    cache->setBackgroundShare (0.001);

    ASSERT_TRUE (cache->get (Style::fluted, 24, 0).isValid());
    ASSERT_TRUE (eventually ([&] { return phases.countOfSize (24) >= 2; })); // phase 1, then the rest
    EXPECT_EQ (cache->get (Style::fluted, 24, 40).getWidth(), 24);
    ASSERT_TRUE (eventually ([&] { return cache->hasSize ({ Style::fluted, 24 }) && phases.countOfSize (24) >= 3; }));

    const auto made = phasesMade (phases);
    ASSERT_GE (made.size(), 3u);
    EXPECT_EQ (made[0], 0);
    EXPECT_EQ (made[1], 1);
    EXPECT_EQ (made[2], 40);
    // At most one more warm-up body (phase 89) follows before the next rest.
    EXPECT_LE (made.size(), 4u);

    cache.reset(); // ends the rest at once
}

TEST_F (BodyCacheTest, APartialSetOnDiskIsCompletedAndOnlyTheMissingPhasesAreRendered)
{
    {
        PhaseLog first;
        BodyCache cache (root.get(), first.function());
        for (int phase = 0; phase < BodyCache::phaseCount; phase += 2)
            BodyCache::writeBody (cache.diskFile (24, phase), juce::Image (juce::Image::ARGB, 24, 24, true));
    }

    PhaseLog phases;
    BodyCache cache (root.get(), phases.function());
    cache.setBackgroundShare (1.0);
    ASSERT_TRUE (cache.get (Style::fluted, 24, 0).isValid());
    ASSERT_TRUE (eventually ([&] {
        for (int phase = 0; phase < BodyCache::phaseCount; ++phase)
            if (! cache.diskFile (24, phase).existsAsFile())
                return false;
        return true;
    }));
    ASSERT_TRUE (eventually ([&] { return phases.countOfSize (24) >= BodyCache::phaseCount / 2; }));
    juce::Thread::sleep (50);

    for (const auto& [size, phase] : phases.calls())
    {
        if (size == 24)
        {
            EXPECT_EQ (phase % 2, 1) << "phase " << phase << " was on disk";
        }
    }
    EXPECT_EQ (phases.countOfSize (24), BodyCache::phaseCount / 2);
}
// With every editor closed the background thread draws nothing: the body under way is finished, the
// rest of the warm-up and the bodies a paint asked for wait, and the next editor resumes them.
TEST_F (BodyCacheTest, NothingIsDrawnWhileNoEditorIsOpenAndTheNextEditorResumes)
{
    PhaseLog phases (20);
    BodyCache cache (root.get(), phases.function());
    cache.setBackgroundShare (1.0);

    auto editor = std::make_unique<BodyCache::Viewer> (cache);
    ASSERT_TRUE (cache.get (Style::fluted, 24, 0).isValid());
    EXPECT_EQ (cache.get (Style::fluted, 24, 45).getWidth(), 24); // a stand-in; phase 45 is asked for
    ASSERT_TRUE (eventually ([&] { return phases.countOfSize (24) >= 4; }));

    editor.reset();
    ASSERT_TRUE (eventually ([&] { return ! cache.working(); }));
    const int madeWhenClosed = phases.countOfSize (24);
    juce::Thread::sleep (300); // 15 bodies' time
    EXPECT_EQ (phases.countOfSize (24), madeWhenClosed);
    EXPECT_LT (madeWhenClosed, BodyCache::phaseCount);
    EXPECT_FALSE (cache.idle()) << "the work left is kept for the next editor";

    // Another instance's editor opens: the work goes on, to the last phase.
    const BodyCache::Viewer next (cache);
    ASSERT_TRUE (eventually ([&] { return cache.idle(); }));
    EXPECT_EQ (phases.countOfSize (24), BodyCache::phaseCount);
}
} // namespace
