# The hardening a Debian package is expected to carry: checked string and
# memory functions, stack canaries, relocations read-only and bound at start,
# and a position-independent program. The sanitizer and fuzz builds bring their
# own instrumentation and go without.
option(TAVIZO_HARDEN "Build with the usual hardening flags" ON)
if(TAVIZO_HARDEN AND NOT TAVIZO_SANITIZE AND NOT TAVIZO_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # The checked functions need optimisation: without it glibc only warns.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
