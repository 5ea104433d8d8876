# A Debian package of the game: scripts/package builds it (cpack -G DEB in build/package).
set(SELVARN_PACKAGE_MAINTAINER
    "Selvarn maintainers <maintainers@users.noreply.c-seed-ff512079.example>"
    CACHE STRING "The Debian package's maintainer: a name and a mail address")

set(CPACK_PACKAGE_NAME "selvarn")
set(CPACK_PACKAGE_VENDOR "Selvarn")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${SELVARN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hot-seat economic strategy game on the Moon")
# The long description, in lines of at most 80 characters (CPack puts the summary first and
# turns the empty line into the paragraph break " .").
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Selvarn is a turn-based economic strategy game for two to six players who"
    "share one keyboard. Each player runs a mining base on the Moon: trades"
    "greenhouses and water, digs gold and minerals, builds restaurants, drill"
    "towers and lasers, hires jedi and climbs fourteen ranks."
    ""
    "The game is played in text in one window; its texts are Norwegian. The"
    "package also holds selvarn-replay, which plays the same rules headless from"
    "typed entries, for transcripts and bug reports.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SELVARN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SELVARN_HOMEPAGE}")
# The Qt libraries the game links to, found by dpkg-shlibdeps, and the platform plugins Qt loads
# at run time to open the window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")

include(CPack)
