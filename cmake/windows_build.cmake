# What the Windows build adds to the program and the library: both linked
# -static (the .exe imports only KERNEL32, msvcrt and our DLL), the
# program's manifest (UTF-8 as its code page, so arguments and file names
# arrive as UTF-8), the zip, and the suite under wine.
target_link_options(zorvik PRIVATE -static)
target_link_options(tarvexnet-cli PRIVATE -static)
set_target_properties(zorvik PROPERTIES PREFIX "" OUTPUT_NAME zorvik RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
set_target_properties(tarvexnet-cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
# Windows has no process-wide symbol lookup: the optional exports are found
# in the DLL by name, and the DLL exports what run/library/zorvik.h marks and nothing
# more.
target_sources(tarvexnet-cli PRIVATE cli/windows/tarvexnet-cli.rc)
set_source_files_properties(cli/windows/tarvexnet-cli.rc PROPERTIES
  OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/cli/windows/tarvexnet-cli.manifest")

include(cmake/windows_dialog.cmake)

set(zip_name "tarvexnet-${PROJECT_VERSION}-windows-x86_64")
set(zip_dir "${PROJECT_BINARY_DIR}/${zip_name}")
# The texts of the zip, with CRLF line ends for the Windows user: the README
# for Windows, the licence, and the licences of the libraries built in, from
# their Debian source packages.
set(zip_texts "${PROJECT_BINARY_DIR}/zip-texts")
configure_file(packaging/windows/README.txt "${zip_texts}/README.txt" @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE "${zip_texts}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)  # it holds no @
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT "${zip_texts}/THIRD-PARTY-NOTICES.txt"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py" "${TARVEX_WINDOWS_DEPS}"
    "${PROJECT_VERSION}" "${zip_texts}/THIRD-PARTY-NOTICES.txt"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py"
  COMMENT "Writing THIRD-PARTY-NOTICES.txt")
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${zip_name}.zip"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${zip_dir}" "${PROJECT_BINARY_DIR}/${zip_name}.zip"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${zip_dir}"
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarvexnet-cli> $<TARGET_FILE:tarvexnet> $<TARGET_FILE:zorvik> "${zip_dir}"
  COMMAND ${CMAKE_COMMAND} -E copy "${zip_texts}/README.txt" "${zip_texts}/LICENSE.txt"
    "${zip_texts}/THIRD-PARTY-NOTICES.txt" "${zip_dir}"
  COMMAND zip -q -X -r "${zip_name}.zip" "${zip_name}"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  DEPENDS tarvexnet-cli tarvexnet zorvik "${zip_texts}/README.txt" "${zip_texts}/LICENSE.txt"
    "${zip_texts}/THIRD-PARTY-NOTICES.txt"
  COMMENT "Packing ${zip_name}.zip")
add_custom_target(windows_zip ALL DEPENDS "${PROJECT_BINARY_DIR}/${zip_name}.zip")

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
