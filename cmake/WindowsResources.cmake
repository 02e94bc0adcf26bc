# lackprov.exe's Windows resources and the setup program's names, all from the project's version
# and names (top-level CMakeLists.txt) and from the one icon drawing that the Debian package also
# installs:
#   <build>/windows/lackprov.ico      the program's, the Start-menu entry's and the setup's icon
#   <build>/windows/lackprov.rc       icon, version information and manifest of lackprov.exe
#   <build>/windows/lackprov.nsh      the defines packaging/windows/lackprov.nsi reads
#
#   lackprov_add_windows_resources(lackprov)

function(lackprov_add_windows_resources target)
    enable_language(RC)
    set(dir ${CMAKE_BINARY_DIR}/windows)
    set(drawing ${PROJECT_SOURCE_DIR}/packaging/se.lackprov.Lackprov.svg)
    set(LACKPROV_VERSION_QUAD
        "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(LACKPROV_ICON_FILE ${dir}/lackprov.ico)
    set(LACKPROV_MANIFEST_FILE ${dir}/lackprov.manifest)

    # Explorer, the taskbar and Alt+Tab pick the size they need, up to 256 px on a large display.
    find_program(LACKPROV_RSVG_CONVERT rsvg-convert)
    find_program(LACKPROV_ICOTOOL icotool)
    set(resource_definitions "")
    set(resource_files "")
    if(LACKPROV_RSVG_CONVERT AND LACKPROV_ICOTOOL)
        set(sizes 16 20 24 32 40 48 64 256)
        set(render_commands "")
        set(small_images "")
        foreach(size IN LISTS sizes)
            list(APPEND render_commands COMMAND ${LACKPROV_RSVG_CONVERT} -w ${size} -h ${size}
                 -o ${dir}/icon-${size}.png ${drawing})
            if(NOT size EQUAL 256)
                list(APPEND small_images ${dir}/icon-${size}.png)
            endif()
        endforeach()
        # The 256 px image stays PNG-compressed inside the icon, as Windows expects it.
        add_custom_command(
            OUTPUT ${LACKPROV_ICON_FILE}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            ${render_commands}
            COMMAND ${LACKPROV_ICOTOOL} -c -o ${LACKPROV_ICON_FILE} ${small_images}
                    -r ${dir}/icon-256.png
            DEPENDS ${drawing}
            VERBATIM)
        list(APPEND resource_definitions LACKPROV_ICON)
        list(APPEND resource_files ${LACKPROV_ICON_FILE})
    else()
        message(WARNING "lackprov.exe gets no icon: rsvg-convert (librsvg) and icotool (icoutils) "
                        "draw it, and one of them was not found")
    endif()

    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lackprov.manifest.in
                   ${LACKPROV_MANIFEST_FILE} @ONLY)
    if(MSVC)
        # Microsoft's linker writes a manifest of its own and merges this one into it.
        target_sources(${target} PRIVATE ${LACKPROV_MANIFEST_FILE})
    else()
        list(APPEND resource_definitions LACKPROV_MANIFEST)
        list(APPEND resource_files ${LACKPROV_MANIFEST_FILE})
    endif()

    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lackprov.rc.in ${dir}/lackprov.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/lackprov.rc)
    # The resource compiler's includes are not tracked: a new icon or manifest rebuilds it.
    set_source_files_properties(${dir}/lackprov.rc PROPERTIES
        COMPILE_DEFINITIONS "${resource_definitions}"
        OBJECT_DEPENDS "${resource_files}")

    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lackprov.nsh.in ${dir}/lackprov.nsh
                   @ONLY)
endfunction()
