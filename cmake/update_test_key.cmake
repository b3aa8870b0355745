# Writes the test program's public key (Base64 of the minisign public-key file) as a header.
# cmake -DPUB=<test.pub> -DOUT=<header> -P update_test_key.cmake
file(READ ${PUB} hex HEX)
string(LENGTH "${hex}" n)
# CMake has no Base64: the shell's base64 does it.
execute_process(COMMAND base64 -w0 ${PUB} OUTPUT_VARIABLE b64 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR n EQUAL 0)
  message(FATAL_ERROR "base64 of ${PUB} failed")
endif()
file(WRITE ${OUT} "#define QUILLANE_TEST_PUBKEY \"${b64}\"\n")
