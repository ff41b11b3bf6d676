// Failure reports of the 3-D engine: shown at once on the main thread, queued on loader threads
// until the main thread shows them.
#include "plovengine/resource/reporterror.h"

#include <thread>

#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::PlovTest;

TEST_F(PlovTest, LoaderThreadReportsWaitForTheMainThread) {
    EXPECT_FALSE(plovengine::ReportError("now"));
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:now"});

    std::thread loader([] {
        EXPECT_FALSE(plovengine::IsReportThread());
        plovengine::ReportError("first");
        plovengine::ReportError("second");
    });
    loader.join();
    EXPECT_EQ(Notices().size(), 1u);
    // A direct report shows only its own text; the queue waits for the next scope end.
    plovengine::ReportError("third");
    EXPECT_EQ(Notices(), (std::vector<std::string>{"E:now", "E:third"}));
    { plovengine::CReportScope frame; }
    EXPECT_EQ(Notices().back(), "E:first\nsecond\n");

    std::thread other([] { plovengine::ReportError("late"); });
    other.join();
    plovengine::FlushReportedErrors();
    plovengine::FlushReportedErrors();  // nothing left: nothing shown
    EXPECT_EQ(Notices().back(), "E:late\n");
    EXPECT_EQ(Notices().size(), 4u);
}

TEST_F(PlovTest, TheRuntimeCanNameItsOwnMainThread) {
    ASSERT_TRUE(plovengine::IsReportThread());
    const std::thread::id original = std::this_thread::get_id();
    std::thread runtime([] { plovengine::SetReportThread(std::this_thread::get_id()); });
    runtime.join();
    plovengine::ReportError("queued here");
    EXPECT_TRUE(Notices().empty());
    plovengine::SetReportThread(original);
    EXPECT_EQ(plovengine::TakeReportedErrors(), std::vector<std::string>{"queued here"});
}

TEST_F(PlovTest, BeforeAnySceneTheMainThreadsReportsWaitForAScopeEnd) {
    plovengine::SetReportThread(std::thread::id());
    plovengine::ReportError("before any scene");
    EXPECT_TRUE(Notices().empty());
    plovengine::SetReportThread(std::this_thread::get_id());  // a scene is made on this thread
    { plovengine::CReportScope build; }
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:before any scene\n"});
}

TEST_F(PlovTest, AScopeShowsItsFailuresTogetherAtItsEnd) {
    std::thread loader([] { plovengine::ReportError("from the loader"); });
    loader.join();
    {
        plovengine::CReportScope frame;
        plovengine::ReportError("one");
        {
            plovengine::CReportScope inner;
            plovengine::ReportError("two");
        }  // every scope end shows the queue
        plovengine::ReportError("three");
        EXPECT_EQ(Notices(), std::vector<std::string>{"E:from the loader\none\ntwo\n"});
    }
    EXPECT_EQ(Notices().back(), "E:three\n");
    { plovengine::CReportScope empty; }
    EXPECT_EQ(Notices().size(), 2u);  // nothing queued: nothing shown
    plovengine::ReportError("outside");
    EXPECT_EQ(Notices().back(), "E:outside");  // outside a scope: at once
}

}  // namespace
