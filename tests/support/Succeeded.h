#pragma once

#include "store/base/Result.h"

#include <gtest/gtest.h>

namespace kivora::testing {

// Passes for a successful result; a failed one is shown with its cause's message.
template <typename T>::testing::AssertionResult succeeded(const Result<T>& result) {
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failureMessage(result.failure()).toStdString();
}

} // namespace kivora::testing
