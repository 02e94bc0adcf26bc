# The Debian package of the program: the executable, its desktop entry, icon and manual page, the
# udev rule for the instrument's USB converter, and the Debian documentation files. Build it with
#   cmake --build <dir> --target package      (or: cd <dir> && cpack -G DEB)
if(NOT LACKPROV_WITH_QT)
    return()
endif()

include(GNUInstallDirs)

set(LACKPROV_APP_ID se.lackprov.Lackprov)
set(LACKPROV_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(LACKPROV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lackprov)

install(FILES ${LACKPROV_PACKAGING_DIR}/${LACKPROV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${LACKPROV_PACKAGING_DIR}/${LACKPROV_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# Debian's copyright file carries the program's own terms, word for word those of LICENSE: one
# space in front of each line, " ." for an empty one.
set(LACKPROV_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LACKPROV_LICENSE_FILE})
file(READ ${LACKPROV_LICENSE_FILE} LACKPROV_LICENSE)
string(REGEX REPLACE "\n+$" "" LACKPROV_LICENSE "${LACKPROV_LICENSE}")
# Twice, for empty lines that follow each other.
string(REPLACE "\n\n" "\n.\n" LACKPROV_LICENSE "${LACKPROV_LICENSE}")
string(REPLACE "\n\n" "\n.\n" LACKPROV_LICENSE "${LACKPROV_LICENSE}")
string(REPLACE "\n" "\n " LACKPROV_LICENSE " ${LACKPROV_LICENSE}")
configure_file(${LACKPROV_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${LACKPROV_DOC_DIR})

file(GLOB LACKPROV_UDEV_RULES ${LACKPROV_PACKAGING_DIR}/udev/*.rules)
install(FILES ${LACKPROV_UDEV_RULES} DESTINATION lib/udev/rules.d)

# Debian wants the changelog and the manual page compressed without a time stamp, so the package
# is the same whenever it is built.
find_program(LACKPROV_GZIP gzip REQUIRED)
set(LACKPROV_GZ_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
    OUTPUT ${LACKPROV_GZ_DIR}/changelog.Debian.gz ${LACKPROV_GZ_DIR}/lackprov.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LACKPROV_GZ_DIR}
    COMMAND ${LACKPROV_GZIP} -9nc ${LACKPROV_PACKAGING_DIR}/changelog.Debian >
            ${LACKPROV_GZ_DIR}/changelog.Debian.gz
    COMMAND ${LACKPROV_GZIP} -9nc ${LACKPROV_PACKAGING_DIR}/lackprov.1 >
            ${LACKPROV_GZ_DIR}/lackprov.1.gz
    DEPENDS ${LACKPROV_PACKAGING_DIR}/changelog.Debian ${LACKPROV_PACKAGING_DIR}/lackprov.1
    VERBATIM)
add_custom_target(lackprov_package_docs ALL
    DEPENDS ${LACKPROV_GZ_DIR}/changelog.Debian.gz ${LACKPROV_GZ_DIR}/lackprov.1.gz)
install(FILES ${LACKPROV_GZ_DIR}/changelog.Debian.gz DESTINATION ${LACKPROV_DOC_DIR})
install(FILES ${LACKPROV_GZ_DIR}/lackprov.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lackprov)
set(CPACK_PACKAGE_VENDOR "${LACKPROV_VENDOR}")
set(CPACK_PACKAGE_CONTACT "Lackprov Developers <lackprov@lackprov.se>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of a chimney leak-test instrument")
# CPack indents each line itself; "." stands for an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads the stored measurements out of a leak- and pressure-testing
instrument for chimneys over its FTDI USB serial converter, shows them one
at a time, sets the instrument's clock, erases its memory and prints a
one-page protocol of the shown measurement on the default printer.
.
The interface is in Swedish.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the metric-compatible face the protocol is
# printed in, Qt's own Swedish texts, and the printing system the protocol goes to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
