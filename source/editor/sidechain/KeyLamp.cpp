/*
 * Each update reads the key level from the meter taps. It lights the lamp fully while that level
 * is above the threshold and otherwise decays it exponentially with the frame time.
 */
#include "editor/sidechain/KeyLamp.h"

#include <cmath>

namespace kl24::sidechain
{
void KeyLamp::update (double frameSeconds)
{
    // With an external source but no active sidechain, the level reads silent and the lamp goes
    // dark at once.
    if (taps.externalSource() && ! taps.sidechainActive())
    {
        keyLevel = silent;
        brightness = 0.0f;
        return;
    }

    const float taken = taps.takeKeyLevel();
    keyLevel = taps.stale() ? silent : taken;

    if (keyLevel > taps.threshold())
        brightness = 1.0f;
    else if (std::isfinite (frameSeconds) && frameSeconds > 0.0)
        brightness *= static_cast<float> (std::exp (frameSeconds / -decaySeconds));
}
} // namespace kl24::sidechain
