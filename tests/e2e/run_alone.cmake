# Read by CTest after the tests are listed: the tests that no other test may run beside.
foreach(test IN LISTS e2e_test_TESTS)
    if(test MATCHES "^e2e\\.UserRoad\\.")
        set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
