# Manual pages kl24-render(1) and kl24-studio-compressor(1), made by help2man from the programs'
# own --help at build time, so a page never says other than its program. Gzipped, as Debian ships
# them; installed by cmake/Install.cmake.
find_program(KL24_HELP2MAN help2man)
if(NOT KL24_HELP2MAN)
    message(FATAL_ERROR "help2man is missing: run scripts/setup.sh (Debian package help2man).")
endif()

set(KL24_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(_kl24_man_pages)
foreach(page_and_target IN ITEMS
        "kl24-render|kl24-render|render audio files through the KL-24 Studio Compressor"
        "kl24-studio-compressor|KL24_Standalone|the KL-24 Studio Compressor as a JACK or ALSA application")
    string(REPLACE "|" ";" page_and_target "${page_and_target}")
    list(GET page_and_target 0 _page)
    list(GET page_and_target 1 _target)
    list(GET page_and_target 2 _summary)
    # help2man names the page after the program it runs: a link under the installed name.
    add_custom_command(OUTPUT "${KL24_MAN_DIR}/${_page}.1.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KL24_MAN_DIR}/bin"
        COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE:${_target}>" "${KL24_MAN_DIR}/bin/${_page}"
        COMMAND "${KL24_HELP2MAN}" --no-info --section=1 "--version-string=${PROJECT_VERSION}"
            "--name=${_summary}" "--source=Tolvane Audio" "--manual=KL-24 Studio Compressor"
            "--include=${CMAKE_SOURCE_DIR}/resources/linux/man/${_page}.h2m"
            "--output=${KL24_MAN_DIR}/${_page}.1" "${KL24_MAN_DIR}/bin/${_page}"
        COMMAND gzip -9nf "${KL24_MAN_DIR}/${_page}.1"
        DEPENDS "${_target}" "${CMAKE_SOURCE_DIR}/resources/linux/man/${_page}.h2m"
        COMMENT "Manual page ${_page}(1) from ${_page} --help"
        VERBATIM)
    list(APPEND _kl24_man_pages "${KL24_MAN_DIR}/${_page}.1.gz")
endforeach()
add_custom_target(kl24_man_pages ALL DEPENDS ${_kl24_man_pages})

install(FILES ${_kl24_man_pages} DESTINATION share/man/man1)
