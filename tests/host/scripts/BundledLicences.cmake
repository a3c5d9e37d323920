# cmake -DFOLDER=<artefact folder> -DLICENCE=<project LICENSE> -DFONT_LICENCE=<fonts' licence> -P BundledLicences.cmake
# Fails unless the artefact carries the project's licence and the fonts' licence, unchanged.
foreach(pair IN ITEMS "LICENSE|${LICENCE}" "Geist-OFL.txt|${FONT_LICENCE}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 original)
    if(NOT EXISTS "${FOLDER}/${name}")
        message(FATAL_ERROR "${FOLDER} carries no ${name}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FOLDER}/${name}" "${original}" RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${FOLDER}/${name} differs from ${original}")
    endif()
endforeach()
