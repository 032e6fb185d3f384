# Lays out the staged files of the Debian package as Debian has them, after CPack has installed
# them and before it packs them: the programs stripped of their symbols and of the sections that
# only name the compiler, as Debian strips them; the manual pages and the changelog compressed
# with gzip -9n (no name or time stamp in the header, so that equal pages give equal bytes); the
# copyright file; and the zsh completion where Debian's zsh looks for that of packages.
# CPack runs it with the staging directory in CPACK_TEMPORARY_DIRECTORY; CPACK_KITBAG_STRIP is
# the strip program of the build.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/kitbag)
set(KITBAG_MAINTAINER ${CPACK_PACKAGE_CONTACT})

file(GLOB programs ${root}/bin/*)
execute_process(COMMAND ${CPACK_KITBAG_STRIP} --remove-section=.comment --remove-section=.note
                        -- ${programs} COMMAND_ERROR_IS_FATAL ANY)

find_program(GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${doc}/changelog @ONLY NO_SOURCE_PERMISSIONS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${doc}/copyright @ONLY NO_SOURCE_PERMISSIONS)
file(GLOB pages ${root}/share/man/man?/*.[1-9])
execute_process(COMMAND ${GZIP} -9nf -- ${pages} ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${root}/share/zsh/vendor-completions)
file(RENAME ${root}/share/zsh/site-functions/_kitbag ${root}/share/zsh/vendor-completions/_kitbag)
file(REMOVE_RECURSE ${root}/share/zsh/site-functions)
