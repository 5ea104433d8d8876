# A Debian package of the game: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "selvarn")
set(CPACK_PACKAGE_VENDOR "Selvarn")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hot-seat economic strategy game on the Moon")
set(CPACK_PACKAGE_DESCRIPTION
    "Selvarn is a turn-based economic strategy game for two to six players who share one \
keyboard. Each player runs a mining base on the Moon: trades greenhouses and water, digs gold \
and minerals, builds restaurants, drill towers and lasers, hires jedi and climbs fourteen ranks. \
The game is played in text in one window; its texts are Norwegian.")
set(CPACK_PACKAGE_CONTACT "Selvarn developers <selvarn@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The Qt libraries the game links to, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")

include(CPack)
