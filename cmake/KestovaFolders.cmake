# SPDX-License-Identifier: GPL-3.0-or-later
# Each library exports only its own folder. Sources include headers by their path from the top
# ("tree/TreeControl.h"), so a target's include directory is a root of its own under the build
# folder holding a link to its folder alone: a header of another folder is found only by a
# target that links that folder's library (directly or through a library it links publicly).
#
#   kestova_export_folders(TARGET PUBLIC|INTERFACE FOLDER...)
function(kestova_export_folders target visibility)
  set(root "${PROJECT_BINARY_DIR}/include-roots/${target}")
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${folder}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${visibility} "${root}")
endfunction()
