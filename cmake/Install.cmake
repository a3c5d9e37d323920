# cmake --install: the plug-ins where Linux hosts look for them, the standalone application with its
# desktop entry and icon, kl24-render, and the licence texts of everything the binaries carry.
#   <prefix>/lib/vst3/KL-24 Studio Compressor.vst3
#   <prefix>/lib/lv2/KL-24 Studio Compressor.lv2 (its factory presets inside)
#   <prefix>/share/vst3/presets/Tolvane Audio/KL-24 Studio Compressor/<category> - <name>.vstpreset
#   <prefix>/bin/kl24-studio-compressor, <prefix>/bin/kl24-render
#   <prefix>/share/applications, <prefix>/share/icons/hicolor, <prefix>/share/doc/kl24-studio-compressor
set(KL24_PACKAGE_NAME "kl24-studio-compressor")
set(KL24_DOC_DIR "share/doc/${KL24_PACKAGE_NAME}")
set(_kl24_artefacts "${CMAKE_BINARY_DIR}/KL24_artefacts/$<CONFIG>")

install(DIRECTORY "${_kl24_artefacts}/VST3/KL-24 Studio Compressor.vst3"
    DESTINATION lib/vst3
    USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${_kl24_artefacts}/LV2/KL-24 Studio Compressor.lv2"
    DESTINATION lib/lv2
    USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${KL24_VST3_PRESET_ROOT}/"
    DESTINATION share/vst3/presets)

# On the command line the application goes by a name without spaces, like the desktop entry and icon.
install(PROGRAMS "$<TARGET_FILE:KL24_Standalone>"
    DESTINATION bin
    RENAME "${KL24_PACKAGE_NAME}")
install(TARGETS kl24-render RUNTIME DESTINATION bin)

install(FILES "${CMAKE_SOURCE_DIR}/resources/linux/${KL24_PACKAGE_NAME}.desktop"
    DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/app/${KL24_PACKAGE_NAME}.svg"
    DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 128 256)
    install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/app/${KL24_PACKAGE_NAME}-${size}.png"
        DESTINATION "share/icons/hicolor/${size}x${size}/apps"
        RENAME "${KL24_PACKAGE_NAME}.png")
endforeach()

install(FILES "${CMAKE_SOURCE_DIR}/resources/linux/copyright" DESTINATION "${KL24_DOC_DIR}")
install(FILES "${KL24_FONT_DIR}/LICENSE.txt" DESTINATION "${KL24_DOC_DIR}" RENAME Geist-OFL.txt)
install(FILES "${KL24_JUCE_TREE}/LICENSE.md" DESTINATION "${KL24_DOC_DIR}" RENAME JUCE-LICENSE.md)
if(EXISTS "${KL24_JUCE_TREE}/debian/copyright")
    install(FILES "${KL24_JUCE_TREE}/debian/copyright" DESTINATION "${KL24_DOC_DIR}" RENAME JUCE-copyright)
endif()
# The project's licence, whenever the source has one at install time.
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${KL24_DOC_DIR}" OPTIONAL)
