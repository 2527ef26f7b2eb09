// The background check of music.dat answers on its receiver's thread; a receiver destroyed
// while the check runs gets no answer, and the run still learns what the check found.
#include "library/database_check.h"
#include "tests/library/database/database_fixture.h"
#include "tests/support/test_env.h"

#include <QObject>

#include <memory>

TEST_F(DatabaseTest, ACheckWhoseReceiverGoesMeanwhileAnswersTheRunButNotTheReceiver)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool receiverGoes = round % 2 == 1;
        // A file this run has not checked yet.
        ModuleDataBase::ReleaseSharedConnection();
        const QString fresh = App::Path() + QStringLiteral("/music-check-%1.dat").arg(round);
        ASSERT_TRUE(QFile::copy(m_path, fresh));
        ModuleDataBase::SetDbPath(fresh);
        auto receiver = std::make_unique<QObject>();
        int answers = 0;
        bool whole = false;
        {
            DatabaseCheck check;
            check.start(receiver.get(), [&](const QString &path, bool w) {
                EXPECT_EQ(path, fresh);
                whole = w;
                ++answers;
            });
            // Gone on the window's thread while the check may still run on its own.
            if (receiverGoes)
                receiver.reset();
            ASSERT_TRUE(TestEnv::waitFor([] { return !ModuleDataBase::CheckPending(); }, 30000));
            EXPECT_EQ(answers, receiverGoes ? 0 : 1);
            EXPECT_EQ(whole, !receiverGoes);
        }
        // Whole: a change may go to the file without waiting for another check.
        EXPECT_TRUE(ModuleDataBase::WaitForCheck());
        EXPECT_FALSE(ModuleDataBase::DatabaseDamaged());
    }
}
