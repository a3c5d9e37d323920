# Run by cpack on the staged files, before the package is made of them (CPACK_PRE_BUILD_SCRIPTS):
# the binaries lose their compiler version notes (.comment), which no one reads at run time, and
# the manual is registered with doc-base, which only a Debian package does. cpack then moves the
# binaries' symbols into the -dbgsym package and strips them.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(_file IN LISTS _files)
    if(IS_SYMLINK "${_file}")
        continue()
    endif()
    file(READ "${_file}" _magic LIMIT 4 HEX)
    if(_magic STREQUAL "7f454c46")
        execute_process(COMMAND "${CPACK_KL24_OBJCOPY}" --remove-section=.comment "${_file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

set(KL24_DOC_PATH "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KL24_DOC_DIR}")
configure_file("${CPACK_KL24_DOC_BASE}"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc-base/${CPACK_PACKAGE_NAME}-manual"
    @ONLY)
