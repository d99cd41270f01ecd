# Who a package made from this tree names as its maintainer and who signs
# its changelog: the person who makes it, since the project has no address
# of its own to put there. They are found as Debian's own tools (dch,
# debuild) find them, when the package or the installation is made, not
# when the tree is configured:
#   DEBFULLNAME (else NAME) and DEBEMAIL (else EMAIL), which may also be
#   written "Name <address>";
#   else the local account: its full name from the password database (else
#   the user name) and user@host, with the machine's fully qualified name.
function(photoviewer_packager out)
    set(name "$ENV{DEBFULLNAME}")
    if(name STREQUAL "")
        set(name "$ENV{NAME}")
    endif()
    set(mail "$ENV{DEBEMAIL}")
    if(mail STREQUAL "")
        set(mail "$ENV{EMAIL}")
    endif()
    if(mail MATCHES "^(.*[^ ]) *<([^>]+)>$")
        if(name STREQUAL "")
            set(name "${CMAKE_MATCH_1}")
        endif()
        set(mail "${CMAKE_MATCH_2}")
    endif()
    if(mail STREQUAL "" OR name STREQUAL "")
        execute_process(COMMAND id -un OUTPUT_VARIABLE user
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(mail STREQUAL "")
        cmake_host_system_information(RESULT host QUERY FQDN)
        set(mail "${user}@${host}")
    endif()
    if(name STREQUAL "")
        execute_process(COMMAND getent passwd "${user}" OUTPUT_VARIABLE entry
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(entry MATCHES "^[^:]*:[^:]*:[^:]*:[^:]*:([^:,]+)")
            set(name "${CMAKE_MATCH_1}")
        else()
            set(name "${user}")
        endif()
    endif()
    set(${out} "${name} <${mail}>" PARENT_SCOPE)
endfunction()
