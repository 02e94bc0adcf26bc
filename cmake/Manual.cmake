# The operator's manual: docs/bruksanvisning.md made into one HTML page with its pictures beside it,
#   <build>/manual/bruksanvisning.html, <build>/manual/bilder/*.png
# by python3 with Python-Markdown (Debian: python3-markdown), so the Windows cross build makes the
# same page. The pictures in docs/bilder/ are screenshots of the real program that the test run
# renews. The Debian package installs the page in share/lackprov/bruksanvisning/; the Windows
# setup program ships the folder beside lackprov.exe. The program opens it on F1.

set(LACKPROV_MANUAL_DIR ${CMAKE_BINARY_DIR}/manual)
set(LACKPROV_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/docs/bruksanvisning.md)

# The first python3 that has Python-Markdown: the system's own, also where another python3 comes
# first on PATH.
if(NOT LACKPROV_MANUAL_PYTHON)
    find_program(_lackprov_python3_system python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(_lackprov_python3_path python3)
    foreach(candidate IN ITEMS ${_lackprov_python3_system} ${_lackprov_python3_path})
        execute_process(COMMAND ${candidate} -c "import markdown" RESULT_VARIABLE _no_markdown
                        OUTPUT_QUIET ERROR_QUIET)
        if(_no_markdown EQUAL 0)
            set(LACKPROV_MANUAL_PYTHON ${candidate} CACHE FILEPATH
                "python3 with Python-Markdown, which makes the operator's manual")
            break()
        endif()
    endforeach()
endif()
if(NOT LACKPROV_MANUAL_PYTHON)
    message(FATAL_ERROR "The operator's manual needs python3 with Python-Markdown "
                        "(Debian: apt-get install python3-markdown)")
endif()

# Built from a fresh clone, the build tree also carries the licence the program shows there.
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE COPYONLY)
endif()

file(GLOB LACKPROV_MANUAL_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/bilder/*.png)
add_custom_command(
    OUTPUT ${LACKPROV_MANUAL_DIR}/bruksanvisning.html
    COMMAND ${LACKPROV_MANUAL_PYTHON} ${PROJECT_SOURCE_DIR}/docs/build_manual.py
            --version ${PROJECT_VERSION} ${LACKPROV_MANUAL_SOURCE} ${LACKPROV_MANUAL_DIR}
    DEPENDS ${LACKPROV_MANUAL_SOURCE} ${PROJECT_SOURCE_DIR}/docs/build_manual.py
            ${LACKPROV_MANUAL_PICTURES}
    COMMENT "Operator's manual: ${LACKPROV_MANUAL_DIR}/bruksanvisning.html"
    VERBATIM)
add_custom_target(lackprov_manual ALL DEPENDS ${LACKPROV_MANUAL_DIR}/bruksanvisning.html)

if(NOT WIN32)
    include(GNUInstallDirs)
    install(DIRECTORY ${LACKPROV_MANUAL_DIR}/
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lackprov/bruksanvisning)
endif()
