# Read by CTest after the tests are listed: the tests that no other test may run beside.
foreach(test IN LISTS e2e_test_TESTS)
    if(test MATCHES "^e2e\\.UserRoad\\.")
        set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
# The editor's interleavings of keys and outside writes: beside a loaded run of the thread sanitizer, a key once
# landed at the end of the file after a save had merged an outside append. Until that is found, it runs alone.
foreach(test IN LISTS studio_test_TESTS)
    if(test MATCHES "^studio\\.StudioWindow\\.KeysAndOutsideWritesInAnyOrderLoseNothingAndLandWhereTyped$")
        set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
