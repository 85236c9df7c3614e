# Read by CTest after the tests are listed: the tests whose children go on running the test program's own code after
# fork(), rather than another program, carry the label "forks" beside their program's. The thread sanitizer cannot
# follow a child of a program with threads, so its runs leave them out: ctest -LE forks.
foreach(program IN ITEMS base storage gui_model studio)
    foreach(test IN LISTS ${program}_test_TESTS)
        if(test MATCHES "^storage\\.(EntryUpserts\\.LeaveFilesAndStoreAsTheyWereWhenTheDiskIsFull|StoreOpening\\.EightProcessesOpeningANewStoreAllSucceed|SyncResilience\\.AStoppedSyncLeavesEachLocaleWholeOrUntouched|SyncResilience\\.AStoreThatWasKilledOrSharedEndsLikeAFreshOne|LargeLocales\\.ASyncKilledBeforeATargetsStatesAreRefreshedLeavesThemToTheNext|LargeLocales\\.ASyncKilledBetweenThePartsOfALocaleLeavesItToTheNext|FollowedSync\\.ASyncKilledBeforeALocalesIndexesAreWrittenLeavesThemToTheNextAndNoWrongHit)$"
           OR test MATCHES "^base\\.Parallel\\.AChildForkedAtAnyMomentRunsItsLoopsAlone$"
           OR test MATCHES "^gui_model\\.Settings\\.TwoProcessesSavingAtOnceNeverTearTheFile$"
           OR test MATCHES "^gui_model\\.Writers/DurableWrites\\."
           OR test MATCHES "^studio\\.SaveFaults\\.AKill")
            set_tests_properties(${test} PROPERTIES LABELS "${program};forks")
        endif()
    endforeach()
endforeach()
