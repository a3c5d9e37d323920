// Compiled by a test that expects this to fail: the strip's display cannot reach JUCE's headers.
#include <juce_core/juce_core.h>
