// The run's pool of transfer handles: a handle given back is the next one taken (with its connections), the
// pool keeps a bounded number, and a pool nobody holds any more is gone with its handles.
#include "acquisition/ConnectionPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(AcquisitionConnectionPool, HandleGivenBackLastIsTakenFirst)
{
    auto pool = std::make_shared<CConnectionPool>();
    CPooledTransfer first = pool->Take(), second = pool->Take();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    void* warm = second.Get();
    second.Release();
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(pool->IdleCount(), 1u);
    CPooledTransfer again = pool->Take();
    EXPECT_EQ(again.Get(), warm);
    EXPECT_EQ(pool->IdleCount(), 0u);
}

TEST(AcquisitionConnectionPool, KeepsAtMostItsBoundIdle)
{
    auto pool = std::make_shared<CConnectionPool>();
    {
        std::vector<CPooledTransfer> taken;
        for (size_t i = 0; i < CConnectionPool::kMaxIdle + 3; ++i)
            taken.push_back(pool->Take());
    }
    EXPECT_EQ(pool->IdleCount(), CConnectionPool::kMaxIdle);
}

TEST(AcquisitionConnectionPool, APoolEndsWithItsLastHolder)
{
    std::weak_ptr<CConnectionPool> ended;
    {
        auto run = std::make_shared<CConnectionPool>();
        ended = run;
        CPooledTransfer transfer = run->Take();
        run.reset();
        EXPECT_FALSE(ended.expired()) << "a handle out holds its pool";
    }
    EXPECT_TRUE(ended.expired());
}
