# Precompiled JUCE headers for the plug-in's own sources (KL24_PRECOMPILED_HEADERS): almost every
# file of source/ includes juce_gui_basics or juce_audio_processors, whose parsing is most of its
# compile time. JUCE's module sources are left out: each sets its own options before including
# its module's header.
option(KL24_PRECOMPILED_HEADERS "Precompile the JUCE headers for the plug-in's own sources and the tests" ON)

# ccache caches the compiles that make or use a precompiled header only with this sloppiness;
# targets without one keep the plain launcher.
function(kl24_cache_precompiled_compiles target)
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        set_property(TARGET "${target}" PROPERTY CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
    endif()
endfunction()
if(KL24_PRECOMPILED_HEADERS)
    target_precompile_headers(KL24 PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_basics/juce_gui_basics.h>)
    # The header is compiled with the flags of the sources that use it: -Wpedantic changes the
    # predefined macros, and gcc refuses a precompiled header made without it.
    set_source_files_properties("${CMAKE_BINARY_DIR}/CMakeFiles/KL24.dir/cmake_pch.hxx.cxx" TARGET_DIRECTORY KL24
        PROPERTIES COMPILE_OPTIONS "${_juce_warning_flags};${_kl24_warning_flags}")
    kl24_cache_precompiled_compiles(KL24)
    file(GLOB _kl24_juce_module_sources "${KL24_JUCE_TREE}/modules/*/*.cpp" "${KL24_JUCE_TREE}/modules/*/*.c")
    set_source_files_properties(${_kl24_juce_module_sources} TARGET_DIRECTORY KL24
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endif()
