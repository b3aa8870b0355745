# What the update tests share: a key pair made at build time with minisign (no password), the
# loopback HTTPS server and CONNECT proxy, and the C++ fixture that starts them with a throw-away
# certificate authority (tests/update-server).
find_program(MINISIGN_EXECUTABLE minisign)
set(UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/update-test-key)
if(MINISIGN_EXECUTABLE)
  add_custom_command(
    OUTPUT ${UPDATE_TEST_KEY_DIR}/update_test_key.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${UPDATE_TEST_KEY_DIR}
    COMMAND ${MINISIGN_EXECUTABLE} -G -W -f -p ${UPDATE_TEST_KEY_DIR}/test.pub -s ${UPDATE_TEST_KEY_DIR}/test.key
    COMMAND ${CMAKE_COMMAND} -DPUB=${UPDATE_TEST_KEY_DIR}/test.pub -DOUT=${UPDATE_TEST_KEY_DIR}/update_test_key.h
            -P ${CMAKE_SOURCE_DIR}/cmake/update_test_key.cmake
    VERBATIM)
  add_custom_target(update_test_key DEPENDS ${UPDATE_TEST_KEY_DIR}/update_test_key.h)
endif()

add_library(quillane_update_fixture INTERFACE)
target_include_directories(quillane_update_fixture INTERFACE ${CMAKE_SOURCE_DIR}/tests/update-server
                           ${UPDATE_TEST_KEY_DIR})
target_compile_definitions(quillane_update_fixture INTERFACE
  UPDATE_SERVER="${CMAKE_SOURCE_DIR}/tests/update-server/update_server.py"
  CONNECT_PROXY="${CMAKE_SOURCE_DIR}/tests/update-server/connect_proxy.py"
  UPDATE_TEST_KEY="${UPDATE_TEST_KEY_DIR}/test.key"
  UPDATE_TEST_PUB="${UPDATE_TEST_KEY_DIR}/test.pub"
  PYTHON3="/usr/bin/python3")
if(TARGET update_test_key)
  add_dependencies(quillane_update_fixture update_test_key)
endif()
