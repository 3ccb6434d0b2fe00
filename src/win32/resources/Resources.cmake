# pult.exe's resources: the icon, drawn from the package's SVG at build time, the manifest and
# the version, compiled with windres. The icon is also left at ${CMAKE_BINARY_DIR}/pult.ico, for
# the installer.
find_program(PULT_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PULT_ICOTOOL icotool REQUIRED)

set(PULT_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pult_add_resources target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/de.berlin_pult.pult.svg)
  set(PULT_ICON_FILE ${CMAKE_BINARY_DIR}/pult.ico)
  # Small sizes as plain images, as old shells want them; 256 as a PNG inside the icon.
  set(pngs)
  set(icotool_args)
  foreach(size 16 24 32 48 64 256)
    set(png ${out}/pult-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${PULT_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
    if(size EQUAL 256)
      list(APPEND icotool_args -r ${png})
    else()
      list(APPEND icotool_args ${png})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${PULT_ICON_FILE}
    COMMAND ${PULT_ICOTOOL} -c -o ${PULT_ICON_FILE} ${icotool_args}
    DEPENDS ${pngs} VERBATIM)

  # The version as Windows takes it: four numbers.
  set(PULT_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." "," PULT_VERSION_COMMAS "${PULT_VERSION_QUAD}")
  # The holder as the package's copyright file names it ("2026 The berlin-pult developers").
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright holder REGEX "^Copyright: " LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright: *" "" PULT_COPYRIGHT "${holder}")
  string(REGEX REPLACE "^[0-9, -]+" "" PULT_COMPANY "${PULT_COPYRIGHT}")
  set(PULT_MANIFEST_FILE ${out}/pult.manifest)
  configure_file(${PULT_RESOURCES_DIR}/pult.manifest.in ${PULT_MANIFEST_FILE} @ONLY)
  configure_file(${PULT_RESOURCES_DIR}/pult.rc.in ${out}/pult.rc @ONLY)
  set_source_files_properties(${out}/pult.rc PROPERTIES
    OBJECT_DEPENDS "${PULT_ICON_FILE};${PULT_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${out}/pult.rc ${PULT_ICON_FILE})
endfunction()

# The manifest alone, for a test program that is to draw with the controls pult.exe draws with
# (the common controls of version 6, which look and measure otherwise than the old ones).
function(pult_add_manifest target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest)
  set(PULT_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(manifest ${out}/pult.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/src/win32/resources/pult.manifest.in ${manifest} @ONLY)
  file(WRITE ${out}/manifest.rc "1 24 \"${manifest}\"\n")
  set_source_files_properties(${out}/manifest.rc PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${out}/manifest.rc)
endfunction()
