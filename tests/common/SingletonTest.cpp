#include "common/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

struct CLeased {
    ~CLeased()
    {
        alive = false;
        destroyedOn = std::this_thread::get_id();
    }
    std::atomic<bool> alive{true};
    static inline std::thread::id destroyedOn;
};
using LeasedHolder = CSingletonHolder<CLeased>;

TEST(SingletonHolder, DestroyWaitsForEveryLeaseAndDeletesOnItsOwnThread)
{
    LeasedHolder::Instance();
    std::shared_ptr<CLeased> lease = LeasedHolder::Existing();
    ASSERT_TRUE(lease);
    std::thread destroyer([] { LeasedHolder::Destroy(); });
    const std::thread::id destroyerId = destroyer.get_id();
    while (LeasedHolder::Existing())  // unpublished first
        std::this_thread::yield();
    EXPECT_TRUE(lease->alive) << "deleted under a reader's lease";
    lease.reset();
    destroyer.join();
    EXPECT_EQ(CLeased::destroyedOn, destroyerId);
    EXPECT_EQ(LeasedHolder::Existing(), nullptr);
    EXPECT_NE(LeasedHolder::Instance(), nullptr) << "a later Instance() makes a new one";
    LeasedHolder::Destroy();
}

// An object whose destruction waits for a worker that looks the object up meanwhile.
struct CJoinsALookup {
    ~CJoinsALookup();
    bool workerSawNull = false;
};
using LookupHolder = CSingletonHolder<CJoinsALookup>;
CJoinsALookup::~CJoinsALookup()
{
    std::thread worker([this] { workerSawNull = LookupHolder::Existing() == nullptr; });
    worker.join();
    EXPECT_TRUE(workerSawNull);
}

TEST(SingletonHolder, AThreadTheDestructorWaitsForMayLookTheObjectUp)
{
    LookupHolder::Instance();
    LookupHolder::Destroy();  // must end: the lookup neither blocks nor finds the object being deleted
    EXPECT_EQ(LookupHolder::Existing(), nullptr);
}

} // namespace
