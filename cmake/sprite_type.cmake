# SPDX-License-Identifier: MIT
# What a sprite file is called and how its name ends, stated here alone:
# the add-on and the hosts read them from a header made of them
# (SpriteType.h), and the desktop's data files and the Qt plugin's
# metadata are made of them too.
set(MIRVANE_SPRITE_MIME_TYPE "image/x-riscos-sprite")
set(MIRVANE_SPRITE_TYPE_NAME "RISC OS sprite")
# Each ending is a separator and a word, in the order users are shown
# them. Toolkits that key formats by a word take the words, the format's
# own name there first: the word of the second statement.
set(MIRVANE_SPRITE_ENDINGS ",ff9" ".spr")
set(MIRVANE_SPRITE_OWN_ENDING ".spr")
if(NOT MIRVANE_SPRITE_OWN_ENDING IN_LIST MIRVANE_SPRITE_ENDINGS)
  message(FATAL_ERROR "${MIRVANE_SPRITE_OWN_ENDING} is not one of the sprite endings")
endif()

# The endings in the forms the files made of them want: quoted, C and
# JSON alike, and as the MIME database's globs.
set(quoted_endings)
set(quoted_words)
set(xml_globs)
foreach(ending IN LISTS MIRVANE_SPRITE_ENDINGS)
  string(SUBSTRING "${ending}" 1 -1 word)
  list(APPEND quoted_endings "\"${ending}\"")
  if(ending STREQUAL MIRVANE_SPRITE_OWN_ENDING)
    list(PREPEND quoted_words "\"${word}\"")
  else()
    list(APPEND quoted_words "\"${word}\"")
  endif()
  list(APPEND xml_globs "    <glob pattern=\"*${ending}\"/>")
endforeach()
list(JOIN quoted_endings ", " MIRVANE_SPRITE_QUOTED_ENDINGS)
list(JOIN quoted_words ", " MIRVANE_SPRITE_QUOTED_WORDS)
list(JOIN xml_globs "\n" MIRVANE_SPRITE_XML_GLOBS)

set(MIRVANE_SPRITE_TYPE_DIR ${CMAKE_BINARY_DIR}/generated/sprite_type)
configure_file(${CMAKE_SOURCE_DIR}/src/format/SpriteType.h.in ${MIRVANE_SPRITE_TYPE_DIR}/SpriteType.h @ONLY)
