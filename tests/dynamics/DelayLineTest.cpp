/*
 * Checks DelayLine<32> against PlainDelay, a reference built on a plain queue, by feeding both the
 * same rising sequence 1, 2, 3, and so on, so every output names the sample it came from. Each
 * case first pushes single samples to move the write position. It then compares a block call
 * against per-sample reference pushes. Last, it pushes more single samples to show that the line's
 * state after the block matches the reference.
 */
#include "dynamics/DelayLine.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using tolvane::dynamics::DelayLine;

namespace
{
// A delay of 32 written plainly: a queue that starts with 32 zeros.
struct PlainDelay
{
    // Starting with 32 zeros makes push return the input from 32 calls earlier, and 0.0 for each
    // of the first 32 calls.
    std::deque<double> queue = std::deque<double> (32, 0.0);

    double push (double x)
    {
        queue.push_back (x);
        const double out = queue.front();
        queue.pop_front();
        return out;
    }
};

TEST (DelayLine, RunsOfAnyLengthFromAnyPositionMatchTheSamplesOneByOne)
{
    struct Case
    {
        int before; // samples pushed one by one first, which sets the write position
        int run;    // samples pushed as one run
    };
    // Run lengths sit on both sides of a multiple of 32 counted from the pushes already made: 5 +
    // 27 = 32 and 5 + 28 = 33, 45 + 19 = 64 and 45 + 20 = 65. Each pair therefore ends just at or
    // just past a boundary, and runs of 64 and 100 span more than the whole delay.
    const Case cases[] = { { 0, 0 },   { 0, 1 },   { 0, 31 },  { 0, 32 },  { 0, 33 },  { 0, 64 },
                           { 5, 1 },   { 5, 27 },  { 5, 28 },  { 5, 40 },  { 31, 1 },  { 31, 2 },
                           { 31, 64 }, { 45, 19 }, { 45, 20 }, { 45, 100 }, { 70, 3 }, { 70, 64 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "before " << c.before << ", run " << c.run);
        DelayLine<32> line;
        PlainDelay plain;
        double next = 1.0;
        for (int i = 0; i < c.before; ++i, next += 1.0)
            ASSERT_EQ (line.push (next), plain.push (next));

        // out starts at -1.0, a value the input sequence never takes, so a slot the run leaves
        // unwritten fails the comparison instead of passing as a legitimate zero.
        std::vector<double> in, out (static_cast<size_t> (c.run), -1.0);
        for (int i = 0; i < c.run; ++i, next += 1.0)
            in.push_back (next);
        line.pushRun (in.data(), out.data(), c.run);
        for (int i = 0; i < c.run; ++i)
            EXPECT_EQ (out[static_cast<size_t> (i)], plain.push (in[static_cast<size_t> (i)])) << "output " << i;

        // A second run of 64 (the usual run length) continues where the first left off.
        std::vector<double> again, againOut (64, -1.0);
        for (int i = 0; i < 64; ++i, next += 1.0)
            again.push_back (next);
        line.pushRun (again.data(), againOut.data(), 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (againOut[static_cast<size_t> (i)], plain.push (again[static_cast<size_t> (i)])) << "second run, output " << i;

        // What the runs left behind comes out over the next 40 samples.
        for (int i = 0; i < 40; ++i, next += 1.0)
            EXPECT_EQ (line.push (next), plain.push (next)) << "after the run, sample " << i;
    }
}

// Three lines are brought to the same state and each takes the same run by a different call. The
// 40 single pushes that follow outlast the 32-sample delay, so every sample the run left behind is
// read back and compared.
TEST (DelayLine, RunsThatKeepOnlyTheLastOutputOrNoneLeaveWhatTheFullRunLeaves)
{
    // Runs start at 1 here because out.back() needs a non-empty vector.
    for (const int before : { 0, 5, 31, 45 })
        for (const int run : { 1, 27, 31, 32, 33, 64, 100 })
        {
            SCOPED_TRACE (testing::Message() << "before " << before << ", run " << run);
            DelayLine<32> full, last, stored;
            double next = 1.0;
            for (int i = 0; i < before; ++i, next += 1.0)
            {
                full.push (next);
                last.push (next);
                stored.push (next);
            }
            std::vector<double> in, out (static_cast<size_t> (run));
            for (int i = 0; i < run; ++i, next += 1.0)
                in.push_back (next);
            full.pushRun (in.data(), out.data(), run);
            // pushRunLast must return the same value that the full run wrote as its final output.
            EXPECT_EQ (last.pushRunLast (in.data(), run), out.back());
            stored.storeRun (in.data(), run);
            for (int i = 0; i < 40; ++i, next += 1.0)
            {
                const double expected = full.push (next);
                EXPECT_EQ (last.push (next), expected) << "after the run, sample " << i;
                EXPECT_EQ (stored.push (next), expected) << "after the run, sample " << i;
            }
        }
}
} // namespace
