#include "foundation/shellapi/endstores.h"

#include <functional>
#include <memory>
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
    ASSERT_EQ(walk.writtenCount, 2);
    ASSERT_EQ(walk.heldCount, 1);
    EXPECT_STREQ(walk.held[0], "marks");
    char line[200];
    endstore::Describe(walk, line, sizeof line);
    EXPECT_STREQ(line, "wrote window, volumes; not written, its change still under way past the bound: marks");
    log.clear();
    EXPECT_TRUE(endstore::SaveAll());
    EXPECT_EQ(log, (std::vector<std::string>{"window", "marks", "volumes"}));
}

}  // namespace
