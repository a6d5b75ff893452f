# The dialog for Windows, tarvexnet.exe: the Qt dialog's program made with
# the Windows API (Debian has no Qt for Windows). It shares with the Qt
# dialog the layout tables, the words, the argument reading and the run
# (ui/), and has its own windows (ui/windows/).
add_executable(tarvexnet WIN32
  ui/dialog_arguments.cpp
  ui/dialog_run.cpp
  ui/run_failure.cpp
  ui/windows/boxes.cpp
  ui/windows/dialog_template.cpp
  ui/windows/form1_window.cpp
  ui/windows/host_window.cpp
  ui/windows/main.cpp
  ui/windows/standard_error_keeper.cpp
  ui/windows/tarvexnet.rc)
set_source_files_properties(ui/windows/tarvexnet.rc PROPERTIES
  OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/ui/windows/tarvexnet.manifest")
target_link_libraries(tarvexnet PRIVATE tarvex_cli comctl32 comdlg32)
target_link_options(tarvexnet PRIVATE -static)
set_target_properties(tarvexnet PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
