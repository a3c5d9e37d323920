# A Debian package of what cmake/Install.cmake installs: `cpack -G DEB` in the build folder, or
# scripts/package.sh. Its dependencies are read from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${KL24_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tolvane Audio")
set(CPACK_PACKAGE_CONTACT "Tolvane Audio <support@tolvane.audio>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tolvane.audio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stereo compressor plug-in (VST3, LV2 and standalone)")
# Debian shows the description as it is: lines within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "A stereo compressor that works from its own level or from an external
sidechain key, with a 4x oversampled colour stage (drive, warmth, air), a
latency-aligned dry mix and a soft safety clip, processing in double precision
at a constant latency of 32 samples. Includes the VST3 and LV2 plug-ins, the
standalone application and kl24-render for offline rendering of audio files.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The binaries are stripped when packaged and their symbols kept apart, in the package
# kl24-studio-compressor-dbgsym (a .ddeb beside the .deb, under /usr/lib/debug/.build-id).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvane Audio <support@tolvane.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the libraries JUCE opens itself when it needs them. The editor's
# windows need the X libraries (libX11.so.6 and libXext.so.6, libXcursor.so.1, libXinerama.so.1,
# libXrandr.so.2); the application plays through JACK when libjack.so.0 is there, and through ALSA
# otherwise. The MANUAL, NOTICES and SUPPORT links open through xdg-open. cpack puts these ahead of
# what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125, xdg-utils")

# The staged files' last touches: .comment out of the binaries, the manual's doc-base entry.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake")
set(CPACK_KL24_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_KL24_DOC_DIR "${KL24_DOC_DIR}")
set(CPACK_KL24_DOC_BASE "${CMAKE_SOURCE_DIR}/resources/linux/${KL24_PACKAGE_NAME}-manual.doc-base")

include(CPack)

# The package's changelog, as Debian wants it for a package of its own making: changelog.gz in the
# documentation folder, compressed without a time stamp so that builds are reproducible.
configure_file("${CMAKE_SOURCE_DIR}/resources/linux/changelog" "${CMAKE_BINARY_DIR}/debian/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/debian/changelog.gz"
    COMMAND gzip -9nkf "${CMAKE_BINARY_DIR}/debian/changelog"
    DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog"
    VERBATIM)
add_custom_target(kl24_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/debian/changelog.gz" DESTINATION "${KL24_DOC_DIR}")
