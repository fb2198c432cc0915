// A test fixture that talks to one built engine program as an interface
// does: started, "uci" answered, and ended by "quit" after the test (which
// it must leave with exit code 0).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine_process.h"

class UciSessionTest : public ::testing::Test {
protected:
    void start(const char* program) {
        engine_ = std::make_unique<EngineProcess>(program);
        engine_->send("uci");
        ASSERT_FALSE(engine_->read_until("uciok", 20000).empty());
    }
    void TearDown() override {
        if (!engine_) return;
        engine_->send("quit");
        EXPECT_EQ(engine_->wait_exit(10000), 0);
    }
    std::unique_ptr<EngineProcess> engine_;
};
