/*
 * Checks the process-wide platform journal: recorded lines are kept in order with duplicates,
 * clear empties it, and while tracing is on each record is also written to standard error as
 * "trace: " plus the line. The fixture starts each case untraced and empty, then restores the
 * tracing switch and clears again, because every case shares one journal.
 */
#include "runtime/PlatformJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PlatformJournalTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved so TearDown can put back whatever tracing state was set before this case ran.
        m_wasTracing = PlatformJournal::isTracing();
        PlatformJournal::setTracing(false);
        PlatformJournal::clear();
    }
    void TearDown() override
    {
        PlatformJournal::setTracing(m_wasTracing);
        PlatformJournal::clear();
    }

private:
    bool m_wasTracing = false;
};

TEST_F(PlatformJournalTest, KeepsLinesInTheOrderRecorded)
{
    PlatformJournal::record("application: did finish launching");
    PlatformJournal::record("window: make key and visible");
    // A repeated line is kept as a separate entry, not merged with the first.
    PlatformJournal::record("application: did finish launching");
    EXPECT_EQ(PlatformJournal::entries(),
        (std::vector<std::string> { "application: did finish launching", "window: make key and visible",
            "application: did finish launching" }));
}

TEST_F(PlatformJournalTest, ClearEmptiesIt)
{
    PlatformJournal::record("a");
    PlatformJournal::clear();
    EXPECT_TRUE(PlatformJournal::entries().empty());
    PlatformJournal::record("b");
    EXPECT_EQ(PlatformJournal::entries(), (std::vector<std::string> { "b" }));
}

TEST_F(PlatformJournalTest, TracingPrintsEachLineAsItIsRecorded)
{
    testing::internal::CaptureStderr();
    // Recorded before tracing is switched on, so it reaches the journal but not stderr; only the
    // two traced lines appear in the captured text, yet all four lines are entries.
    PlatformJournal::record("quiet");
    PlatformJournal::setTracing(true);
    EXPECT_TRUE(PlatformJournal::isTracing());
    PlatformJournal::record("first traced");
    PlatformJournal::record("second traced");
    PlatformJournal::setTracing(false);
    PlatformJournal::record("quiet again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace: first traced\ntrace: second traced\n");
    EXPECT_EQ(PlatformJournal::entries().size(), 4u);
}

} // namespace
