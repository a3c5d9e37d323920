// Compiled by a test that expects this to fail: engine code cannot reach JUCE's headers.
#include <juce_core/juce_core.h>
