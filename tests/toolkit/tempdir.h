/*
 * Provides a gtest fixture that makes a fresh temporary directory in SetUp, exposes its path as
 * dir and drops it in TearDown, with helpers that join names onto it and write or read whole files
 * through orvotest. ScopedEnv sets or unsets one environment variable and puts the earlier state
 * back when it leaves scope.
 */
#pragma once
// A fresh folder per test, removed afterwards, and small file helpers.

#include "common/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace orvo::testing {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_NO_THROW in SetUp ends the test at once if creating the directory throws, leaving
        // dir empty.
        ASSERT_NO_THROW(tmp_.emplace("orvo-toolkit"));
        dir = tmp_->path;
    }
    void TearDown() override { tmp_.reset(); }

    std::string path(const std::string &name) const { return (dir / name).string(); }

    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string p = path(name);
        orvotest::writeBytes(p, bytes);
        return p;
    }

    static std::string read(const std::string &p) { return orvotest::readBytes(p); }

    std::filesystem::path dir;

private:
    std::optional<orvotest::TempDir> tmp_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : mName(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char *old = std::getenv(name)) {
            mHad = true;
            mOld = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHad)
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    // Copying is deleted so the saved value is restored exactly once.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string mName, mOld;
    bool mHad = false;
};

}   // namespace orvo::testing
