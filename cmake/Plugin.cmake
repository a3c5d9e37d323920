# The plug-in. Its shared-code target KL24 is the static library that holds the JUCE modules and
# all of the plug-in's JUCE code, built without any plug-in hosting; the formats link it. Tests,
# tools and benchmarks link kl24_shared: the same library plus JUCE's hosting (kl24_hosting).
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
    DESCRIPTION "A stereo compressor with an external sidechain key, an oversampled drive, warmth and air stage, a dry/wet mix and a soft safety clip."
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
        kl24_strip
        juce::juce_recommended_config_flags
        PkgConfig::KL24_SYSLIBS)

set(KL24_LICENCE_URI "https://spdx.org/licenses/AGPL-3.0-or-later")

# The LV2 description names the plug-in's class and licence (see scripts/juce-patches).
target_compile_definitions(KL24_LV2 PRIVATE
    "JUCE_LV2_PLUGIN_CLASS=\"lv2:CompressorPlugin\""
    "JUCE_LV2_LICENSE=\"${KL24_LICENCE_URI}\"")

# Each plug-in binary exports its format's entry points and nothing else: no engine, JUCE,
# resource or C library symbol that a host could bind to, or bind to another copy of.
set(KL24_VST3_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/exports/vst3.map")
set(KL24_LV2_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/exports/lv2.map")
foreach(format_and_map IN ITEMS "VST3|${KL24_VST3_EXPORTS}" "LV2|${KL24_LV2_EXPORTS}")
    string(REPLACE "|" ";" format_and_map "${format_and_map}")
    list(GET format_and_map 0 _format)
    list(GET format_and_map 1 _map)
    target_link_options(KL24_${_format} PRIVATE "LINKER:--version-script=${_map}")
    set_property(TARGET KL24_${_format} APPEND PROPERTY LINK_DEPENDS "${_map}")
endforeach()

# The application's own entry point and application object (source/standalone): it answers
# --help and --version before JUCE starts, and its help text is what the manual page is made from
# (cmake/ManPages.cmake); it mutes the input only where the output can feed back into it.
target_compile_definitions(KL24_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(KL24_Standalone PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Application.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/CommandLine.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/InputMute.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/StandaloneMain.cpp")
target_include_directories(KL24_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")

# The project's licence and the fonts' licence (SIL Open Font License 1.1) travel inside every
# built artefact, beside the fonts embedded in its binary.
set(KL24_FONT_LICENCE "${KL24_FONT_DIR}/LICENSE.txt")
set(_kl24_artefacts "${CMAKE_BINARY_DIR}/KL24_artefacts/$<CONFIG>")
set(_kl24_licence_folders
    "VST3|${_kl24_artefacts}/VST3/KL-24 Studio Compressor.vst3/Contents/Resources"
    "LV2|${_kl24_artefacts}/LV2/KL-24 Studio Compressor.lv2"
    "Standalone|${_kl24_artefacts}/Standalone")
foreach(format_and_folder IN LISTS _kl24_licence_folders)
    string(REPLACE "|" ";" format_and_folder "${format_and_folder}")
    list(GET format_and_folder 0 _format)
    list(GET format_and_folder 1 _folder)
    add_custom_command(TARGET KL24_${_format} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/LICENSE" "${_folder}/LICENSE"
        COMMAND "${CMAKE_COMMAND}" -E copy "${KL24_FONT_LICENCE}" "${_folder}/Geist-OFL.txt"
        VERBATIM)
endforeach()

# kl24_hosting: JUCE's VST3 and LV2 hosting, for the programs that load plug-ins. The hosting
# lives in the juce_audio_processors module, so that module alone is compiled a second time, with
# hosting on and the shared code's other settings. Its object files are linked ahead of the shared
# code's library and define everything the library's copy of the module would, so the library's
# copy is never pulled in. Builds that load no plug-in (the sanitizer builds, which make only the
# unit tests) turn it off and save that compile.
option(KL24_PLUGIN_HOSTING "Compile JUCE's VST3 and LV2 hosting for the tests, tools and benchmarks that load the plug-in" ON)
add_library(kl24_shared INTERFACE)
if(KL24_PLUGIN_HOSTING)
    set(_kl24_processors "${KL24_JUCE_TREE}/modules/juce_audio_processors")
    add_library(kl24_hosting OBJECT
        "${_kl24_processors}/juce_audio_processors.cpp"
        "${_kl24_processors}/juce_audio_processors_lv2_libs.cpp")
    target_include_directories(kl24_hosting PRIVATE $<TARGET_PROPERTY:KL24,INCLUDE_DIRECTORIES>)
    target_compile_definitions(kl24_hosting PRIVATE
        $<TARGET_PROPERTY:KL24,COMPILE_DEFINITIONS>
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1)
    target_compile_options(kl24_hosting PRIVATE $<TARGET_PROPERTY:KL24,COMPILE_OPTIONS>)
    target_link_libraries(kl24_hosting PRIVATE PkgConfig::KL24_SYSLIBS)
    target_sources(kl24_shared INTERFACE $<TARGET_OBJECTS:kl24_hosting>)
    target_compile_definitions(kl24_shared INTERFACE JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

# kl24_shared: what tests, tools and benchmarks link to use the plug-in's code, with the hosting.
# It carries the shared code's module headers and settings without compiling any module again.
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

include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)
