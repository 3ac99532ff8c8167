/*
 * Keeps one process-wide yield function, which setYieldFunction replaces and yieldToOthers calls
 * only while it is set.
 */
#include "metadata/stream/Yield.h"

namespace metadata {
namespace {

std::function<void()>& yieldFunction()
{
    static std::function<void()> yield;
    return yield;
}

} // namespace

void setYieldFunction(std::function<void()> yield)
{
    yieldFunction() = std::move(yield);
}

void yieldToOthers()
{
    if (const std::function<void()>& yield = yieldFunction())
        yield();
}

} // namespace metadata
