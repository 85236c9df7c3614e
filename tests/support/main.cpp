/*
 * Initialises GoogleMock, raises the open-file limit and isolates the tests before running them.
 */
#include "base/files.h"
#include "support/environment.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    tarvelin::raise_open_file_limit();
    tarvelin::test::isolate_tests_from_user();
    return RUN_ALL_TESTS();
}
