#pragma once

// Loading an album into the play list (ListView1) while the window keeps answering.
//
//   loader.load(album);   // replaces the rows; a small album is loaded when this returns
//   loader.isLoading()    // a bigger one goes on: read and checked on a worker thread,
//                         // appended in short slices between the window's events
//   loader.finish();      // a command that needs the whole list waits for the rest here
//   loader.cancel();      // drops the load: nothing more of it reaches the list or the records
//
// Another load drops the one in flight, and so does the window's exit. The destructor stops
// and joins every worker it started.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <climits>
#include <memory>
#include <vector>

class MainForm;
class ProgressPacer;
class QThread;

class PlayListLoader : public QObject {
    Q_OBJECT
public:
    // Albums of up to this many records are loaded within the call, as one step: they take a
    // few milliseconds, and the list never shows them half.
    static constexpr int kAtOnceRecords = 1000;
    // The whole album within the call, however long (the way it was once done; a reference).
    static constexpr int kAllAtOnce = INT_MAX;

    explicit PlayListLoader(MainForm &form);
    ~PlayListLoader() override;

    void load(const QString &album, int atOnce = kAtOnceRecords);
    bool isLoading() const { return m_job != nullptr; }
    void finish();
    void cancel();

signals:
    // A load ended with its rows all shown (not sent for a dropped one).
    void loadFinished();

private:
    struct Job;
    void start(std::shared_ptr<Job> job);
    void scheduleTurn(const std::shared_ptr<Job> &job);
    // Appends what the worker has ready, for at most a slice of time unless all is wanted.
    void turn(const std::shared_ptr<Job> &job, bool all);
    // Once the rest is counted: room for its rows, and the progress bar's true maximum.
    void sizeList(Job &job);
    void complete();
    void showEnd(bool whole);
    void reapRetired();
    static void joinAll(const std::vector<std::unique_ptr<QThread>> &threads);

    MainForm &m_form;
    std::shared_ptr<Job> m_job;
    // The reader and the checker of the load in flight.
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::unique_ptr<ProgressPacer> m_progress;
    bool m_sized = false;
    // Since the window last appended rows.
    QElapsedTimer m_sinceTurn;
    // Threads of dropped loads, left to end on their own (one may be waiting on the disk).
    std::vector<std::unique_ptr<QThread>> m_retired;
};
