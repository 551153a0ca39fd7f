// The run's pool of transfer handles: a handle given back is the next one taken (with its connections), the
// pool keeps a bounded number, and a pool nobody holds any more is gone with its handles.
#include "acquisition/ConnectionPool.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AcquisitionConnectionPool, HandleGivenBackLastIsTakenFirst)
{
    std::shared_ptr<CConnectionPool> pool = CConnectionPool::Shared();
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
    std::shared_ptr<CConnectionPool> pool = CConnectionPool::Shared();
    {
        std::vector<CPooledTransfer> taken;
        for (size_t i = 0; i < CConnectionPool::kMaxIdle + 3; ++i)
            taken.push_back(pool->Take());
    }
    EXPECT_EQ(pool->IdleCount(), CConnectionPool::kMaxIdle);
}

TEST(AcquisitionConnectionPool, OneRunSharesOnePoolThatEndsWithItsLastHolder)
{
    std::weak_ptr<CConnectionPool> ended;
    {
        std::shared_ptr<CConnectionPool> run = CConnectionPool::Shared();
        EXPECT_EQ(CConnectionPool::Shared(), run);
        CPooledTransfer transfer = CConnectionPool::Shared()->Take();
        run.reset();
        ended = CConnectionPool::Shared();
        EXPECT_FALSE(ended.expired()) << "a handle out holds its pool";
    }
    EXPECT_TRUE(ended.expired());
    EXPECT_EQ(CConnectionPool::Shared()->IdleCount(), 0u);
}
