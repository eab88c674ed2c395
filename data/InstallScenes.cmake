# Installs the bundled scene files (run by `cmake --install` and CPack; the
# meshes beside them are installed as they are). A checkout's scene tells how
# to render it from the checkout ("build/rtrender ... scenes/demo.xml"); the
# installed copy says it as a user of the installation types it: the program
# by its name and the scene by its installed path, quoted when the path holds
# characters a shell would split or expand.
#
# Set by the install rule: RT_SCENES_SOURCE (the checkout's scenes/ folder),
# RT_SCENES_STAGE (a folder of the build for the rewritten copies) and
# RT_SCENES_DESTINATION (the folder below the prefix).

set(destination "${CMAKE_INSTALL_PREFIX}/${RT_SCENES_DESTINATION}")
set(quote "")
set(shown "${destination}")
if(destination MATCHES "[^A-Za-z0-9_./+-]")
  set(quote "'")
  # '\'' in the shell; the backslash doubled for the replacement below.
  string(REPLACE "'" "'\\\\''" shown "${destination}")
endif()

# A folder of copies per destination, so that installs into two prefixes at
# once do not write one another's copies.
string(MD5 stage "${destination}")
set(stage "${RT_SCENES_STAGE}/${stage}")
file(MAKE_DIRECTORY "${stage}")
file(GLOB scenes "${RT_SCENES_SOURCE}/*.xml")
set(staged)
foreach(scene IN LISTS scenes)
  get_filename_component(name "${scene}" NAME)
  file(READ "${scene}" text)
  # Only the command lines: the rest of a comment may name checkout paths on
  # purpose (where a mesh was generated from).
  string(REGEX REPLACE "build/rtrender([^\n]*) scenes/([A-Za-z0-9_.-]+)"
                       "rtrender\\1 ${quote}${shown}/\\2${quote}" text "${text}")
  file(WRITE "${stage}/${name}" "${text}")
  list(APPEND staged "${stage}/${name}")
endforeach()
file(INSTALL ${staged} DESTINATION "${destination}")
