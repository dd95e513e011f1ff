# Assembles an installation medium (and, with VERSIONUP, a version-up medium) from the
# built programs, the manual and the postal-code tables; then packs it as .tar.gz.
# Variables: BIN_DIR, DATA_DIR, MANUAL, OUT_DIR, NAME, PACKAGES_TEXT, VERSIONUP (ON/OFF).
set(folder "${OUT_DIR}/${NAME}")
file(REMOVE_RECURSE "${folder}" "${OUT_DIR}/${NAME}.tar.gz")
file(MAKE_DIRECTORY "${folder}")

set(programs Kivora Mirumo Lnkgen Koushin)
if(NOT VERSIONUP)
  list(PREPEND programs setup)
endif()
foreach(program IN LISTS programs)
  file(COPY "${BIN_DIR}/${program}" DESTINATION "${folder}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file("${MANUAL}" "${folder}/Kivora_Manual.pdf" COPYONLY)
configure_file("${PACKAGES_TEXT}" "${folder}/必要なパッケージ.txt" COPYONLY)

set(tables_folder "${folder}")
if(VERSIONUP)
  set(tables_folder "${folder}/Data")
endif()
foreach(n RANGE 1 8)
  configure_file("${DATA_DIR}/Zip${n}.Tbl" "${tables_folder}/Zip${n}.Tbl" COPYONLY)
endforeach()

if(VERSIONUP)
  # The list names every file relative to the medium and to the installed folder.
  set(list "Kivora\r\nMirumo\r\nLnkgen\r\nKoushin\r\nKivora_manual.pdf\r\n")
  foreach(n RANGE 1 8)
    string(APPEND list "Data/Zip${n}.Tbl\r\n")
  endforeach()
  # The installed manual is spelt with a lower-case m.
  file(RENAME "${folder}/Kivora_Manual.pdf" "${folder}/Kivora_manual.pdf")
  file(WRITE "${folder}/Koushin.Lst" "${list}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${NAME}.tar.gz" "${NAME}"
                WORKING_DIRECTORY "${OUT_DIR}" RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "packing ${NAME}.tar.gz failed")
endif()
