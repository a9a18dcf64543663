#include "tests/support/QtTestMain.h"

// Kept apart from the rest of the shared main, so that a test program with a main of its own links
// that instead of this one.
int main(int argc, char** argv) { return orv::test::runQtTests(argc, argv); }
