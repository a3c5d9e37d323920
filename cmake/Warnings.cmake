# JUCE's recommended warning flags, as errors, on the project's own targets only.
add_library(kl24_warnings INTERFACE)
if(NOT TARGET juce::juce_recommended_warning_flags)
    include("${KL24_JUCE_TREE}/extras/Build/CMake/JUCEHelperTargets.cmake")
endif()
target_link_libraries(kl24_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(kl24_warnings INTERFACE -Werror)
