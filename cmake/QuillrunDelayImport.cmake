# System libraries that the system's loader does not know (KnownDLLs) are
# delay-imported: the program loads them on first use from the system folder
# (common/library_search.cpp), while an ordinary import would be looked up
# beside the executable first, and the program runs elevated from a folder
# that others can write to. The common controls too: the manifest redirects
# their name, but the libraries they import would still be looked up there.
# GDI+ too: the system's loader knows it only from Windows 10 on.
#
# quillrun_delay_import(<name>) makes <name> an imported target, so that
# every `target_link_libraries(... <name>)` of the tree, and of the
# third-party libraries' link interfaces, links the delay import instead of
# the toolchain's import library. The build's import check
# (tools/check_xp_imports.py) fails when one still comes in the ordinary way.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(quillrun_delay_import name)
  find_library(QUILLRUN_IMPORT_LIB_${name} NAMES lib${name}.a REQUIRED)
  set(import_lib ${QUILLRUN_IMPORT_LIB_${name}})
  set(output ${CMAKE_BINARY_DIR}/delay_imports/lib${name}_delay.a)
  set(tool ${PROJECT_SOURCE_DIR}/tools/make_delay_import.py)
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${tool} --nm ${CMAKE_NM} --dlltool ${CMAKE_DLLTOOL} --dll ${name}.dll
            --import-lib ${import_lib} --output ${output}
    DEPENDS ${tool} ${import_lib}
    COMMENT "Delay import of ${name}.dll")
  add_custom_target(delay_import_${name} DEPENDS ${output})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${output})
  add_dependencies(${name} delay_import_${name})
endfunction()

foreach(name comctl32 crypt32 version iphlpapi gdiplus)
  quillrun_delay_import(${name})
endforeach()
