// What the picker tests share: a target that records the answers it gets.
#pragma once

#include "platform/values/Value.h"

#include <QObject>
#include <gtest/gtest.h>

#include <vector>

namespace ziv::test {

struct AnswerTarget : QObject {
    std::vector<Value> answers;
    auto action()
    {
        return [this](const Value& value) { answers.push_back(value); };
    }
};

} // namespace ziv::test
