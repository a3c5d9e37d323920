# cmake -DNM=<nm> -DBUNDLE=<plug-in bundle> -DEXPECTED=<symbol;symbol> -P ExportedSymbols.cmake
# Fails unless every shared object in the bundle exports exactly the expected symbols: its
# dynamic symbol table's defined entries, as nm -D --defined-only lists them.
file(GLOB_RECURSE binaries LIST_DIRECTORIES false "${BUNDLE}/*.so")
if(NOT binaries)
    message(FATAL_ERROR "No shared object in ${BUNDLE}")
endif()

list(SORT EXPECTED)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${binary}"
        OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} could not read ${binary}: ${problem}")
    endif()

    # One symbol a line: name, type, value, size.
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(exported "")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^[^ ]+" name "${line}")
        if(name)
            list(APPEND exported "${name}")
        endif()
    endforeach()
    list(SORT exported)

    set(unexpected ${exported})
    list(REMOVE_ITEM unexpected ${EXPECTED})
    set(missing ${EXPECTED})
    list(REMOVE_ITEM missing ${exported})
    list(LENGTH exported count)
    list(LENGTH unexpected extra)
    if(unexpected OR missing)
        list(JOIN unexpected "\n    " unexpected_lines)
        list(JOIN missing ", " missing_names)
        message(FATAL_ERROR "${binary} exports ${count} symbols.\n"
            "Missing entry points: ${missing_names}\n"
            "${extra} symbols besides the entry points:\n    ${unexpected_lines}")
    endif()
    message(STATUS "${binary} exports only ${exported}")
endforeach()
