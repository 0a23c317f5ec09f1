# make package: a Debian package of what make install installs, with the
# run-time libraries found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillpak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quillpak Team <team@quillpak.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "off-line mail reader for Kelp bulletin-board packets")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lists the message packets downloaded from a Kelp board, reads them message by\nmessage with subs, title lists and ANSI art, and writes replies in the user's\nown editor into the response file that goes back to the board.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libarchive is loaded with dlopen (archives other than ZIP), so shlibdeps
# does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
# unzip extracts the old packets whose compression the reader cannot read.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unzip")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
