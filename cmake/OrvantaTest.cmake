# orvanta_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [XVFB] [KEYRING] [TIMEOUT <s>])
#
# Registers a QtTest executable with ctest. Every test runs through run_isolated.sh: its own
# network namespace with only loopback up, private HOME and XDG folders, the offscreen platform
# (or a private Xvfb with XVFB) and, with KEYRING, a private unlocked Secret Service.
set(ORVANTA_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/run_isolated.sh)

function(orvanta_add_test)
    cmake_parse_arguments(T "XVFB;KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE orvanta_warnings Qt6::Test ${T_LIBS})
    # Each test links the whole application statically; without its debug sections a test
    # binary is a tenth of the size. The sanitizer build keeps them for its reports.
    if(NOT ORVANTA_SANITIZE)
        target_link_options(${T_NAME} PRIVATE -Wl,--strip-debug)
    endif()
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set(flags)
    if(T_XVFB)
        list(APPEND flags --xvfb)
    endif()
    if(T_KEYRING)
        list(APPEND flags --keyring)
    endif()
    add_test(NAME ${T_NAME}
        COMMAND ${ORVANTA_TEST_LAUNCHER} ${flags} -- $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "ORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVANTA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
