# SPDX-License-Identifier: GPL-3.0-or-later
# Qt's private headers (qt6-base-private-dev) where a target needs what Qt keeps inside:
#
#   kestova_link_qt_private(TARGET MODULE HEADER DEFINITION)
#
# links Qt6::<MODULE>Private to TARGET and defines DEFINITION=1 when HEADER (a path below the
# module's private include folder, such as private/qtreeview_p.h) is there; <DEFINITION>_FOUND
# in the caller's scope says whether it was.
function(kestova_link_qt_private target module header definition)
  set(found OFF)
  if(TARGET Qt6::${module}Private)
    get_target_property(dirs Qt6::${module}Private INTERFACE_INCLUDE_DIRECTORIES)
    list(GET dirs -1 dir)
    if(EXISTS "${dir}/${header}")
      target_link_libraries(${target} PRIVATE Qt6::${module}Private)
      target_compile_definitions(${target} PRIVATE ${definition}=1)
      set(found ON)
    endif()
  endif()
  set(${definition}_FOUND ${found} PARENT_SCOPE)
endfunction()
