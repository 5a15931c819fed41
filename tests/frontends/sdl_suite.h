#pragma once
// The fixture of the window's tests and measures: one private X server for the suite, started
// before its first test and stopped after its last, and two temporary folders a test.
#include "frontends/sdl_session.h"
#include <gtest/gtest.h>

class XServerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new XServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->why(); }
    inline static XServer* server_ = nullptr;
    TempDir dir; // the window's folder
    TempDir ref; // the headless run's folder
};
