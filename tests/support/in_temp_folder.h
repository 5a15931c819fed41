#pragma once
// The fixture of tests that run the program record in a fresh folder of their own: the
// current folder is dir from SetUp to TearDown, so the files the program opens by a bare name
// (the configuration file, a capture, a screen file) are the test's alone.
#include "support/test_pc.h"
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

struct MachineInTempFolder : ::testing::Test {
    TempDir dir;
    TestMachine m;
    void SetUp() override {
        char buf[4096];
        old_cwd_ = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override { (void)!chdir(old_cwd_.c_str()); }

  private:
    std::string old_cwd_;
};
