# Installs README.md beside the documents it links (run by `cmake --install`
# and CPack). In the checkout the front page links docs/NAME and LICENSE; an
# installed copy has the documents and their images in its own folder, and the
# licence in Debian's copyright file, so the links are made to point there.
#
# Set by the install rule: RT_README (the checkout's README.md), RT_README_STAGE
# (a folder of the build for the rewritten copy) and RT_DOC_DESTINATION (the
# documents' folder below the prefix).

file(READ "${RT_README}" text)
string(REPLACE "](docs/" "](" text "${text}")
string(REPLACE "](LICENSE)" "](copyright)" text "${text}")
string(MD5 stage "${CMAKE_INSTALL_PREFIX}")
set(stage "${RT_README_STAGE}/${stage}")
file(MAKE_DIRECTORY "${stage}")
file(WRITE "${stage}/README.md" "${text}")
file(INSTALL "${stage}/README.md" DESTINATION "${CMAKE_INSTALL_PREFIX}/${RT_DOC_DESTINATION}")
