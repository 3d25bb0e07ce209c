#include "TestEnv.h"
#include "core/ui/Application.h"
#include <gmock/gmock.h>

// The window tests: the program's own application object, with its last-resort error handler.
int main(int argc, char** argv)
{
    initTestEnvironment();
    Application app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
