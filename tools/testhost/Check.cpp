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
} // namespace testhost
