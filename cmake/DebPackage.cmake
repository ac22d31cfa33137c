# `make deb`: the Linux installation (packaging/) as a Debian package,
# quillow_<version>-<revision>_<arch>.deb. dpkg-shlibdeps finds the
# libraries the programs need; the files are stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillow)
set(CPACK_PACKAGE_VENDOR Brantmere)
set(CPACK_PACKAGE_CONTACT "Brantmere <info@quillow.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulk renamer for the audio files of a folder")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's layout was drawn for this font's widths.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPACK_PACKAGE_DESCRIPTION_SUMMARY is the first line; this the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quillow renames the audio files of one folder in bulk. It either
transliterates the Cyrillic letters of every file name to Latin, or names
each file 'Artist - Title.ext' from its ID3v1 or ID3v2 tag, asking which
tag to trust when the two disagree. An existing file is never replaced,
and every file that could not be renamed is reported.
.
The package holds the window (quillow, Qt 6, Russian interface) and the
same renaming from a terminal (quillow-cli).")

include(CPack)
