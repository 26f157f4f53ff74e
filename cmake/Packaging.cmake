# The Debian package (`make package`, or `cpack -G DEB` in the build folder):
# everything `cmake --install` puts in place, under /usr. dpkg-shlibdeps reads
# the programs' shared libraries, so Depends names exactly the Qt 6 and
# QCustomPlot runtime packages this build was linked against.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zevorin-kvt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZEVORIN KVT developers")
# Debian needs a maintainer; give a real address when building for others:
# cmake -DKVT_PACKAGE_CONTACT="Name <address>".
set(KVT_PACKAGE_CONTACT "ZEVORIN KVT developers <kvt@zevorin.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KVT_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telemetry decoder for the ZEVORIN amateur satellite")
# CPack puts the summary line before this and formats the lines for Debian.
set(CPACK_PACKAGE_DESCRIPTION "While the small amateur satellite ZEVORIN runs its boot loader (the KVT) it
sends short telemetry frames. A receiving station records them, as KISS frames
with timestamp frames in between, in a log file. This package reads such
logs, picks out the boot loader's telemetry frames and decodes each one:
seven calibrated channels (battery bus, battery current, base temperature,
TX power, three receiver buses), the EDAC counter, sixteen status bits, a hex
dump and the frame's timestamp.

It holds three programs: zevorin-kvt, a window that shows the frames one at
a time and charts a channel over the whole log, and zevorin-kvt-decode, the
same decoding on the command line. Both write a text report (.tlm) and a
CSV table (.csv) beside the log. zevorin-kvt-archive keeps every record of
every pass and station in one SQLite file and lists passes, exports
channels over the whole mission and checks them against limits.")

set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --audio runs Dire Wolf, and sox for recordings; without them the rest works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "direwolf, sox, libsox-fmt-base")
# zevorin-kvt_2.1_amd64.deb rather than CPack's own naming.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# What Debian asks of every package beside the programs: the licences of
# what it ships (machine-readable) and a changelog, gzipped, in its doc folder.
set(KVT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/copyright DESTINATION ${KVT_DOC_DIR})
find_program(KVT_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${KVT_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog
  COMMENT "Debian changelog")
add_custom_target(kvt-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${KVT_DOC_DIR})

# The user service that receives the passes unattended, and its settings' example.
# The unit names the programs where the package puts them, whatever this build's own prefix.
set(KVT_FULL_BINDIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(KVT_EXAMPLES_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/zevorin-kvt-passes.service.in
               ${CMAKE_BINARY_DIR}/zevorin-kvt-passes.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zevorin-kvt-passes.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/passes.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

include(CPack)
