# SPDX-License-Identifier: MIT
# What a sprite file is called and how its name ends, stated here alone:
# the add-on and the hosts read them from a header made of them
# (SpriteType.h), and the desktop's data files and the Qt plugin's
# metadata are made of them too.
set(MIRVANE_SPRITE_MIME_TYPE "image/x-riscos-sprite")
set(MIRVANE_SPRITE_TYPE_NAME "RISC OS sprite")
# Each ending is a separator and a word. Toolkits that key formats by a
# word take the words, the first as the format's own name.
set(MIRVANE_SPRITE_ENDINGS ".spr" ",ff9")

# The endings in the forms the files made of them want: quoted, C and
# JSON alike, and as the MIME database's globs.
set(quoted_endings)
set(quoted_words)
set(xml_globs)
foreach(ending IN LISTS MIRVANE_SPRITE_ENDINGS)
  string(SUBSTRING "${ending}" 1 -1 word)
  list(APPEND quoted_endings "\"${ending}\"")
  list(APPEND quoted_words "\"${word}\"")
  list(APPEND xml_globs "    <glob pattern=\"*${ending}\"/>")
endforeach()
list(JOIN quoted_endings ", " MIRVANE_SPRITE_QUOTED_ENDINGS)
list(JOIN quoted_words ", " MIRVANE_SPRITE_QUOTED_WORDS)
list(JOIN xml_globs "\n" MIRVANE_SPRITE_XML_GLOBS)

set(MIRVANE_SPRITE_TYPE_DIR ${CMAKE_BINARY_DIR}/generated/sprite_type)
configure_file(${CMAKE_SOURCE_DIR}/src/format/SpriteType.h.in ${MIRVANE_SPRITE_TYPE_DIR}/SpriteType.h @ONLY)
