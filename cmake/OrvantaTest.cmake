# orvanta_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [XVFB] [WM] [KEYRING]
#                  [TIMEOUT <s>])
#
# Registers a QtTest executable with ctest. Every test runs through run_isolated.sh: its own
# network namespace with only loopback up, private HOME and XDG folders, the offscreen platform
# (or a private Xvfb with XVFB; with WM, a private Xvfb managed by openbox) and, with KEYRING, a
# private unlocked Secret Service.
set(ORVANTA_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/run_isolated.sh)

# The sanitizer build's tests stop at the first finding, leaks included; the only leaks let
# through are those inside system libraries, listed with their reasons in the suppressions file.
# The programs a test starts (the application, the simulator) inherit the same settings.
set(ORVANTA_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan_suppressions.txt)
set(ORVANTA_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${ORVANTA_SANITIZER_SUPPRESSIONS}:print_suppressions=0")

function(orvanta_add_test)
    cmake_parse_arguments(T "XVFB;WM;KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE orvanta_warnings Qt6::Test ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set(flags)
    if(T_WM)
        list(APPEND flags --wm)
    elseif(T_XVFB)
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
    set(environment
        "ORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVANTA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    if(ORVANTA_SANITIZE)
        # Instrumented code runs several times slower: the same hang limits, scaled.
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
        list(APPEND environment ${ORVANTA_SANITIZER_ENVIRONMENT} "QTEST_FUNCTION_TIMEOUT=360000")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
endfunction()
