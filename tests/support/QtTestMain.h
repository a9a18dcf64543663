#pragma once

namespace orv::test {

// The body of the Qt tests' main: the application object, then every test. A test program with a main of
// its own prepares the process first and then calls this.
int runQtTests(int argc, char** argv);

}  // namespace orv::test
