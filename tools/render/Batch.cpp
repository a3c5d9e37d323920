/*
 * Renders a batch of input files into an output folder in parallel and reports how each went.
 * planJobs first pairs each input with its output path and marks the jobs whose output would
 * overwrite an input, the sidechain, state or preset file, or an earlier job's output. renderBatch
 * then makes sure the folder exists, and worker threads together with the calling thread take job
 * indices from a shared atomic counter. Each job either renders through renderFile, sending
 * progress and a summary line to the shared BatchProgress, or is counted as failed. The exit
 * status is 1 when any job failed.
 */
#include "Batch.h"

#include "AudioInput.h"
#include "OutputFile.h"
#include "Progress.h"
#include "RenderJob.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace kl24::render
{
namespace
{
    // One input's planned render; refused holds a reason only when the job must be skipped.
    struct Job
    {
        juce::File input;
        juce::File output;
        juce::String refused; // why it is not rendered at all, found before any rendering starts
    };

    std::vector<Job> planJobs (const RenderOptions& options)
    {
        std::vector<Job> jobs;
        for (const auto& input : options.inputs)
        {
            Job job { input, outputFileFor (options, input), {} };
            // Each input is compared, its own included, so a job is refused when its output path
            // is any of the inputs.
            for (const auto& other : options.inputs)
                if (job.output == other)
                    job.refused = "its output " + job.output.getFullPathName() + " would overwrite an input file.";
            // Unset options are default juce::File values, and the check skips them so they never
            // match.
            for (const auto& source : { options.sidechain, options.state, options.presetFile })
                if (source != juce::File() && job.output == source)
                    job.refused = "its output " + job.output.getFullPathName() + " would overwrite an input file.";
            // Only earlier jobs are checked, so the first input to claim an output path renders
            // and each later one is refused with its name. A job that is already refused keeps its
            // first reason.
            for (const auto& earlier : jobs)
                if (job.refused.isEmpty() && earlier.output == job.output)
                    job.refused = "its output " + job.output.getFullPathName() + " is already the output of "
                                  + earlier.input.getFileName() + ".";
            jobs.push_back (job);
        }
        return jobs;
    }

    // Names are joined as strings: String::formatted goes through the C library's wide printf,
    // which turns a UTF-8 name ("café.wav") into nothing.
    juce::String summaryLine (const RenderSummary& s, const juce::File& output)
    {
        auto line = s.source + " -> " + output.getFullPathName()
                    + juce::String::formatted ("   peak %.2f -> %.2f dBFS   rms %.2f -> %.2f dBFS   gain reduction max %.2f dB, mean %.2f dB",
                                               s.inputPeakDb, s.outputPeakDb, s.inputRmsDb, s.outputRmsDb, s.maxReductionDb, s.meanReductionDb);
        if (s.clippedSamples > 0)
            line << "   clipped " << juce::String (s.clippedSamples) << " samples";
        return line;
    }
} // namespace

int renderBatch (const RenderOptions& options)
{
    if (! options.outputFolder.isDirectory())
    {
        if (const auto made = options.outputFolder.createDirectory(); made.failed())
        {
            std::fprintf (stderr, "kl24-render: Could not make the output folder %s: %s.\n", options.outputFolder.getFullPathName().toRawUTF8(),
                          explainSystemError (made.getErrorMessage()).toRawUTF8());
            return 1;
        }
    }

    const auto jobs = planJobs (options);
    const int count = static_cast<int> (jobs.size());
    BatchProgress progress (count);
    std::atomic<int> next { 0 };
    std::atomic<int> failed { 0 };

    // Each call pulls indices from next until they pass count, so every job is taken by exactly
    // one thread and a thread that finishes early takes more.
    const auto work = [&]
    {
        for (int i = next++; i < count; i = next++)
        {
            const auto& job = jobs[static_cast<size_t> (i)];
            const auto name = job.input.getFileName();
            try
            {
                // Refused jobs go through the failure path, so they are reported and counted like
                // any render error.
                if (job.refused.isNotEmpty())
                    throw RenderFailure { "Not rendered: " + job.refused };
                progress.started (i, name);
                // The callback carries this job's index, so BatchProgress can update that job's
                // line from whichever thread runs it.
                const auto summary = renderFile (options, job.input, job.output, {}, [&] (double f) { progress.update (i, f); });
                if (summary.warning.isNotEmpty())
                    progress.note ("kl24-render: warning: " + summary.warning);
                progress.finished (i, summaryLine (summary, job.output), false);
            }
            catch (const RenderFailure& failure)
            {
                // The RenderFailure's exitCode is not used here; any failure makes the batch
                // return 1.
                ++failed;
                progress.finished (i, name + " FAILED: " + failure.message, true);
            }
            catch (const std::exception& e)
            {
                ++failed;
                progress.finished (i, name + " FAILED: " + juce::String (e.what()), true);
            }
        }
    };

    // One processor per file; as many files at once as there are cores.
    const int threads = std::max (1, std::min (count, juce::SystemStats::getNumCpus()));
    std::vector<std::thread> workers;
    // Starting at 1 leaves one share of the work to the calling thread, so with one file or one
    // core no extra thread starts. With no jobs, work returns at once.
    for (int t = 1; t < threads; ++t)
        workers.emplace_back (work);
    work();
    for (auto& worker : workers)
        worker.join();

    // For example, 5 files with 2 failures print "rendered 3 of 5 files into <folder>; 2 failed".
    std::printf ("rendered %d of %d file%s into %s%s\n", count - failed.load(), count, count == 1 ? "" : "s",
                 options.outputFolder.getFullPathName().toRawUTF8(),
                 failed > 0 ? juce::String::formatted ("; %d failed", failed.load()).toRawUTF8() : "");
    return failed > 0 ? 1 : 0;
}
} // namespace kl24::render
