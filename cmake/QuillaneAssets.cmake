# quillane_asset_table(<target> NAMESPACE <ns> DIR <dir> DEPENDS <files or targets>...)
#
# A static library <target> holding the files of <dir> as a compiled-in asset table (Brotli
# streams included by the assembler, script and inline hash sources); its header
# "<ns>/table.hpp" declares `const webview::AssetTable& <ns>::table()`. DEPENDS names whatever
# produces or changes <dir>; the table is rebuilt when one of them changes.
function(quillane_asset_table target)
  cmake_parse_arguments(ARG "" "NAMESPACE;DIR" "DEPENDS" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}-table)
  set(script ${CMAKE_SOURCE_DIR}/cmake/assets/make-asset-table.mjs)
  add_custom_command(
    OUTPUT ${gen}/table.S ${gen}/table.cpp ${gen}/include/${ARG_NAMESPACE}/table.hpp
    COMMAND ${NODE_EXECUTABLE} ${script} ${ARG_DIR} ${gen} ${ARG_NAMESPACE}
    DEPENDS ${script} ${ARG_DEPENDS}
    COMMENT "Asset table ${ARG_NAMESPACE} from ${ARG_DIR}"
    VERBATIM)
  add_library(${target} STATIC ${gen}/table.S ${gen}/table.cpp)
  target_include_directories(${target} PUBLIC ${gen}/include)
  if(TARGET quillane_webview_assets)
    target_link_libraries(${target} PUBLIC quillane_webview_assets)
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/webview/include)
  endif()
endfunction()
