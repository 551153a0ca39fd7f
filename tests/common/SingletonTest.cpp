#include "common/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// An object owned by its publisher: the holder answers it while it is published, a reader's lease holds its
// withdrawal back, and the holder never deletes it.
struct COwnedElsewhere {
    std::atomic<bool> alive{true};
};
using OwnedHolder = CSingletonHolder<COwnedElsewhere>;

TEST(SingletonHolder, PublishedObjectIsAnsweredUntilWithdrawnAndNeverDeletedByTheHolder)
{
    auto own = std::make_unique<COwnedElsewhere>();
    {
        CPublication<COwnedElsewhere> published(*own);
        EXPECT_EQ(OwnedHolder::Instance(), own.get());
        COwnedElsewhere other;
        EXPECT_FALSE(OwnedHolder::Publish(other)) << "one shared object at a time";
        OwnedHolder::Withdraw(other);  // not the shared one: nothing changes
        std::shared_ptr<COwnedElsewhere> lease = OwnedHolder::Existing();
        ASSERT_EQ(lease.get(), own.get());
        std::atomic<bool> withdrawn{false};
        std::thread withdrawer([&] {
            OwnedHolder::Withdraw(*own);
            withdrawn = true;
        });
        while (OwnedHolder::Existing())  // unpublished first
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(withdrawn) << "withdrawn under a reader's lease";
        lease.reset();
        withdrawer.join();
        EXPECT_TRUE(withdrawn);
    }
    EXPECT_TRUE(own->alive);
    EXPECT_EQ(OwnedHolder::Existing(), nullptr);

    // Destroy() unpublishes a published object without deleting it; its publication then withdraws nothing.
    {
        CPublication<COwnedElsewhere> published(*own);
        OwnedHolder::Destroy();
        EXPECT_EQ(OwnedHolder::Existing(), nullptr);
        COwnedElsewhere* made = OwnedHolder::Instance();
        EXPECT_NE(made, own.get()) << "a later Instance() makes one of the holder's own";
    }
    EXPECT_NE(OwnedHolder::Existing(), nullptr) << "the publication withdrew only its own object";
    OwnedHolder::Destroy();
    EXPECT_TRUE(own->alive);
}

} // namespace
