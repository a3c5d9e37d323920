# Debian's hardening flags, as `dpkg-buildflags` gives them with every hardening feature on:
# fortified C library calls, stack protector, read-only relocations bound at load (relro, bind-now)
# and position-independent executables. They apply to every target of an optimised build, so that
# the binaries the package ships are the ones the tests load. The build type keeps its own
# optimisation level and debug information; the sanitizer and fuzzing builds go without (the
# fortified calls get in the way of the sanitizers' own checks, and JUCE compiles at -O0 there).
option(KL24_HARDENING "Compile and link with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(KL24_DPKG_BUILDFLAGS dpkg-buildflags)
# The flags in use, for scripts/package.sh to see; empty when the build goes without.
set(KL24_HARDENING_FLAGS "" CACHE INTERNAL "")
if(NOT KL24_HARDENING OR KL24_SANITIZE OR KL24_FUZZ)
    return()
endif()
if(NOT KL24_DPKG_BUILDFLAGS)
    message(STATUS "Hardening: dpkg-buildflags not found, building without Debian's hardening flags")
    return()
endif()

# Reads one of dpkg-buildflags' variables into a list, less the flags that are the build type's
# business (-O2, -g), would tie object files to this checkout's path and so defeat ccache's sharing
# between checkouts (-ffile-prefix-map), or warn about __DATE__ (-Wdate-time, for reproducible
# builds, not hardening: the about page shows the build date, and GCC takes that date from
# SOURCE_DATE_EPOCH when it is set).
function(kl24_dpkg_buildflags variable out)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${KL24_DPKG_BUILDFLAGS}" --get "${variable}"
        OUTPUT_VARIABLE _flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^(-O[0-9sgz]*|-g[0-9]*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*|-Wdate-time)$")
    set(${out} "${_flags}" PARENT_SCOPE)
endfunction()

kl24_dpkg_buildflags(CPPFLAGS _kl24_cppflags)
kl24_dpkg_buildflags(CFLAGS _kl24_cflags)
kl24_dpkg_buildflags(CXXFLAGS _kl24_cxxflags)
kl24_dpkg_buildflags(LDFLAGS _kl24_ldflags)

# Newer dpkg adds these two on amd64 with hardening=+all; Debian 12's does not yet, while its
# hardening-check already looks for them. Both only add instructions where they guard something:
# probes in functions with large stack frames, and landing pads at indirect branch targets. The
# linker marks a binary as protected only when every object in it is, and Debian 12's C start
# files (crti.o, Scrt1.o) are not, so there hardening-check finds the stack clash probes but no
# control flow protection.
include(CheckCXXCompilerFlag)
foreach(_flag IN ITEMS -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "KL24_HAS${_flag}" _has)
    check_cxx_compiler_flag("${_flag}" ${_has})
    if(${_has})
        foreach(_list IN ITEMS _kl24_cflags _kl24_cxxflags)
            if(NOT _flag IN_LIST ${_list})
                list(APPEND ${_list} "${_flag}")
            endif()
        endforeach()
    endif()
endforeach()

# _FORTIFY_SOURCE needs the optimiser (at -O0 glibc warns and fortifies nothing), so the
# preprocessor flags go to the optimised configurations only.
set(_kl24_optimised "$<NOT:$<CONFIG:Debug>>")
foreach(_flag IN LISTS _kl24_cppflags)
    add_compile_options("$<${_kl24_optimised}:${_flag}>")
endforeach()
foreach(_flag IN LISTS _kl24_cflags)
    add_compile_options("$<$<COMPILE_LANGUAGE:C>:${_flag}>")
endforeach()
foreach(_flag IN LISTS _kl24_cxxflags)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${_flag}>")
endforeach()
add_link_options(${_kl24_ldflags})

# Executables are linked as position-independent executables, not only compiled for one.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

string(JOIN " " _kl24_summary ${_kl24_cppflags} ${_kl24_cxxflags} ${_kl24_ldflags})
set(KL24_HARDENING_FLAGS "${_kl24_summary}" CACHE INTERNAL "")
message(STATUS "Hardening: ${_kl24_summary}")
