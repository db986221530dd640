#include "Probe.h"

#include "runtime/Block.h"
#include "runtime/RefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A receiver that is lent a block for a call and keeps a reference of its own.
class Keeper {
public:
    void keep(Block<int(int)>& block) { m_kept.push_back(block.copy()); }
    std::vector<Ref<Block<int(int)>>>& kept() { return m_kept; }

private:
    std::vector<Ref<Block<int(int)>>> m_kept;
};

TEST(Block, CallsItsFunctionWithoutTouchingTheCount)
{
    auto add = Block<int(int, int)>::create([](int a, int b) { return a + b; });
    EXPECT_EQ(add->retainCount(), 1);
    EXPECT_EQ((*add)(2, 3), 5);
    EXPECT_EQ(add->retainCount(), 1);

    std::string seen;
    auto take = Block<void(const std::string&)>::create([&](const std::string& text) { seen = text; });
    (*take)("passed");
    EXPECT_EQ(seen, "passed");
}

TEST(Block, CopyTakesAReferenceToTheSameBlock)
{
    auto block = Block<int(int)>::create([](int x) { return x * 2; });
    Ref<Block<int(int)>> copy = block->copy();
    EXPECT_EQ(copy.ptr(), block.ptr());
    EXPECT_EQ(block->retainCount(), 2);
    EXPECT_EQ((*copy)(21), 42);
}

TEST(Block, ACopyOutlivesTheCallItWasLentFor)
{
    Keeper keeper;
    {
        auto block = Block<int(int)>::create([](int x) { return x + 1; });
        keeper.keep(block);
    }
    ASSERT_EQ(keeper.kept().size(), 1u);
    EXPECT_EQ(keeper.kept()[0]->retainCount(), 1);
    EXPECT_EQ((*keeper.kept()[0])(1), 2);
}

TEST(Block, CapturedStateGoesWithTheLastReference)
{
    std::vector<std::string> log;
    const int64_t liveBefore = RTObject::liveObjectCountForTesting();
    RefPtr<Block<int(int)>> copy;
    {
        Ref<Probe> captured = Probe::create("captured");
        captured->addDestructionObserverForTesting([&] { log.push_back("captured destroyed"); });
        auto block
            = Block<int(int)>::create([captured](int x) { return x + static_cast<int>(captured->name().size()); });
        EXPECT_EQ(captured->retainCount(), 2);
        copy = block->copy();
    }
    EXPECT_TRUE(log.empty()) << "the copy still holds the block, and the block its captures";
    EXPECT_EQ((*copy)(0), 8);
    log.push_back("releasing the copy");
    copy = nullptr;
    EXPECT_EQ(log, (std::vector<std::string> { "releasing the copy", "captured destroyed" }));
    EXPECT_EQ(RTObject::liveObjectCountForTesting(), liveBefore);
}

} // namespace
