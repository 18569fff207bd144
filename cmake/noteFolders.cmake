# Run by cmake --install before any file is put in place: notes each folder of
# ROMSONG_FOLDERS under the prefix that is missing, and each missing one above it, in
# ROMSONG_FOLDER_LIST, with those noted by an install before, so that uninstall removes
# what install made and nothing else.
set(top "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(noted "")
if(EXISTS "${ROMSONG_FOLDER_LIST}")
  file(STRINGS "${ROMSONG_FOLDER_LIST}" noted)
endif()
foreach(folder IN LISTS ROMSONG_FOLDERS)
  set(path "${top}/${folder}")
  while(NOT EXISTS "${path}")
    list(APPEND noted "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES noted)
string(REPLACE ";" "\n" lines "${noted}")
file(WRITE "${ROMSONG_FOLDER_LIST}" "${lines}\n")
