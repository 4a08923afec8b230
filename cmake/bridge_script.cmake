# tavizo_bridge_script(TARGET): the bridge's page script, a typed file of the
# page (type-checked with it), built on its own into one plain script and
# embedded as `desktop/bridge_script.hpp`, which TARGET then finds. The desktop
# layer and the bridge's fuzz target both compile the code that injects it.
function(tavizo_bridge_script target)
  find_program(TAVIZO_ESBUILD esbuild HINTS ${PROJECT_SOURCE_DIR}/frontend/node_modules/.bin REQUIRED)
  set(source ${PROJECT_SOURCE_DIR}/frontend/src/host/injected/bridgeScript.ts)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/bridge_script.js)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/generated/desktop/bridge_script.hpp)
  add_custom_command(
    OUTPUT ${script}
    COMMAND ${TAVIZO_ESBUILD} ${source} --format=iife --target=es2020 --charset=ascii --log-level=warning
            --outfile=${script}
    DEPENDS ${source}
    COMMENT "Building the bridge's page script"
    VERBATIM)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${script} -DOUTPUT=${header} -DNAME=bridge_script_text
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${script} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
