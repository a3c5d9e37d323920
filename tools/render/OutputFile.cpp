#include "OutputFile.h"

#include "AudioInput.h"

namespace kl24::render
{
OutputFile::OutputFile (const juce::File& file, double sampleRate, int channels)
    : target (file), temporary (std::make_unique<juce::TemporaryFile> (file)), chunk (channels, chunkFrames)
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (! stream->openedOk())
        fail (stream->getStatus().getErrorMessage());
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
    if (writer == nullptr)
        fail ({});
    stream.release();
}

OutputFile::~OutputFile()
{
    // An unfinished file is never moved into place; the temporary goes with it.
    writer.reset();
}

void OutputFile::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    while (numSamples > 0)
    {
        const int n = std::min (numSamples, chunkFrames - fill);
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            chunk.copyFrom (c, fill, buffer, c, startSample, n);
        fill += n;
        startSample += n;
        numSamples -= n;
        if (fill == chunkFrames)
            flush();
    }
}

void OutputFile::flush()
{
    if (fill > 0 && ! writer->writeFromAudioSampleBuffer (chunk, 0, fill))
        fail ({});
    fill = 0;
}

void OutputFile::finish()
{
    flush();
    writer.reset();
    if (! temporary->overwriteTargetFileWithTemporary())
        throw RenderFailure { "Could not move the rendered file into place at " + target.getFullPathName() + "." };
}

void OutputFile::fail (const juce::String& reason) const
{
    throw RenderFailure { "Could not write " + target.getFullPathName() + (reason.isNotEmpty() ? ": " + reason : juce::String()) + "." };
}
} // namespace kl24::render
