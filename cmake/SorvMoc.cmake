# AUTOMOC's moc without the compiler's own include folders on its search path. moc expands every
# header it can find, to read the macros a class declaration uses; through Qt's headers it reached
# the C++ and C libraries' headers too, several hundred files for each header of ours and most of
# its time (a second and more per header, in every fresh build), though nothing in them changes what
# it writes. The folders a target names itself (Qt's, the project's, an outside library's) stay.
#
#   sorv_moc_without_compiler_folders()   points every AUTOMOC target at that moc; called once,
#                                         after every subdirectory
include(SorvTargets)

function(sorv_moc_without_compiler_folders)
  set(left_out "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND left_out "  \"-I${dir}\") ;;\n")
  endforeach()
  # The arguments are rebuilt in place (POSIX sh has no arrays): each one is taken off the front and
  # put back at the end unless it names a left-out folder.
  set(moc "${PROJECT_BINARY_DIR}/moc-without-compiler-folders")
  file(GENERATE OUTPUT "${moc}" CONTENT
"#!/bin/sh
# Written by cmake/SorvMoc.cmake: moc without the compiler's own include folders.
for arg do
  shift
  case \"$arg\" in
${left_out}  *) set -- \"$@\" \"$arg\" ;;
  esac
done
exec \"$<TARGET_FILE:Qt6::moc>\" \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  sorv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${moc}")
    endif()
  endforeach()
endfunction()
