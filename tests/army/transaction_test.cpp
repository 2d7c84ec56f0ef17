#include "transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"
#include "filetest.h"
#include "record.h"

namespace army {
namespace {

using namespace filetest;

// Each file of a batch holds its own old pattern and is to get its own new one.
unsigned OldSeedOf(std::size_t i) {
    return 10 + static_cast<unsigned>(i);
}
unsigned NewSeedOf(std::size_t i) {
    return 100 + static_cast<unsigned>(i);
}

// "ok", or the failure as the caller sees it: the failed file's name, the reason, whether
// nothing was written, and the files replaced and not replaced.
std::string CommitOutcome(ArmyTransaction& t) {
    try {
        t.Commit();
        return "ok";
    } catch (const TransactionError& e) {
        std::string text = std::filesystem::path(e.path()).filename().string() + ": " + e.what();
        for (const std::string& p : e.replaced())
            text += " +" + std::filesystem::path(p).filename().string();
        for (const std::string& p : e.notReplaced())
            text += " -" + std::filesystem::path(p).filename().string();
        return text;
    }
}

class TransactionTest : public ArmyFileTest {
  protected:
    // `count` army files u0.arm ... in `dir`, each holding its old pattern.
    std::vector<std::string> MakeArmyFiles(const std::string& dir, std::size_t count) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(dir + "/u" + std::to_string(i) + ".arm");
            WriteFile(paths.back(), PatternBytes(OldSeedOf(i), kArmyRecordSize));
        }
        return paths;
    }

    // Reads every file into `t` and stages its new pattern.
    static void ReadAndStageAll(ArmyTransaction& t, const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TArmyRecord rec;
            const std::size_t entry = t.Read(paths[i], TargetRule::ArmyFileOnly, rec);
            ASSERT_EQ(BytesOf(rec), PatternBytes(OldSeedOf(i), kArmyRecordSize));
            t.Stage(entry, PatternRecord(NewSeedOf(i)));
        }
    }

    // Which of the files hold their old and which their new pattern: "o" or "n" each, "?" for
    // anything else.
    static std::string States(const std::vector<std::string>& paths) {
        std::string states;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string bytes = ReadFile(paths[i]);
            states += bytes == PatternBytes(OldSeedOf(i), kArmyRecordSize)   ? 'o'
                      : bytes == PatternBytes(NewSeedOf(i), kArmyRecordSize) ? 'n'
                                                                             : '?';
        }
        return states;
    }
};

TEST(FingerprintTest, IsFnv1aOfTheRecordAsSixteenHexDigits) {
    TArmyRecord zeros{};
    EXPECT_EQ(Fingerprint(zeros), "2fba1332b14beb55");
    EXPECT_EQ(Fingerprint(PatternRecord(kOldSeed)), "21289b853f1a641d");
}

TEST_F(TransactionTest, CommitWritesEveryStagedFileAndNoOther) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 4);
    for (const std::size_t held : {std::size_t{100}, std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE("locks held for " + std::to_string(held) + " entries");
        for (std::size_t i = 0; i < paths.size(); ++i)
            WriteFile(paths[i], PatternBytes(OldSeedOf(i), kArmyRecordSize));
        ArmyTransaction t(held);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TArmyRecord rec;
            const std::size_t entry = t.Read(paths[i], TargetRule::ArmyFileOnly, rec);
            EXPECT_EQ(entry, i);
            EXPECT_EQ(BytesOf(rec), PatternBytes(OldSeedOf(i), kArmyRecordSize));
            if (i != 2) t.Stage(entry, PatternRecord(NewSeedOf(i)));
        }
        EXPECT_EQ(CommitOutcome(t), "ok");
        EXPECT_EQ(States(paths), "nnon");
        EXPECT_EQ(EntriesOf(dir_),
                  (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm", "u3.arm"}));
    }
}

}  // namespace
}  // namespace army
