#include "stage_queue.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

TEST(StageQueue, AClosedQueueGivesWhatItHoldsThenTheEndAndTakesNothingMore) {
    StageQueue<int> queue(ItemRoom<int>(3));
    for (int value : {1, 2}) {
        ASSERT_TRUE(queue.push(value));
    }
    queue.close();
    int late = 3;
    EXPECT_FALSE(queue.push(late));
    EXPECT_EQ(late, 3); // a refused item stays with its producer
    EXPECT_FALSE(queue.wait_for_room());
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.try_pop(), 2);
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.pop(), std::nullopt);
}

TEST(StageQueue, AStoppedQueueGivesNothingAndLeavesTheRestForTheEnd) {
    StageQueue<std::unique_ptr<int>> queue(ItemRoom<std::unique_ptr<int>>(2));
    auto first = std::make_unique<int>(7);
    ASSERT_TRUE(queue.push(first));
    EXPECT_EQ(first, nullptr); // moved into the queue
    queue.stop();
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.try_pop(), std::nullopt);
    auto second = std::make_unique<int>(8);
    EXPECT_FALSE(queue.push(second));
    ASSERT_NE(second, nullptr);
    std::vector<std::unique_ptr<int>> rest = queue.take_rest();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(*rest[0], 7);
}

// A producer waits while the queue is full and goes on once the consumer takes an item, in
// order; the room is counted as its policy says.
TEST(StageQueue, AFullQueueHoldsItsProducerUntilAnItemIsTaken) {
    StageQueue<int> queue(ItemRoom<int>(1));
    std::thread producer([&] {
        for (int value = 0; value < 100; ++value)
            if (!queue.push(value))
                return;
        queue.close();
    });
    std::vector<int> taken;
    while (std::optional<int> value = queue.pop())
        taken.push_back(*value);
    producer.join();
    ASSERT_EQ(taken.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(taken[i], i);
}

// Room weighed by the items: a policy may count what an item holds, not the items.
struct WeighedRoom {
    int capacity = 0;
    int weight = 0;
    bool has_room() const { return weight < capacity; }
    void added(int item) { weight += item; }
    void removed(int item) { weight -= item; }
};

TEST(StageQueue, ARoomPolicyDecidesWhenTheQueueIsFull) {
    StageQueue<int, WeighedRoom> queue(WeighedRoom{5});
    for (int item : {4, 0}) {
        ASSERT_TRUE(queue.push(item));
    }
    // Still room: the weight is 4 of 5; an item may pass the capacity once it is in.
    int heavy = 3;
    ASSERT_TRUE(queue.push(heavy));
    std::thread consumer([&] {
        while (queue.pop())
            ;
    });
    int next = 1;
    // Waits until the consumer has taken enough of the weight.
    EXPECT_TRUE(queue.push(next));
    queue.close();
    consumer.join();
}

// The stop reaches a producer blocked on a full queue and a consumer blocked on an empty one:
// each returns, whatever it was waiting for.
TEST(StageQueue, StopWakesABlockedProducerAndABlockedConsumer) {
    const struct {
        const char* side;
        bool fill_first;
    } cases[] = {{"producer", true}, {"consumer", false}};
    for (const auto& c : cases) {
        StageQueue<int> full(ItemRoom<int>(1));
        if (c.fill_first) {
            int item = 0;
            ASSERT_TRUE(full.push(item)) << c.side;
        }
        bool returned_value = true;
        std::thread blocked([&] {
            if (c.fill_first) {
                int item = 1;
                returned_value = full.push(item);
            } else {
                returned_value = full.pop().has_value();
            }
        });
        full.stop();
        blocked.join();
        EXPECT_FALSE(returned_value) << c.side;
    }
}

TEST(StageQueue, CloseWakesABlockedConsumerAndAProducerWaitingForRoom) {
    StageQueue<int> empty(ItemRoom<int>(1));
    StageQueue<int> full(ItemRoom<int>(1));
    int item = 0;
    ASSERT_TRUE(full.push(item));
    std::optional<int> popped = 5;
    bool room = true;
    std::thread consumer([&] { popped = empty.pop(); });
    std::thread producer([&] { room = full.wait_for_room(); });
    empty.close();
    full.close();
    consumer.join();
    producer.join();
    EXPECT_EQ(popped, std::nullopt);
    EXPECT_FALSE(room);
    EXPECT_EQ(full.pop(), 0); // what was queued before the close still comes
}

} // namespace
