// Readable names for the cases of a parameterised test, made from the case's own text.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// A test name may hold only letters, digits and '_'; anything else becomes '_'.
inline std::string TestName(std::string text) {
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return text;
}

// Name generator for cases that carry a `name` field.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestName(info.param.name);
    }
};

}  // namespace testsupport
