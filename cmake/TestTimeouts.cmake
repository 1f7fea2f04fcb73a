# CTest's TIMEOUT is a wall-clock limit: the last resort for a hang that nothing inside the test ends
# sooner (the tests' waits and the callers' watchdogs count with FaultLimit, tests/FaultLimit.h, which a
# loaded machine does not hurry). Each TIMEOUT is written for the normal build, at least two and a half
# times what the test takes there on the busy development machine; lumaris_scale_test_timeouts(), called
# at the end of each directory that sets one, multiplies them for the sanitizer builds, whose code runs
# several times slower (docs/tests.md, "Limits only a fault reaches").
if(LUMARIS_TSAN)
    set(LUMARIS_TEST_TIME_SCALE 5)
elseif(LUMARIS_ASAN)
    set(LUMARIS_TEST_TIME_SCALE 3)
else()
    set(LUMARIS_TEST_TIME_SCALE 1)
endif()

function(lumaris_scale_test_timeouts)
    get_directory_property(tests TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(timeout)
            math(EXPR timeout "${timeout} * ${LUMARIS_TEST_TIME_SCALE}")
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
endfunction()
