# Keeps the folders' dependencies as the README's layout table states them: a target may be
# forbidden to link anything whose name matches one of a few patterns, directly or through the
# targets it links. The check runs when the whole project is configured, after every
# target_link_libraries call, and fails the configure with the chain that leads to the link.
#
#   lackprov_forbid_links(link ${LACKPROV_ANY_QT})
#   lackprov_forbid_links(instrument "^Qt[0-9]*::(Gui|Widgets)$")

# Any Qt library: an imported Qt target, or a Qt library named by its file.
set(LACKPROV_ANY_QT "^Qt[0-9]*::" "(^|/)(lib)?Qt[0-9]")

function(lackprov_forbid_links target)
    if(ARGC LESS 2)
        message(FATAL_ERROR "lackprov_forbid_links(${target}) names no pattern")
    endif()
    # Deferred to the end of the top-level directory, so links added later are seen as well;
    # the arguments are quoted now because a deferred call would read variables only then.
    set(arguments "[==[${target}]==]")
    foreach(pattern IN LISTS ARGN)
        string(APPEND arguments " [==[${pattern}]==]")
    endforeach()
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] CALL _lackprov_check_forbidden_links ${arguments})")
endfunction()

function(_lackprov_check_forbidden_links target)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "lackprov_forbid_links: no target ${target}")
    endif()
    set(patterns ${ARGN})
    set(seen "")
    set(queue "${target}")
    set(via_${target} "${target}")
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${current}")
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(aliased ${current} ALIASED_TARGET)
        set(links "")
        if(aliased)
            list(APPEND links "${aliased}")
        endif()
        get_target_property(type ${current} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
        if(usage)
            list(APPEND links ${usage})
        endif()
        foreach(item IN LISTS links)
            # $<LINK_ONLY:Qt6::Core> and the like: the names inside count as links too.
            string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" name "${item}")
            foreach(pattern IN LISTS patterns)
                if(name MATCHES "${pattern}")
                    message(FATAL_ERROR
                        "${target} must not link ${name} (matches \"${pattern}\"): "
                        "${via_${current}} -> ${name}")
                endif()
            endforeach()
            if(NOT DEFINED via_${name})
                set(via_${name} "${via_${current}} -> ${name}")
            endif()
            list(APPEND queue "${name}")
        endforeach()
    endwhile()
endfunction()
