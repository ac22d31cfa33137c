# `make deb`: the Linux installation as two Debian packages from one build,
# quillow_<version>-<revision>_<arch>.deb (the window) and
# quillow-cli_<version>-<revision>_<arch>.deb (the terminal program, which
# needs no Qt). dpkg-shlibdeps finds the libraries each program needs; the
# files are stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL gui cli)
set(CPACK_PACKAGE_NAME quillow)
set(CPACK_PACKAGE_VENDOR Brantmere)
set(CPACK_PACKAGE_CONTACT "Brantmere <info@quillow.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SOURCE quillow)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME quillow)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME quillow-cli)
# The window's layout was drawn for this font's widths. The terminal program
# comes along by default but is not needed by the window.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-dejavu-core, quillow-cli")
# quillow-cli links ICU in (QUILLOW_STATIC_CLI, the release build) with the
# collation data of the locales our users sort in; any other locale's comes
# from ICU's shared data, where it is installed.
if(QUILLOW_STATIC_CLI)
  string(REGEX MATCH "^[0-9]+" icu_major "${ICU_VERSION}")
  set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "libicu${icu_major}")
endif()
set(CPACK_DEBIAN_GUI_DESCRIPTION
"bulk renamer for the audio files of a folder (window)
Quillow renames the audio files of one folder in bulk. It either
transliterates the Russian letters of every file name to Latin, or names
each file 'Artist - Title.ext' from its ID3v1 or ID3v2 tag, asking which
tag to trust when the two disagree. An existing file is never replaced,
and every file that could not be renamed is reported.
.
This package holds the window (Qt 6, Russian interface). The same
renaming from a terminal is in the package quillow-cli.")
# Tab completes nothing in bash without it.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_CLI_DESCRIPTION
"bulk renamer for the audio files of a folder (terminal)
quillow-cli renames the audio files of one folder in bulk, from a terminal
or a script: it either transliterates the Russian letters of every file
name to Latin, or names each file 'Artist - Title.ext' from its ID3v1 or
ID3v2 tag. An existing file is never replaced; a dry run shows what would
change, and a log lets a run be taken back.
.
It needs no graphical libraries, for servers and NAS boxes. The window is
in the package quillow.")

include(CPack)
