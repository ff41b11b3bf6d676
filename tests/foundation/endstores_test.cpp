#include "foundation/shellapi/endstores.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using endstore::CEntry;
using endstore::EOrder;

// A store that notes its write in a shared log and may do something to the list while it writes.
struct SStore {
    SStore() = default;
    SStore(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

    std::string name;
    std::vector<std::string>* log = nullptr;
    bool fails = false;
    bool throws = false;
    std::function<void()> during;
    CEntry entry;

    void Join(EOrder order) {
        entry.Join(
            name.c_str(), order,
            [](void* p) {
                auto* self = static_cast<SStore*>(p);
                self->log->push_back(self->name);
                if (self->during) self->during();
                if (self->throws) throw std::runtime_error("disk gone");
                return !self->fails;
            },
            this);
    }
};

// The walk goes by rank, then by the order of joining; a store that left is not written, and one
// that joins again moves to its new place.
TEST(EndStores, WalkInRankThenJoinOrder) {
    std::vector<std::string> log;
    SStore volumes{"volumes", &log}, window{"window", &log}, slotA{"slot a", &log}, slotB{"slot b", &log},
        marks{"marks", &log}, gone{"gone", &log};
    volumes.Join(EOrder::kVolumes);
    slotA.Join(EOrder::kPassRegister);
    window.Join(EOrder::kWindowSetting);
    gone.Join(EOrder::kReadMarks);
    slotB.Join(EOrder::kPassRegister);
    marks.Join(EOrder::kReadMarks);
    gone.entry.Leave();
    EXPECT_EQ(endstore::Names(), (std::vector<std::string>{"window", "marks", "slot a", "slot b", "volumes"}));
    EXPECT_TRUE(endstore::SaveAll());
    EXPECT_EQ(log, (std::vector<std::string>{"window", "marks", "slot a", "slot b", "volumes"}));

    slotA.Join(EOrder::kPassRegister);  // joined again: behind slot b
    window.Join(EOrder::kSoundCapture);
    EXPECT_EQ(endstore::Names(), (std::vector<std::string>{"marks", "slot b", "slot a", "volumes", "window"}));
}

// One store that fails or throws keeps none of the others from writing; the walk says so.
TEST(EndStores, AFailingStoreKeepsNoOtherFromWriting) {
    std::vector<std::string> log;
    SStore first{"first", &log}, throwing{"throwing", &log}, failing{"failing", &log}, last{"last", &log};
    throwing.throws = true;
    failing.fails = true;
    first.Join(EOrder::kWindowSetting);
    throwing.Join(EOrder::kCommonSystemData);
    failing.Join(EOrder::kReadMarks);
    last.Join(EOrder::kVolumes);
    EXPECT_FALSE(endstore::SaveAll());
    EXPECT_EQ(log, (std::vector<std::string>{"first", "throwing", "failing", "last"}));
}

// A store's write may drop stores (itself, the next one), make a new one, or end the game again
// (a walk inside the walk): every store still in the list is written, none twice by one walk, and
// nothing is read after it left.
TEST(EndStores, TheListMayChangeWhileItIsWalked) {
    std::vector<std::string> log;
    auto a = std::make_unique<SStore>(), b = std::make_unique<SStore>(), c = std::make_unique<SStore>();
    auto late = std::make_unique<SStore>();
    a->name = "a";
    b->name = "b";
    c->name = "c";
    late->name = "late";
    for (SStore* s : {a.get(), b.get(), c.get(), late.get()}) s->log = &log;
    a->Join(EOrder::kWindowSetting);
    b->Join(EOrder::kReadMarks);
    c->Join(EOrder::kVolumes);
    // a destroys b (the next one) and joins a store behind c.
    a->during = [&] {
        b.reset();
        if (!late->entry.Joined()) late->Join(EOrder::kSoundCapture);
    };
    // c leaves while it writes, and its write ends the game again.
    bool inner = false;
    c->during = [&] {
        c->entry.Leave();
        if (!inner) {
            inner = true;
            endstore::SaveAll();
        }
    };
    EXPECT_TRUE(endstore::SaveAll());
    // The inner walk (from c) writes a and late; the outer one goes on with late.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "a", "late", "late"}));
    EXPECT_EQ(endstore::Names(), (std::vector<std::string>{"a", "late"}));
}

// The walk from another thread writes every store whose own lock it gets within the bound and
// names the one a change holds; that store is written by the next walk once its change is done.
TEST(EndStores, AWalkFromAnotherThreadPassesAStoreHeldByItsChange) {
    std::vector<std::string> log;
    SStore window{"window", &log}, marks{"marks", &log}, volumes{"volumes", &log};
    window.Join(EOrder::kWindowSetting);
    marks.Join(EOrder::kReadMarks);
    volumes.Join(EOrder::kVolumes);
    endstore::SWalk walk;
    {
        const CEntry::CChange change(marks.entry);
        std::thread([&] { walk = endstore::SaveAllWithin(100); }).join();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"window", "volumes"}));
    ASSERT_EQ(walk.written.total, 2);
    ASSERT_EQ(walk.held.total, 1);
    EXPECT_STREQ(walk.held.names[0], "marks");
    char line[200];
    endstore::Describe(walk, line, sizeof line);
    EXPECT_STREQ(line, "wrote window, volumes; not written, its change still under way past the bound: marks");
    log.clear();
    EXPECT_TRUE(endstore::SaveAll());
    EXPECT_EQ(log, (std::vector<std::string>{"window", "marks", "volumes"}));
}

// The walk's account names exactly what was written: a store written on its own just before the
// walk (the volumes, when the sound engine went first) with the walk's own, one that had nothing of
// the player's apart, the stores of one name once with their number. (It said "wrote the common
// system data" for a game that had none, and left the volumes out.)
TEST(EndStores, TheAccountNamesExactlyWhatWasWritten) {
    auto wrote = [](void*) { return true; };
    CEntry window, common, slotA, slotB, volumes;
    window.Join("the window's setting", EOrder::kWindowSetting, wrote, nullptr);
    common.Join(
        "the common system data", EOrder::kCommonSystemData, [](void*) { return endstore::NothingToWrite(); }, nullptr);
    slotA.Join("the PassRegister slots", EOrder::kPassRegister, wrote, nullptr);
    slotB.Join("the PassRegister slots", EOrder::kPassRegister, wrote, nullptr);
    volumes.Join("the volumes", EOrder::kVolumes, wrote, nullptr);
    EXPECT_TRUE(endstore::SaveNow(volumes));
    volumes.Leave();
    char line[300];
    endstore::Describe(endstore::SaveAllWithin(100), line, sizeof line);
    EXPECT_STREQ(line,
                 "wrote the window's setting, the PassRegister slots (2), the volumes; nothing to write: the common "
                 "system data");
}

// Two walks at once (the close's on the main thread, a second signal's on its own): each store is
// written once, the second walk writes what the first has not reached, and the second ends only
// once the stores the first had under way are written, with an account of every one of them.
TEST(EndStores, TwoWalksWriteEachStoreOnce) {
    constexpr int kSlots = 60;
    std::mutex logLock;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<SStore>> slots;
    std::atomic<bool> firstWrote{false};
    for (int i = 0; i < kSlots; ++i) {
        auto slot = std::make_unique<SStore>();
        slot->name = "the PassRegister slots";
        slot->entry.Join(
            "the PassRegister slots", EOrder::kPassRegister,
            [](void* p) {
                // A slow disk: each slot's file takes a while.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                auto* self = static_cast<SStore*>(p);
                self->during();
                return true;
            },
            slot.get());
        slot->during = [&, i] {
            std::lock_guard lock(logLock);
            log.push_back(std::to_string(i));
            firstWrote = true;
        };
        slots.push_back(std::move(slot));
    }
    SStore nothing{"the common system data", nullptr};
    nothing.entry.Join(
        "the common system data", EOrder::kCommonSystemData, [](void*) { return endstore::NothingToWrite(); }, nullptr);
    std::thread first([] { endstore::SaveAll(); });
    while (!firstWrote) std::this_thread::yield();
    const endstore::SWalk second = endstore::SaveAllWithin(1000);
    first.join();
    std::vector<int> times(kSlots);
    for (const std::string& s : log) ++times[static_cast<size_t>(std::stoi(s))];
    EXPECT_EQ(times, std::vector<int>(kSlots, 1));
    // The second walk's account names every store of the round, written by either walk.
    EXPECT_EQ(second.written.total, kSlots);
    EXPECT_EQ(second.nothing.total, 1);
    EXPECT_TRUE(second.All());
    char line[300];
    endstore::Describe(second, line, sizeof line);
    EXPECT_STREQ(line, "wrote the PassRegister slots (60); nothing to write: the common system data");
    for (auto& slot : slots) slot->entry.Leave();
}

// A store that leaves while another thread's walk writes it goes once that write is done: its
// store is never written after it went.
TEST(EndStores, AStoreLeavesOnceAnotherThreadsWriteOfItIsDone) {
    std::atomic<bool> writing{false}, done{false};
    struct SSlow {
        std::atomic<bool>* writing;
        std::atomic<bool>* done;
    } slow{&writing, &done};
    auto store = std::make_unique<CEntry>();
    store->Join(
        "slow", EOrder::kVolumes,
        [](void* p) {
            auto* self = static_cast<SSlow*>(p);
            *self->writing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            *self->done = true;
            return true;
        },
        &slow);
    std::thread walk([] { endstore::SaveAllWithin(1000); });
    while (!writing) std::this_thread::yield();
    store.reset();
    EXPECT_TRUE(done);
    walk.join();
}

}  // namespace
