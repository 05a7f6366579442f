# What goes outside the home folder when the program is installed, and the
# Debian package made from the same install rules (scripts/package.sh).

# The hand-wheels' hidraw access for the user at the seat.
set(DZ_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING "Where the udev rule goes, under the prefix unless absolute")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/udev/70-dodizor2-handwheels.rules DESTINATION ${DZ_UDEV_RULES_DIR})
# The desktop menu entry and its icon.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/dodizor2.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/dodizor2.svg DESTINATION share/icons/hicolor/scalable/apps)

# The package carries the version the About box shows.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/app/ProgramInfo.h _version_line REGEX "Version = \"V[0-9.]+")
string(REGEX REPLACE ".*Version = \"V([0-9.]+).*" "\\1" _version "${_version_line}")
if(NOT _version MATCHES "^[0-9.]+$")
  set(_version ${PROJECT_VERSION})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dodizor2)
set(CPACK_PACKAGE_VERSION ${_version})
set(CPACK_PACKAGE_CONTACT "Dodizor2 maintainers <dodizor2@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop CNC machine controller")
set(CPACK_PACKAGE_DESCRIPTION "Controls mills and plasma cutters through motion-controller modules on the \
local Ethernet, or a simulated machine without them: loads, previews and runs NC programs, jogs, homes \
and switches outputs. Ships predefined machine sets, sample programs and a user manual.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The runtime libraries the program links, found by dpkg-shlibdeps; setcap and addgroup
# for the install step and xdg-open for the manual; the libraries it opens on
# first use, which dpkg-shlibdeps cannot see (hand-wheels, remote input, cameras);
# the toolkit's translations of its stock buttons; X11's colour names, which
# XPM pictures use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(DZ_OPENED_LIBRARY_PACKAGES "libhidapi-hidraw0, libx11-6, libxtst6, libv4l-0")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, adduser, xdg-utils, wx3.2-i18n, x11-common, ${DZ_OPENED_LIBRARY_PACKAGES}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
                                       ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
