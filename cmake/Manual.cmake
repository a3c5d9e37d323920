# The manual: docs/manual/manual.md made into HTML by Python-Markdown (Debian's python3-markdown),
# with pictures drawn at build time by the built kl24-snapshot and kl24-render, so they always
# show the editor of this build; and notices.html, the licence texts the binaries carry.
# Installed into share/doc/kl24-studio-compressor/manual, which the editor's MANUAL and NOTICES
# links open when present.
# Debian's interpreter, the one Debian's python3-markdown belongs to (another python3 may come
# first on the PATH).
find_program(KL24_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KL24_PYTHON3 python3)
execute_process(COMMAND "${KL24_PYTHON3}" -c "import markdown"
    RESULT_VARIABLE _kl24_markdown_missing OUTPUT_QUIET ERROR_QUIET)
if(_kl24_markdown_missing)
    message(FATAL_ERROR "Python-Markdown is missing: run scripts/setup.sh (Debian package python3-markdown).")
endif()

set(KL24_MANUAL_DIR "${CMAKE_BINARY_DIR}/manual")
set(_kl24_manual_source "${CMAKE_SOURCE_DIR}/docs/manual")
set(_kl24_pictures)
foreach(page IN ITEMS meter dynamics sidechain character presets about save)
    list(APPEND _kl24_pictures "${KL24_MANUAL_DIR}/pictures/${page}-100.png")
endforeach()
list(APPEND _kl24_pictures "${KL24_MANUAL_DIR}/pictures/gain-reduction.png")
add_custom_command(OUTPUT ${_kl24_pictures}
    COMMAND bash "${_kl24_manual_source}/pictures.sh" "$<TARGET_FILE:kl24-snapshot>" "$<TARGET_FILE:kl24-render>"
        "${KL24_MANUAL_DIR}/pictures"
    DEPENDS kl24-snapshot kl24-render "${_kl24_manual_source}/pictures.sh"
    COMMENT "Drawing the manual's pictures with kl24-snapshot and kl24-render"
    VERBATIM)

set(_kl24_notices
    "KL-24 Studio Compressor: what each part is and its licence=${CMAKE_SOURCE_DIR}/resources/linux/copyright"
    "KL-24 Studio Compressor: GNU Affero General Public License, version 3=${CMAKE_SOURCE_DIR}/LICENSE"
    "Geist fonts: SIL Open Font License 1.1=${KL24_FONT_DIR}/LICENSE.txt"
    "JUCE: licence=${KL24_JUCE_TREE}/LICENSE.md")
if(EXISTS "${KL24_JUCE_TREE}/debian/copyright")
    list(APPEND _kl24_notices "JUCE: the SDKs and libraries it includes=${KL24_JUCE_TREE}/debian/copyright")
endif()
set(_kl24_notice_files ${_kl24_notices})
list(TRANSFORM _kl24_notice_files REPLACE "^[^=]*=" "")
set(_kl24_manual_pages "${KL24_MANUAL_DIR}/index.html" "${KL24_MANUAL_DIR}/notices.html" "${KL24_MANUAL_DIR}/style.css")
add_custom_command(OUTPUT ${_kl24_manual_pages}
    COMMAND "${KL24_PYTHON3}" "${_kl24_manual_source}/build.py" "${_kl24_manual_source}" "${KL24_MANUAL_DIR}"
        "${PROJECT_VERSION}" ${_kl24_notices}
    DEPENDS "${_kl24_manual_source}/build.py" "${_kl24_manual_source}/manual.md" "${_kl24_manual_source}/style.css"
        ${_kl24_notice_files} ${_kl24_pictures}
    COMMENT "Building the manual (docs/manual) into ${KL24_MANUAL_DIR}"
    VERBATIM)
add_custom_target(kl24_manual ALL DEPENDS ${_kl24_manual_pages} ${_kl24_pictures})

install(FILES ${_kl24_manual_pages} DESTINATION "${KL24_DOC_DIR}/manual")
install(FILES ${_kl24_pictures} DESTINATION "${KL24_DOC_DIR}/manual/pictures")
