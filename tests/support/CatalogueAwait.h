#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace sorvane::test {

// Starts an operation that reports through a completion and waits for what it reports.
// The slot is shared so a late completion after a timed-out wait touches nothing freed.
// An operation may be a dozen requests, each slow under the sanitizers on a busy machine.
template <typename R, typename Start>
R awaitResult(Start start, int timeoutMs = 20000)
{
    auto slot = std::make_shared<std::optional<R>>();
    start([slot](R r) { *slot = std::move(r); });
    EXPECT_TRUE(waitUntil([&] { return slot->has_value(); }, timeoutMs)) << "the operation never completed";
    return slot->value_or(R{});
}

} // namespace sorvane::test
