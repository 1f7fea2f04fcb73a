/*
 * Keeps process-wide pass and fail counts that each check call increments. reportChecks prints the
 * summary and maps any failure to exit status 1.
 */
#include "Check.h"

#include <iostream>

namespace testhost
{
namespace
{
int passed = 0;
int failed = 0;
} // namespace

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "PASS: " : "FAIL: ") << what << std::endl;
    (condition ? passed : failed)++;
}

int numPassedChecks()
{
    return passed;
}

int numFailedChecks()
{
    return failed;
}

int reportChecks()
{
    std::cout << (failed == 0 ? "all checks passed" : std::to_string (failed) + " checks failed")
              << std::endl;
    return failed == 0 ? 0 : 1;
}
} // namespace testhost
