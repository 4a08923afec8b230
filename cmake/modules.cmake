# tavizo_module(NAME DEPS ...): the static library tavizo_NAME from src/NAME/*.cpp.
# A module without sources yet is an interface library, so the chain of modules
# links whatever has been written so far.
function(tavizo_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(tavizo_${name} STATIC ${sources})
    target_include_directories(tavizo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavizo_${name} PUBLIC ${ARG_DEPS} spdlog::spdlog fmt::fmt)
  else()
    add_library(tavizo_${name} INTERFACE)
    target_include_directories(tavizo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tavizo_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
