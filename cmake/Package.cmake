# A Debian package of what cmake/Install.cmake installs: `cpack -G DEB` in the build folder, or
# scripts/package.sh. Its dependencies are read from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${KL24_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tolvane Audio")
set(CPACK_PACKAGE_CONTACT "Tolvane Audio <support@tolvane.audio>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tolvane.audio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stereo compressor plug-in (VST3, LV2 and standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "A stereo compressor that works from its own level or from an external sidechain key, with a
4x oversampled colour stage (drive, warmth, air), a latency-aligned dry mix and a soft safety
clip, processing in double precision at a constant latency of 32 samples. Includes the VST3 and
LV2 plug-ins, the standalone application and kl24-render for offline rendering of audio files.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvane Audio <support@tolvane.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
