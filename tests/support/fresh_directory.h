#pragma once
// Runs a test program in a fresh directory of its own, with its own registry file, so that
// error_log.txt and registry values never land in the build tree or the user's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lftest {

class FreshDirectory : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/lf_tests_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
        setenv("XDG_CONFIG_HOME", (std::string(pattern) + "/config").c_str(), 1);
    }
};

}  // namespace lftest
