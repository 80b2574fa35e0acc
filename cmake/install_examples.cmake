# Installs the examples for offering the reader to callers, each naming the
# program where this install puts it: the sources name /usr/local/bin, where
# the README's install goes; a package (prefix /usr) or another prefix gets
# its own. Run by install(SCRIPT) with QW_EXAMPLES set to the sources' folder
# and QW_EXAMPLES_STAGED to a folder in the build for the rewritten copies.
file(GLOB examples "${QW_EXAMPLES}/*")
set(staged "${QW_EXAMPLES_STAGED}")
file(MAKE_DIRECTORY "${staged}")
foreach(example IN LISTS examples)
  get_filename_component(name "${example}" NAME)
  file(READ "${example}" text)
  # The program itself, not a script of that name beside it (quillwire-zmodem).
  string(REGEX REPLACE "/usr/local/bin/quillwire([^-])" "${CMAKE_INSTALL_PREFIX}/bin/quillwire\\1" text "${text}")
  file(WRITE "${staged}/${name}" "${text}")
  if(name STREQUAL "quillwire-zmodem")
    set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(INSTALL "${staged}/${name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/doc/quillwire/examples"
       FILE_PERMISSIONS ${permissions})
endforeach()
