#include "engine/graphics/SharedImage.h"

#include "engine/graphics/MemoryImage.h"
#include "tests/graphics/GraphicsTestHost.h"

#include <atomic>
#include <thread>

using namespace Vell;

using SharedImageHandleTest = GraphicsTest;

TEST_F(SharedImageHandleTest, CountsAndPurgeFlagTable) {
    MemoryImage image;
    SharedImage record;
    record.mImage = &image;
    {
        SharedImageHandle a;
        a.AssignShared(&record);
        EXPECT_EQ(record.mRefCount, 1);
        {
            SharedImageHandle b(a);
            EXPECT_EQ(record.mRefCount, 2);
            EXPECT_EQ(b.GetImage(), &image);
            EXPECT_EQ(b.AsMemoryImage(), &image);
        }
        EXPECT_EQ(record.mRefCount, 1);
        EXPECT_EQ(mHost.mPurgeCount, 0);
        SharedImageHandle c;
        c = a;
        SharedImageHandle& same = c;
        c = same; // self-assignment keeps the reference
        EXPECT_EQ(record.mRefCount, 2);
        EXPECT_EQ(mHost.mPurgeCount, 0);
    }
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_EQ(mHost.mPurgeCount, 1); // raised once, at the last release
}

TEST_F(SharedImageHandleTest, UnsharedImagesAreNeverOwned) {
    auto* image = new MemoryImage;
    SharedImage record;
    MemoryImage recordImage;
    record.mImage = &recordImage;
    {
        SharedImageHandle a;
        a.AssignShared(&record);
        a.AssignUnshared(image); // releases the record first
        EXPECT_EQ(record.mRefCount, 0);
        EXPECT_EQ(mHost.mPurgeCount, 1);
        EXPECT_EQ(a.GetImage(), image);
        EXPECT_EQ(a.GetSharedImage(), nullptr);
        SharedImageHandle b(a);
        EXPECT_EQ(b.GetImage(), image);
        SharedImageHandle c;
        c.Assign(a); // the unshared image is not taken
        EXPECT_EQ(c.GetImage(), nullptr);
    }
    EXPECT_EQ(mHost.GetImageCount(), 2u); // neither handle deleted it
    delete image;

    SharedImageHandle empty;
    empty.Release();
    EXPECT_EQ(empty.GetImage(), nullptr);
    EXPECT_EQ(mHost.mPurgeCount, 1);
}

TEST_F(SharedImageHandleTest, NonMemoryImageGivesNullMemoryImage) {
    Image plain;
    SharedImageHandle h;
    h.AssignUnshared(&plain);
    EXPECT_EQ(h.AsMemoryImage(), nullptr);
}

TEST_F(SharedImageHandleTest, HandlesOfOneRecordCountRightAcrossThreads) {
    // The loading thread and the main thread copy and release handles of the same record at once.
    MemoryImage image;
    SharedImage record;
    SharedImageHandle held;
    held.AssignShared(&record);
    std::atomic<int> ready{0};
    const auto churn = [&held, &ready] {
        for (++ready; ready < 2;) {  // both start together, so that the two really overlap
        }
        for (int i = 0; i < 200000; ++i) {
            SharedImageHandle copy(held);
            SharedImageHandle other;
            other = copy;
        }
    };
    std::thread loader(churn);
    // Meanwhile the record's image is filled in, as the loader does once it has decoded the file.
    std::thread filler([&record, &image] { record.mImage = &image; });
    churn();
    filler.join();
    loader.join();
    EXPECT_EQ(record.mRefCount, 1);
    EXPECT_EQ(held.GetImage(), &image);
    EXPECT_EQ(mHost.mPurgeCount, 0);
}
