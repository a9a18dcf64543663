#include "tests/support/InMemoryPreferences.h"
