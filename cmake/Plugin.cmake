# The plug-in. Its shared-code target KL24 is the one static library that holds the JUCE
# modules and all of the plug-in's JUCE code; the formats, the tests, the tools and the
# benchmarks all link it, so JUCE is compiled once.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KL24_SYSLIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)

set(KL24_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND KL24_FORMATS AU)
endif()

set(KL24_LV2_URI "https://tolvane.audio/plugins/kl24-studio-compressor")

juce_add_plugin(KL24
    PRODUCT_NAME "KL-24 Studio Compressor"
    COMPANY_NAME "Tolvane Audio"
    COMPANY_WEBSITE "https://tolvane.audio"
    COMPANY_EMAIL "support@tolvane.audio"
    BUNDLE_ID "audio.tolvane.kl24"
    PLUGIN_MANUFACTURER_CODE Tlvn
    PLUGIN_CODE Kl24
    FORMATS ${KL24_FORMATS}
    LV2URI "${KL24_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    AU_MAIN_TYPE kAudioUnitType_Effect)

# Debian's JUCE defines the LV2 URI as the product name unless it is already set.
target_compile_definitions(KL24 PUBLIC "JucePlugin_LV2URI=\"${KL24_LV2_URI}\"")

target_compile_definitions(KL24
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_JACK=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(KL24 PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")

target_link_libraries(KL24
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        kl24_dynamics
        juce::juce_recommended_config_flags
        PkgConfig::KL24_SYSLIBS)

# kl24_shared: what tests, tools and benchmarks link to use the plug-in's code. It carries the
# shared code's module headers and settings without compiling any module again.
add_library(kl24_shared INTERFACE)
target_link_libraries(kl24_shared INTERFACE KL24 kl24_warnings)
target_include_directories(kl24_shared INTERFACE $<TARGET_PROPERTY:KL24,INCLUDE_DIRECTORIES>)
target_compile_definitions(kl24_shared INTERFACE $<TARGET_PROPERTY:KL24,COMPILE_DEFINITIONS>)

add_subdirectory(resources)
add_subdirectory(source)

# The warnings-as-errors apply to the project's own files in the shared code, never to JUCE's.
get_target_property(_kl24_sources KL24 SOURCES)
list(FILTER _kl24_sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/source/")
get_target_property(_kl24_warning_flags kl24_warnings INTERFACE_COMPILE_OPTIONS)
get_target_property(_juce_warning_flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
set_source_files_properties(${_kl24_sources} TARGET_DIRECTORY KL24
    PROPERTIES COMPILE_OPTIONS "${_juce_warning_flags};${_kl24_warning_flags}")
