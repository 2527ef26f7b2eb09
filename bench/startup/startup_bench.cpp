// Time from process start to the shown main window (empty album), the player against a
// minimal Qt program, measured alternately in the same run; prints the ratio of medians.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double runOnce(const QString &program, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    QElapsedTimer t;
    t.start();
    p.start();
    // The clock stops when the program says its window is shown.
    while (!p.canReadLine() && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(60000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool shown = p.readLine().trimmed() == "shown";
    p.waitForFinished(60000);
    if (!shown || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"home", "config", "data", "run", "program"})
        QDir().mkpath(root.filePath(QLatin1String(sub)));
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QUORBEL_HOME"), root.filePath(QStringLiteral("program")));
    env.insert(QStringLiteral("QUORBEL_EXIT_WHEN_SHOWN"), QStringLiteral("1"));

    // The first start sets up the data folder; it is not measured.
    if (runOnce(QStringLiteral(QUORBEL_EXE), env) < 0 || runOnce(QStringLiteral(MINIMAL_EXE), env) < 0)
        return 1;
    std::vector<double> player, minimal;
    for (int i = 0; i < rounds; ++i) {
        player.push_back(runOnce(QStringLiteral(QUORBEL_EXE), env));
        minimal.push_back(runOnce(QStringLiteral(MINIMAL_EXE), env));
    }
    const double a = median(player), b = median(minimal);
    std::printf("start-up to shown window (median of %d): player %.1f ms, minimal Qt program %.1f ms, ratio %.2fx (target <= 2x)\n",
                rounds, a, b, a / b);
    return 0;
}
