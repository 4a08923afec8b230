# Included by the install script (`cmake --install` and cpack): lays down the
# menu entry with Exec naming the installed program under the final prefix.
# DESTDIR only stages the files, so the path never includes it.
get_filename_component(tavizo_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(IS_ABSOLUTE "${TAVIZO_BINDIR}")
  set(tavizo_program "${TAVIZO_BINDIR}/tavizo")
else()
  set(tavizo_program "${tavizo_prefix}/${TAVIZO_BINDIR}/tavizo")
endif()
if(tavizo_program MATCHES "[\n\r]")
  message(FATAL_ERROR "the install prefix holds a line break: ${tavizo_prefix}")
endif()

# The command line as a desktop entry wants it: a path with a reserved
# character goes in double quotes with ", `, $ and \ escaped; % is a field
# code's mark; and the key file's own escaping doubles every backslash.
set(tavizo_exec "${tavizo_program}")
if(tavizo_exec MATCHES "[ \t\"'\\\\<>~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" tavizo_exec "${tavizo_exec}")
  string(REPLACE "\"" "\\\"" tavizo_exec "${tavizo_exec}")
  string(REPLACE "`" "\\`" tavizo_exec "${tavizo_exec}")
  string(REPLACE "$" "\\$" tavizo_exec "${tavizo_exec}")
  set(tavizo_exec "\"${tavizo_exec}\"")
endif()
string(REPLACE "%" "%%" tavizo_exec "${tavizo_exec}")
string(REPLACE "\\" "\\\\" tavizo_exec "${tavizo_exec}")

file(READ "${TAVIZO_DESKTOP_ENTRY}" tavizo_entry)
string(FIND "${tavizo_entry}" "\nExec=tavizo\n" tavizo_at)
if(tavizo_at EQUAL -1)
  message(FATAL_ERROR "${TAVIZO_DESKTOP_ENTRY} has no line `Exec=tavizo` to complete")
endif()
string(REPLACE "\nExec=tavizo\n" "\nExec=${tavizo_exec}\n" tavizo_entry "${tavizo_entry}")

# Staged per prefix, so an install and a package built side by side never
# share the file.
string(MD5 tavizo_key "${tavizo_prefix}")
get_filename_component(tavizo_name "${TAVIZO_DESKTOP_ENTRY}" NAME)
set(tavizo_staged "${TAVIZO_DESKTOP_STAGE}/${tavizo_key}/${tavizo_name}")
file(WRITE "${tavizo_staged}" "${tavizo_entry}")
if(IS_ABSOLUTE "${TAVIZO_APPLICATIONS_DIR}")
  set(tavizo_applications "${TAVIZO_APPLICATIONS_DIR}")
else()
  set(tavizo_applications "${tavizo_prefix}/${TAVIZO_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${tavizo_applications}" TYPE FILE FILES "${tavizo_staged}")
