#include "files/AtomicFile.h"

namespace kl24
{
namespace
{
    // Hidden and without the target's extension, so that a write cut short by a crash never
    // shows up in a folder listing of preset files.
    juce::File temporarySibling (const juce::File& target)
    {
        const auto name = "." + target.getFileName() + "." + juce::Uuid().toString().substring (0, 12) + ".tmp";
        return target.getSiblingFile (name);
    }

    bool writeWhole (const juce::File& file, const void* data, size_t numBytes)
    {
        // A stream on an existing file appends; the name is unique, but never build on leftovers.
        if (! file.deleteFile())
            return false;

        {
            juce::FileOutputStream out (file);
            if (! out.openedOk())
                return false;
            if (numBytes > 0 && ! out.write (data, numBytes))
                return false;
            out.flush(); // also syncs the file to disk on POSIX systems
            if (out.getStatus().failed())
                return false;
        }

        // The stream does not report a short write of its buffer (a full disk), so check the result.
        return file.getSize() == static_cast<juce::int64> (numBytes);
    }
} // namespace

bool replaceFileAtomically (const juce::File& requestedTarget, const void* data, size_t numBytes)
{
    const auto target = requestedTarget.isSymbolicLink() ? requestedTarget.getLinkedTarget() : requestedTarget;

    if (target.isDirectory() || (target.exists() && ! target.hasWriteAccess()))
        return false;
    if (! target.getParentDirectory().isDirectory())
        return false;

    const auto temporary = temporarySibling (target);
    if (! writeWhole (temporary, data, numBytes) || ! temporary.replaceFileIn (target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}
} // namespace kl24
